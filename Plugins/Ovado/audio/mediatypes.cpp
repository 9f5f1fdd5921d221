/*
 * Translates media types and speaker bits to and from display text by linear search through two
 * constant tables. Parsing tries the known names first and then the braced UID form; formatting
 * makes the same choice in reverse, so a known type is written as its name and read back by it. A
 * search that misses yields a null entry, which the name getters turn into an empty string.
 */
#include "Plugins/Ovado/audio/mediatypes.h"

namespace Zyk
{

namespace
{

struct MediaTypeName
{
    const char* name;
    UIDBytes uid;
};

// In table order: a lookup answers the first match.
constexpr MediaTypeName kMediaTypes[] = {
    {"None", MediaType::kNone},   {"Audio", MediaType::kAudio}, {"Video", MediaType::kVideo},
    {"Midi", MediaType::kMidi},   {"Music", MediaType::kMusic}, {"Document", MediaType::kDocument},
    {"Sound", MediaType::kSound},
};

constexpr SpeakerInfo kSpeakers[] = {
    {0x1, "Left", "L"},
    {0x2, "Right", "R"},
    {0x4, "Center", "C"},
    {0x8, "Lfe", "Lfe"},
    {0x10, "Back L", "Ls"},
    {0x20, "Back R", "Rs"},
    {0x40, "Front Lc", "Lc"},
    {0x80, "Front Rc", "Rc"},
    {0x100, "Back C", "S"},
    {0x200, "Side L", "Sl"},
    {0x400, "Side R", "Sr"},
    {0x800, "Top Center", "Tc"},
    {0x1000, "Top Front L", "Tfl"},
    {0x2000, "Top Front C", "Tfc"},
    {0x4000, "Top Front R", "Tfr"},
    {0x8000, "Top Back L", "Tbl"},
    {0x10000, "Top Back C", "Tbc"},
    {0x20000, "Top Back R", "Tbr"},
};

const MediaTypeName* findMediaType(const UIDBytes& uid)
{
    for (const MediaTypeName& entry : kMediaTypes)
        if (entry.uid == uid)
            return &entry;
    return nullptr;
}

} // namespace

bool MediaType::fromCString(const char* text)
{
    // Clearing first drops the previous type before any match is tried. The name "None" also ends
    // with the null UID but returns true, so only the result tells it from unreadable text.
    static_cast<UIDBytes&>(*this) = kNone;
    for (const MediaTypeName& entry : kMediaTypes)
        if (CString(entry.name) == text)
        {
            static_cast<UIDBytes&>(*this) = entry.uid;
            return true;
        }
    return UID::fromCString(text, kBraced);
}

bool MediaType::fromString(const String& text)
{
    static_cast<UIDBytes&>(*this) = kNone;
    // compare answers 0 for equal strings, hence the test against 0.
    for (const MediaTypeName& entry : kMediaTypes)
        if (String(entry.name).compare(text, true) == 0)
        {
            static_cast<UIDBytes&>(*this) = entry.uid;
            return true;
        }
    return UID::fromString(text, kBraced);
}

CString MediaType::getCName(const UIDBytes& uid)
{
    // The null UID is in the table, so it gives "None" rather than an empty name.
    const MediaTypeName* entry = findMediaType(uid);
    return entry ? CString(entry->name) : CString();
}

String MediaType::getName(const UIDBytes& uid)
{
    const MediaTypeName* entry = findMediaType(uid);
    return entry ? String(entry->name) : String();
}

void MediaType::toCString(const UIDBytes& uid, MutableCString& out)
{
    if (const MediaTypeName* entry = findMediaType(uid))
        out = entry->name;
    else
        UID(uid).toCString(out, kBraced);
}

void MediaType::toString(const UIDBytes& uid, String& out)
{
    if (const MediaTypeName* entry = findMediaType(uid))
        out = String(entry->name);
    else
        UID(uid).toString(out, kBraced);
}

const SpeakerInfo* findSpeaker(uint32 bit)
{
    // Whole values are compared, not single bits: 0x3 equals neither 0x1 nor 0x2, so a caller must
    // split a channel mask first.
    for (const SpeakerInfo& speaker : kSpeakers)
        if (speaker.bit == bit)
            return &speaker;
    return nullptr;
}

String getSpeakerName(uint32 bit)
{
    const SpeakerInfo* speaker = findSpeaker(bit);
    return speaker ? String(speaker->name) : String();
}

String getSpeakerShortName(uint32 bit)
{
    const SpeakerInfo* speaker = findSpeaker(bit);
    return speaker ? String(speaker->shortName) : String();
}

double convertTempo(double x)
{
    // The formula is its own inverse: 120 gives 0.5, and 0.5 gives 120 again. The test for 0
    // avoids a division that would give infinity.
    return x == 0 ? 0 : 60 / x;
}

} // namespace Zyk
