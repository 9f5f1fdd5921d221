/*
 * Turns MIDI numbers into short texts and, for the kinds that also read, texts back into numbers.
 * Print methods return true whatever the input and cover unlisted values with a fallback text,
 * while a scan method returns false to refuse a text. Status bytes and controllers share one
 * mechanism: a constant table of number and name pairs, searched by nameOf for printing and by
 * numberOfName for reading. Nothing is remembered from one conversion to the next, so printing and
 * scanning can come in any order.
 */
#include "framework/core/formatters/midiformatters.h"

#include "framework/core/formatters/formattertext.h"
#include "framework/core/text/localstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <string>

namespace Zyk::Media::Format
{

namespace
{

using namespace FormatterText;

ZYK_BEGIN_LOCAL_STRINGS("Media")
const LocalString kOff("Off");
ZYK_END_LOCAL_STRINGS

constexpr float kMidiValueStep = 1.f / 127.f;
// Keeps the low seven bits, the range 0 to 127 of a MIDI data byte.
constexpr int32 kMidiDataMask = 127;
// Serves both as a limit and as a mask: from 240 up the whole byte names the message, while below
// it 240, which is 0xF0, strips the channel held in the low four bits.
constexpr int32 kMidiSystemStatus = 240;

struct NamedNumber
{
    int32 number;
    const char* name;
};

// Gaps such as 3 are allowed and fall back to a numbered text. Entries 128 to 130 lie above the
// seven-bit controller range and name messages that are not controllers, so a number taken from
// here need not fit a data byte.
const NamedNumber kControllers[] = {
    {0, "Bank Select MSB"},
    {1, "Modulation"},
    {2, "Breath Controller"},
    {4, "Foot Controller"},
    {5, "Portamento Time"},
    {6, "Data Entry MSB"},
    {7, "Volume"},
    {8, "Balance"},
    {11, "Expression"},
    {12, "Effect Control 1"},
    {13, "Effect Control 2"},
    {16, "General Purpose 1"},
    {17, "General Purpose 2"},
    {18, "General Purpose 3"},
    {19, "General Purpose 4"},
    {32, "Bank Select LSB"},
    {38, "Data Entry LSB"},
    {64, "Sustain Pedal OnOff"},
    {65, "Portamento OnOff"},
    {66, "Sustenuto OnOff"},
    {67, "Soft Pedal OnOff"},
    {68, "Legato Footswitch OnOff"},
    {69, "Hold 2 OnOff"},
    {70, "Sound Variation"},
    {71, "Filter Cutoff"},
    {72, "Release Time"},
    {73, "Attack Time"},
    {74, "Filter Resonance"},
    {75, "Decay Time"},
    {76, "Vibrato Rate"},
    {77, "Vibrato Depth"},
    {78, "Vibrato Delay"},
    {79, "Sound Controller 10"},
    {80, "General Purpose 5"},
    {81, "General Purpose 6"},
    {82, "General Purpose 7"},
    {83, "General Purpose 8"},
    {84, "Portamento Control"},
    {91, "Effect Depth 1"},
    {92, "Effect Depth 2"},
    {93, "Effect Depth 3"},
    {94, "Effect Depth 4"},
    {95, "Effect Depth 5"},
    {96, "Data Increment"},
    {97, "Data Decrement"},
    {98, "NRPN Select LSB"},
    {99, "NRPN Select MSB"},
    {100, "RPN Select LSB"},
    {101, "RPN Select MSB"},
    {120, "All Sounds Off"},
    {121, "Reset All"},
    {122, "Local Control OnOff"},
    {123, "All Notes Off"},
    {124, "Omni Mode Off"},
    {125, "Omni Mode On"},
    {126, "Poly Mode OnOff"},
    {127, "Poly Mode On"},
    {128, "Pitch Bend"},
    {129, "After Touch"},
    {130, "Program Change"},
};

// Channel messages are listed with their channel bits zero, so a status has to be masked before
// the search: 144 is found, 147 is not.
const NamedNumber kStatusBytes[] = {
    {128, "NoteOff"},       {144, "NoteOn"},        {160, "PolyPressure"}, {176, "Controller"},
    {192, "ProgramChange"}, {208, "AfterTouch"},    {224, "PitchBend"},    {240, "Sysex"},
    {241, "QuarterFrame"},  {242, "SongPointer"},   {243, "SongSelect"},   {246, "TuneRequest"},
    {248, "Clock"},         {249, "Tick"},          {250, "ClockStart"},   {251, "ClockContinue"},
    {252, "ClockStop"},     {254, "ActiveSensing"}, {255, "Reset"},
};

template <std::size_t N>
const char* nameOf(const NamedNumber (&table)[N], int32 number)
{
    // A linear search, so the order of entries does not matter as long as the numbers are unique.
    for (const NamedNumber& entry : table)
        if (entry.number == number)
            return entry.name;
    // Callers must test for null before they build a String from the result.
    return nullptr;
}

template <std::size_t N>
bool numberOfName(const NamedNumber (&table)[N], const String& text, int32& number)
{
    for (const NamedNumber& entry : table)
    {
        // Whole names are compared without regard to case. If none matches, number stays untouched
        // and only the return value tells.
        if (text.compare(String(entry.name), false) == 0)
        {
            number = entry.number;
            return true;
        }
    }
    return false;
}

// Takes 64 bits so that a caller can add to an int32 without overflow, as MidiChannel does.
String intText(int64 value)
{
    String text;
    text.appendIntValue(value);
    return text;
}

} // namespace

//------------------------------------------------------------------------------------------------
// Registrations, in the order the program registers them.
//------------------------------------------------------------------------------------------------

namespace
{
// Objects at namespace scope in one file are constructed in the order of their definition, so
// moving a line changes the order of registration.
FormatterRegistrarOf<MidiValue> midiValueRegistrar("Media.MidiValue");
FormatterRegistrarOf<MidiVolume> midiVolumeRegistrar("Media.MidiVolume");
FormatterRegistrarOf<MidiPan> midiPanRegistrar("Media.MidiPan");
FormatterRegistrarOf<MidiChannel> midiChannelRegistrar("Media.MidiChannel");
FormatterRegistrarOf<MidiStatus> midiStatusRegistrar("Media.MidiStatus");
FormatterRegistrarOf<MidiControllerName> midiControllerNameRegistrar("Media.MidiControllerName");
FormatterRegistrarOf<MidiControllerNumber> midiControllerNumberRegistrar("Media.MidiControllerNumber");
FormatterRegistrarOf<ControllerClass> controllerClassRegistrar("Media.ControllerClass");
} // namespace

//------------------------------------------------------------------------------------------------
// MIDI
//------------------------------------------------------------------------------------------------

bool MidiValue::printString(String& text, const Variant& value)
{
    // Adding 0.5 before the cut rounds to the nearest number: 0.5 gives 63.5 + 0.5 = 64, and 1
    // gives 127.5, cut to 127. The mask wraps and does not clamp, so the value has to lie within 0
    // to 1.
    text = intText(truncateToInt32(value.asFloat() * 127.f + 0.5f) & kMidiDataMask);
    return true;
}

bool MidiValue::scanString(Variant& value, const String& text)
{
    int64 number = 0;
    if (!readInt64(text, number))
        return false;
    // Clamping has to come before the mask: 200 becomes 127 here, whereas the mask alone would
    // make it 72.
    number = number < 0 ? 0 : (number > 127 ? 127 : number);
    // Undoes the scale used for printing: 64 gives about 0.504, which prints as 64 again.
    value = Variant(float(number & kMidiDataMask) * kMidiValueStep);
    return true;
}

bool MidiVolume::printString(String& text, const Variant& value)
{
    const int32 volume = value.asInt();
    // 128 is one above the highest data value, which leaves 0 to 127 free for real volumes.
    text = volume == 128 ? kOff.getText() : intText(volume);
    return true;
}

bool MidiPan::printString(String& text, const Variant& value)
{
    const int32 pan = value.asInt();
    text = pan == 0 ? String("C") : intText(pan);
    return true;
}

bool MidiChannel::printString(String& text, const Variant& value)
{
    const int32 channel = value.asInt();
    // Every negative number counts as no channel. The others are widened before the 1 is added, so
    // the largest int32 does not overflow.
    if (channel < 0)
        text = kOff.getText();
    else
        text = String("CH ").append(intText(int64(channel) + 1));
    return true;
}

bool MidiChannel::scanString(Variant& value, const String& text)
{
    std::string channel = lowerAscii(text);
    if (channel.empty())
        return false;
    // The first letter decides, so "o" and "Off" both give -1.
    if (channel[0] == 'o')
    {
        value = Variant(int64(-1));
        return true;
    }
    // Reads its own "CH 3" as well as a bare "3".
    if (channel.compare(0, 2, "ch") == 0)
        channel.erase(0, 2);
    int64 number = 0;
    const bool read = String(channel.c_str()).getIntValue(number);
    // Goes back to counting from zero: 3 gives 2. Zero, a negative number or text without a number
    // gives -1 and still counts as read.
    value = Variant(int64(read && number > 0 ? number - 1 : -1));
    return true;
}

bool MidiStatus::printString(String& text, const Variant& value)
{
    // Bits above the byte go first, then the channel of messages below 240: 147 (0x93) becomes 144
    // and prints "NoteOn". 244 keeps all its bits, is not listed and prints "#F4".
    int32 status = value.asInt() & 0xFF;
    if (status < kMidiSystemStatus)
        status &= kMidiSystemStatus;
    if (const char* name = nameOf(kStatusBytes, status))
        text = String(name);
    else
        text = String("#").appendHexValue(int64(status), 2);
    return true;
}

bool MidiStatus::scanString(Variant& value, const String& text)
{
    int32 status = 0;
    // Names are tried before numbers. A name gives the status for channel bits zero, so a channel
    // dropped in printing does not come back.
    if (numberOfName(kStatusBytes, text, status))
    {
        value = Variant(int64(status));
        return true;
    }
    return readHexValue(value, text);
}

bool MidiControllerName::printString(String& text, const Variant& value)
{
    const int32 controller = value.asInt();
    if (const char* name = nameOf(kControllers, controller))
        text = String(name);
    else
        text = String("Control ").append(intText(controller));
    return true;
}

bool MidiControllerName::scanString(Variant& value, const String& text)
{
    int32 controller = 0;
    if (numberOfName(kControllers, text, controller))
    {
        value = Variant(int64(controller));
        return true;
    }
    return readHexValue(value, text);
}

bool MidiControllerNumber::printString(String& text, const Variant& value)
{
    const int32 controller = value.asInt();
    // From 128 on there is no controller number to show. Here empty() clears the text; isEmpty()
    // is the call that asks.
    if (controller >= 128)
        text.empty();
    else
        text = String("CC ").append(intText(controller));
    return true;
}

bool ControllerClass::printString(String& text, const Variant& value)
{
    text = String("Control/").append(intText(value.asInt()));
    return true;
}

bool ControllerClass::scanString(Variant& value, const String& text)
{
    static const String kPrefix("Control/");
    // The prefix must match in full, in either case, before the rest is read as a number.
    if (text.subString(0, kPrefix.length()).compare(kPrefix, false) != 0)
        return false;
    int64 number = 0;
    if (!text.subString(kPrefix.length()).getIntValue(number))
        return false;
    value = Variant(number);
    return true;
}

} // namespace Zyk::Media::Format
