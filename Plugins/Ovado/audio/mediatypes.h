// The media library's small vocabularies: media types (a UID per kind of medium, by which a
// device groups its ports), the speaker positions of a multichannel layout (a bit of a channel
// mask each, with a long and a short display name) and the tempo conversion. Constant tables;
// any thread.
#pragma once

#include "framework/core/objects/uid.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

// A media type is its UID; the known ones also have a name ("None", "Audio", "Video", "Midi",
// "Music", "Document", "Sound"), which the text conversions prefer.
class MediaType : public UID
{
public:
    // The null UID: no medium.
    static constexpr UIDBytes kNone{};
    // {A9DF6AA1-D14F-40B5-8B90-8DC688E7BC75}: every port list of an audio device.
    static constexpr UIDBytes kAudio{0xA9DF6AA1, 0xD14F, 0x40B5, 0x8B, 0x90, 0x8D,
                                     0xC6,       0x88,   0xE7,   0xBC, 0x75};
    // {CBBB7A31-5E18-4690-B16C-A5F448991CA2}
    static constexpr UIDBytes kVideo{0xCBBB7A31, 0x5E18, 0x4690, 0xB1, 0x6C, 0xA5,
                                     0xF4,       0x48,   0x99,   0x1C, 0xA2};
    // {903CBC6D-2954-452F-B209-C1F72AC9937B}
    static constexpr UIDBytes kMidi{0x903CBC6D, 0x2954, 0x452F, 0xB2, 0x09, 0xC1,
                                    0xF7,       0x2A,   0xC9,   0x93, 0x7B};
    // {57916EFD-288B-4D0A-9730-CA8A2F70E1B1}
    static constexpr UIDBytes kMusic{0x57916EFD, 0x288B, 0x4D0A, 0x97, 0x30, 0xCA,
                                     0x8A,       0x2F,   0x70,   0xE1, 0xB1};
    // {61DE1C85-94DE-45A8-BA5E-531819D12D83}
    static constexpr UIDBytes kDocument{0x61DE1C85, 0x94DE, 0x45A8, 0xBA, 0x5E, 0x53,
                                        0x18,       0x19,   0xD1,   0x2D, 0x83};
    // {5A361BA3-5CCB-475C-9039-1DA57B37301E}
    static constexpr UIDBytes kSound{0x5A361BA3, 0x5CCB, 0x475C, 0x90, 0x39, 0x1D,
                                     0xA5,       0x7B,   0x37,   0x30, 0x1E};

    constexpr MediaType() = default;
    constexpr MediaType(const UIDBytes& uid) : UID(uid) {}

    // The type of a name (compared byte for byte) or, failing that, of a UID's braced text.
    // False, and the null UID, when the text is neither.
    bool fromCString(const char* text);
    // The same for a String, names compared as the text library compares case-sensitively.
    bool fromString(const String& text);

    // The type's name; empty for a type without one.
    static CString getCName(const UIDBytes& uid);
    static String getName(const UIDBytes& uid);
    // The type's name, or its braced UID text when it has none.
    static void toCString(const UIDBytes& uid, MutableCString& out);
    static void toString(const UIDBytes& uid, String& out);
};

// A speaker position: its bit of a channel mask (those of a WAVE_FORMAT_EXTENSIBLE mask).
struct SpeakerInfo
{
    uint32 bit;
    const char* name;      // "Left", "Top Front C"
    const char* shortName; // "L", "Tfc"
};

// The entry of exactly this bit (a mask of several bits finds none), or null.
const SpeakerInfo* findSpeaker(uint32 bit);
// The entry's names, or an empty String.
String getSpeakerName(uint32 bit);
String getSpeakerShortName(uint32 bit);

// Beats per minute to seconds per beat and back (60 / x); 0 for 0.
double convertTempo(double x);

} // namespace Zyk
