/*
 * Converts audio, tempo, music and MIDI quantities to display text and back. The registrars enter
 * each class under its "Media." name during static initialisation; a lookup by name then creates
 * the object whose printString and scanString are called. Classes that show the same quantity
 * share helpers such as printGain, tempoText and scanPercent, and the MIDI names come from two
 * constant tables searched in both directions. Every printString here returns true, and every
 * scanString writes its value only when it returns true, so a refused text leaves the caller's
 * value as it was.
 */
#include "framework/core/formatters/mediaformatters.h"

#include "framework/core/formatters/formattertext.h"
#include "framework/core/text/localstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace Zyk::Media::Format
{

namespace
{

using namespace FormatterText;

// These words go through LocalString, unlike the FixedTexts below. Channels compares typed text
// with the same strings it prints, so its words read back.
ZYK_BEGIN_LOCAL_STRINGS("Media")
const LocalString kMono("Mono");
const LocalString kStereo("Stereo");
const LocalString kOff("Off");
ZYK_END_LOCAL_STRINGS

// Linear gains below this are shown as minus infinity.
constexpr double kMinimumGain = 6.31684e-8;
// dB values below this are shown, and read, as minus infinity.
constexpr float kMinimumDB = -144.f;
// One step of 7-bit MIDI data on a 0 to 1 scale: 127 steps, so that data 127 is exactly the upper
// end.
constexpr float kMidiValueStep = 1.f / 127.f;
constexpr int32 kMidiDataMask = 127;
// Serves as a limit and as a mask. Status bytes from 240 up are system messages without a channel;
// below it, the low four bits hold the channel, and masking with 240 clears them.
constexpr int32 kMidiSystemStatus = 240;
constexpr double kSecondsPerMinute = 60.0;

// Indexed by note number modulo 12, with C at 0. The index must not be negative, so callers handle
// negative notes first.
const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

struct NamedNumber
{
    int32 number;
    const char* name;
};

// Numbers up to 127 are MIDI controller numbers; 128 to 130 stand for messages that are not
// controllers but are shown through the same table. Numbers may be missing, 3 for instance, and
// the printing code has a fallback for them. Names must stay unique, because reading takes the
// first entry that matches.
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

// Channel messages (128 to 224) are listed with their channel bits at zero, the form MidiStatus
// reduces a status to before its lookup. System messages are listed by their full byte. Bytes with
// no entry, such as 244, print as a hexadecimal number.
const NamedNumber kStatusBytes[] = {
    {128, "NoteOff"},       {144, "NoteOn"},        {160, "PolyPressure"}, {176, "Controller"},
    {192, "ProgramChange"}, {208, "AfterTouch"},    {224, "PitchBend"},    {240, "Sysex"},
    {241, "QuarterFrame"},  {242, "SongPointer"},   {243, "SongSelect"},   {246, "TuneRequest"},
    {248, "Clock"},         {249, "Tick"},          {250, "ClockStart"},   {251, "ClockContinue"},
    {252, "ClockStop"},     {254, "ActiveSensing"}, {255, "Reset"},
};

// A linear search that returns null for a number not in the table, so each caller needs its own
// text for that case.
template <std::size_t N>
const char* nameOf(const NamedNumber (&table)[N], int32 number)
{
    for (const NamedNumber& entry : table)
        if (entry.number == number)
            return entry.name;
    return nullptr;
}

// The reverse of nameOf: the text has to match a whole name, and number is written only on a
// match.
template <std::size_t N>
bool numberOfName(const NamedNumber (&table)[N], const String& text, int32& number)
{
    for (const NamedNumber& entry : table)
    {
        if (text.compare(String(entry.name), false) == 0)
        {
            number = entry.number;
            return true;
        }
    }
    return false;
}

// Texts that never change with the language.
struct FixedTexts
{
    String minusInfinity{"-oo"};
    String zeroDB{"0dB"};
    String minusInfinityDB{"-oo dB"};
    String left{"<L>"};
    String right{"<R>"};
    String centre{"<C>"};
};

const FixedTexts& fixedTexts()
{
    // Built on first use, so the texts do not depend on the order of static initialisation.
    static const FixedTexts texts;
    return texts;
}

float asFloat(const Variant& value)
{
    return float(Formatter::numberOf(value));
}

float signOf(float value)
{
    // Gives 0 for zero. The rounding code multiplies it by 0.5 to get a half that points away from
    // zero.
    return value > 0 ? 1.f : (value < 0 ? -1.f : 0.f);
}

double signOf(double value)
{
    return value > 0 ? 1.0 : (value < 0 ? -1.0 : 0.0);
}

String intText(int64 value)
{
    String text;
    text.appendIntValue(value);
    return text;
}

bool readHexValue(Variant& value, const String& text)
{
    int64 number = 0;
    // Only a leading "#" selects hexadecimal: "#10" gives 16 while "10" gives 10.
    const bool read =
        text.index(String("#")) == 0 ? text.subString(1).getHexValue(number) : text.getIntValue(number);
    if (!read)
        return false;
    value = Variant(number);
    return true;
}

// The tempo text of b beats per minute: four decimals, of which two trailing zeros are dropped.
String tempoText(double beatsPerMinute, bool withUnit)
{
    // Rounds to the fourth decimal before printing, so that printing itself has no further digits
    // to round.
    const double rounded = std::floor(beatsPerMinute * 10000.0 + 0.5 * signOf(beatsPerMinute)) * 0.0001;
    std::string text = toAscii(format("%.4lf", rounded));
    // At most two zeros go, which leaves two decimals or more: "120.0000" becomes "120.00",
    // "128.1250" becomes "128.125" and "128.1234" stays. The unit must be added after this loop,
    // since the loop looks at the last character.
    for (int i = 0; i < 2 && !text.empty() && text.back() == '0'; i++)
        text.pop_back();
    if (withUnit)
        text += " BPM";
    return String(text.c_str());
}

bool printGain(String& text, const Variant& value, bool withUnit)
{
    const auto gain = float(Formatter::numberOf(value));
    // The limit lies at about -144 dB. Zero and negative gains are caught here as well, before the
    // logarithm, which has no finite result for them.
    if (gain < kMinimumGain)
    {
        text = withUnit ? fixedTexts().minusInfinityDB : fixedTexts().minusInfinity;
        return true;
    }
    const float dB = 20.f * std::log10(gain);
    // Rounds to tenths with halves away from zero. A gain of 0.5 is -6.0206 dB: -60.206 - 0.5
    // truncates to -60, which gives -6.0.
    const float tenths = std::trunc(dB * 10.f + 0.5f * signOf(dB)) * 0.1f;
    // The test follows the rounding, so gains very close to 1 also show "0dB" instead of a signed
    // zero. Only the plus sign has to be written by the pattern below; a minus comes with the
    // number.
    if (tenths == 0.f)
        text = fixedTexts().zeroDB;
    else
        text = format(tenths > 0 ? "+%.1f%s" : "%.1f%s", double(tenths), withUnit ? " dB" : "");
    return true;
}

bool scanGain(Variant& value, const String& text)
{
    double dB = 0;
    if (!readDouble(text, dB))
        return false;
    // Undoes the 20 * log10 of printGain: "-6.0" gives 10^-0.3, about 0.501. Anything under -144
    // dB becomes a gain of exactly 0.
    value = Variant(float(dB < kMinimumDB ? 0.0 : std::pow(10.0, dB * 0.05)));
    return true;
}

// Reads beats per minute but stores seconds per beat: "120 BPM" gives 60 / 120 = 0.5. Tempo and
// TempoValue share it because the unit after the number is ignored.
bool scanTempo(Variant& value, const String& text)
{
    float beatsPerMinute = 0;
    double number = 0;
    if (!readDouble(text, number))
        return false;
    beatsPerMinute = float(number);
    // 0 BPM is how a zero tempo prints; reading it back must not divide by zero.
    value = Variant(beatsPerMinute == 0.f ? 0.f : float(kSecondsPerMinute / double(beatsPerMinute)));
    return true;
}

double beatsPerMinuteOf(const Variant& value)
{
    const double secondsPerBeat = Formatter::numberOf(value);
    // A zero value prints as 0 BPM instead of dividing by zero; scanTempo maps 0 back to 0.
    // Otherwise 0.5 seconds per beat gives 120.
    return secondsPerBeat == 0 ? 0.0 : kSecondsPerMinute / secondsPerBeat;
}

bool printPercent(String& text, const Variant& value)
{
    // The value is a fraction, so 0.5 prints "50%". The rounding conversion saturates, which keeps
    // very large values within the range of %d.
    text = format("%d%%", roundToInt32(Formatter::numberOf(value) * 100.0));
    return true;
}

bool scanPercent(Variant& value, const String& text)
{
    double number = 0;
    if (!readDouble(text, number))
        return false;
    // The reverse of printPercent: "50%" gives 0.5. There is no clamping, so "150%" gives 1.5.
    value = Variant(float(number) * 0.01f);
    return true;
}

// The text as trimmed lower-case ASCII.
std::string lowerAscii(const String& text)
{
    std::string ascii = toAscii(text);
    std::size_t first = ascii.find_first_not_of(" \t\r\n");
    std::size_t last = ascii.find_last_not_of(" \t\r\n");
    // Blank text has no first character to keep and becomes an empty string, which the callers
    // test for.
    ascii = first == std::string::npos ? std::string() : ascii.substr(first, last - first + 1);
    for (char& c : ascii)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ascii;
}

// Octaves beyond this cannot name a note; they are refused instead of overflowing.
constexpr int64 kMaxOctave = 1000000;

// Accepts three forms, tried in this order: a leading "-" for no note, a note letter with optional
// sharp and octave, and a plain note number. The order matters because the dash test comes before
// any number is read, so "-5" means no note.
bool scanNote(Variant& value, const String& text)
{
    if (text.isEmpty())
        return false;
    const std::string note = lowerAscii(text);
    // Text of blanks alone passes the first test but is empty after trimming. It must stop here:
    // strchr finds the terminating zero of kLetters too, and that position would index past the
    // end of kSemitones.
    if (note.empty())
        return false;
    if (note[0] == '-')
    {
        // -1 is the value for no note, which MusicNote prints as " - ".
        value = Variant(int64(-1));
        return true;
    }
    static const char kLetters[] = "cdefgabh";
    // Runs parallel to kLetters, so both must be changed together. "b" and "h" both name semitone
    // 11, H being the German name of B.
    static const int64 kSemitones[] = {0, 2, 4, 5, 7, 9, 11, 11};
    if (const char* letter = std::strchr(kLetters, note[0]))
    {
        int64 semitone = kSemitones[letter - kLetters];
        std::size_t octaveAt = 1;
        // With a sharp the octave starts after the "#", otherwise right after the letter.
        if (const std::size_t sharp = note.find('#'); sharp != std::string::npos)
        {
            semitone++;
            octaveAt = sharp + 1;
        }
        int64 octave = 0;
        // The octave is optional. Octave -2 starts at note 0, hence the + 2: "C#3" gives 1 + (3 +
        // 2) * 12 = 61, which prints as "C# 3". Without an octave "C#" gives 1.
        if (readInt64(note.c_str() + octaveAt, octave))
        {
            if (octave > kMaxOctave || octave < -kMaxOctave)
                return false;
            semitone += (octave + 2) * 12;
        }
        value = Variant(semitone);
        return true;
    }
    // A plain number is taken as a MIDI note number and must lie within 0 to 127.
    int64 number = 0;
    if (!text.getIntValue(number) || number < 0 || number > 127)
        return false;
    value = Variant(number);
    return true;
}

// Reads up to three "."-separated integers; how many were read.
int readLengthFields(const char* text, int64 (&fields)[3])
{
    // Fields that are not read keep the caller's initial values, so the caller has to zero them:
    // "2.1" fills two fields and returns 2. A count of 0 tells that the text does not start with a
    // number.
    int count = 0;
    const char* p = text;
    while (count < 3)
    {
        if (count > 0)
        {
            if (*p != '.')
                break;
            p++;
        }
        char* end = nullptr;
        // strtoll would also skip tabs and line breaks; this test lets only a digit, a sign or a
        // space begin a field.
        if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '+' && *p != '-' && *p != ' ')
            break;
        // Base 10 is given explicitly so that a zero-padded field such as "020" reads as 20 and
        // not as octal.
        const long long number = std::strtoll(p, &end, 10);
        // A sign or space with no digits after it converts nothing and ends the reading.
        if (end == p)
            break;
        fields[count++] = number;
        p = end;
    }
    return count;
}

} // namespace

//------------------------------------------------------------------------------------------------
// Registrations, in the order the program registers them.
//------------------------------------------------------------------------------------------------

namespace
{
// The name is the key by which createFormatter finds the class, and the new object also receives
// it as its factory name. Changing one therefore changes which formatter a parameter's units lead
// to.
FormatterRegistrarOf<HexValue> hexValueRegistrar("Media.HexValue");
FormatterRegistrarOf<SampleRate> sampleRateRegistrar("Media.SampleRate");
FormatterRegistrarOf<Seconds> secondsRegistrar("Media.Seconds");
FormatterRegistrarOf<Latency> latencyRegistrar("Media.Latency");
FormatterRegistrarOf<BPM> bpmRegistrar("Media.BPM");
FormatterRegistrarOf<BPMValue> bpmValueRegistrar("Media.BPMValue");
FormatterRegistrarOf<Tempo> tempoRegistrar("Media.Tempo");
FormatterRegistrarOf<TempoValue> tempoValueRegistrar("Media.TempoValue");
FormatterRegistrarOf<BitDepth> bitDepthRegistrar("Media.BitDepth");
FormatterRegistrarOf<Channels> channelsRegistrar("Media.Channels");
FormatterRegistrarOf<Gain> gainRegistrar("Media.Gain");
FormatterRegistrarOf<GainDB> gainDBRegistrar("Media.GainDB");
FormatterRegistrarOf<DB> dbRegistrar("Media.DB");
FormatterRegistrarOf<Ratio> ratioRegistrar("Media.Ratio");
FormatterRegistrarOf<StereoPan> stereoPanRegistrar("Media.StereoPan");
FormatterRegistrarOf<MusicNote> musicNoteRegistrar("Media.MusicNote");
FormatterRegistrarOf<MusicKey> musicKeyRegistrar("Media.MusicKey");
FormatterRegistrarOf<MusicVelocity> musicVelocityRegistrar("Media.MusicVelocity");
FormatterRegistrarOf<MusicLength> musicLengthRegistrar("Media.MusicLength");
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
// Numbers, rates and times
//------------------------------------------------------------------------------------------------

bool HexValue::printString(String& text, const Variant& value)
{
    // The "#" is needed for reading back: 16 prints as "#10", and without the mark scanString
    // would take that as decimal 10.
    text = String("#");
    text.appendHexValue(value.asInt());
    return true;
}

bool HexValue::scanString(Variant& value, const String& text)
{
    return readHexValue(value, text);
}

bool SampleRate::printString(String& text, const Variant& value)
{
    const int32 hertz = value.asInt();
    const float kiloHertz = asFloat(value) * 0.001f;
    const float rounded = std::floor(kiloHertz * 1000.f + 0.5f * signOf(kiloHertz));
    // Uses as many decimals as the whole hertz need, and one at least: 48000 gives "48.0 kHz",
    // 44100 "44.1 kHz", 22050 "22.05 kHz" and 11025 "11.025 kHz".
    const int decimals = hertz % 10 != 0 ? 3 : (hertz % 100 != 0 ? 2 : 1);
    text = format("%.*f kHz", decimals, double(rounded) * 0.001);
    return true;
}

bool SampleRate::scanString(Variant& value, const String& text)
{
    double number = 0;
    if (!readDouble(text, number))
        return false;
    // A "k" anywhere in the text marks kilohertz, so "44.1 kHz" gives 44100 and a bare "44100" is
    // taken as hertz.
    if (text.index(String("k")) >= 0)
        number *= 1000.0;
    value = Variant(float(number));
    return true;
}

bool Seconds::printString(String& text, const Variant& value)
{
    const float seconds = asFloat(value);
    // Precision drops as the time grows: 0.25 gives "250 ms", 2.5 gives "2.500 s", 12.5 gives
    // "12.50 s" and 150 gives "150.0 s". The branches rely on being tested in rising order.
    if (seconds == 0.f)
        text = String("0 s");
    else if (seconds < 1.f)
        text = format("%d ms", truncateToInt32(std::floor(seconds * 1000.f + 0.5f * signOf(seconds))));
    else if (seconds < 10.f)
        text = format("%1.3f s", double(seconds));
    else if (seconds < 100.f)
        text = format("%2.2f s", double(seconds));
    else
        text = format("%.1f s", double(seconds));
    return true;
}

bool Seconds::scanString(Variant& value, const String& text)
{
    double number = 0;
    if (!readDouble(text, number))
        return false;
    // "ms" scales the number to seconds, so "250 ms" gives 0.25; any other text counts as seconds.
    if (text.index(String("ms"), false) >= 0)
        number *= 0.001;
    value = Variant(float(number));
    return true;
}

bool Latency::printString(String& text, const Variant& value)
{
    // The value is in seconds and always shown in milliseconds: 0.0058 gives "5.8 ms".
    const float seconds = asFloat(value);
    if (seconds < 100.f)
        text = format("%.1f ms", double(seconds * 1000.f));
    else
        text = format("%d ms", truncateToInt32(seconds * 1000.f));
    return true;
}

bool BPM::printString(String& text, const Variant& value)
{
    // The value is already in beats per minute, while Tempo and TempoValue hold seconds per beat
    // and convert before they call tempoText.
    text = tempoText(numberOf(value), true);
    return true;
}

bool BPM::scanString(Variant& value, const String& text)
{
    double number = 0;
    if (!readDouble(text, number))
        return false;
    value = Variant(float(number));
    return true;
}

bool BPMValue::printString(String& text, const Variant& value)
{
    text = tempoText(numberOf(value), false);
    return true;
}

bool BPMValue::scanString(Variant& value, const String& text)
{
    double number = 0;
    if (!readDouble(text, number))
        return false;
    value = Variant(float(number));
    return true;
}

bool Tempo::printString(String& text, const Variant& value)
{
    text = tempoText(beatsPerMinuteOf(value), true);
    return true;
}

bool Tempo::scanString(Variant& value, const String& text)
{
    return scanTempo(value, text);
}

bool TempoValue::printString(String& text, const Variant& value)
{
    text = tempoText(beatsPerMinuteOf(value), false);
    return true;
}

bool TempoValue::scanString(Variant& value, const String& text)
{
    return scanTempo(value, text);
}

bool BitDepth::printString(String& text, const Variant& value)
{
    text = format("%d bit", value.asInt());
    return true;
}

bool Channels::printString(String& text, const Variant& value)
{
    const int32 channels = value.asInt();
    // Only one and two channels have a word; 6 prints "6ch".
    if (channels == 1)
        text = kMono.getText();
    else if (channels == 2)
        text = kStereo.getText();
    else
        text = format("%dch", channels);
    return true;
}

bool Channels::scanString(Variant& value, const String& text)
{
    // The words are tried before the number, and they match only in the form that LocalString
    // gives at this moment.
    if (text == kMono.getText())
    {
        value = Variant(int64(1));
        return true;
    }
    if (text == kStereo.getText())
    {
        value = Variant(int64(2));
        return true;
    }
    int64 number = 0;
    if (!text.getIntValue(number))
        return false;
    value = Variant(number);
    return true;
}

//------------------------------------------------------------------------------------------------
// Levels, ratios and pan
//------------------------------------------------------------------------------------------------

bool Gain::printString(String& text, const Variant& value)
{
    return printGain(text, value, false);
}

bool Gain::scanString(Variant& value, const String& text)
{
    return scanGain(value, text);
}

bool GainDB::printString(String& text, const Variant& value)
{
    return printGain(text, value, true);
}

bool GainDB::scanString(Variant& value, const String& text)
{
    return scanGain(value, text);
}

bool DB::printString(String& text, const Variant& value)
{
    const float dB = asFloat(value);
    // Below the limit the value counts as silence. Unlike printGain, an exact 0 takes the normal
    // path and prints "0.0 dB".
    if (dB < kMinimumDB || std::pow(10.f, dB * 0.05f) == 0.f)
        text = fixedTexts().minusInfinityDB;
    else
        text = format(dB > 0 ? "+%.1f dB" : "%.1f dB", double(dB));
    return true;
}

bool DB::scanString(Variant& value, const String& text)
{
    double number = 0;
    if (!readDouble(text, number))
        return false;
    value = Variant(float(number));
    return true;
}

bool Ratio::printString(String& text, const Variant& value)
{
    const float ratio = asFloat(value);
    // The side that is not 1 always shows the larger number, with one decimal: 0.25 gives 10 /
    // 0.25 + 0.5 = 40.5, truncated to 40, hence "1 : 4.0".
    if (ratio < 1.f)
        text = format("1 : %2.1f", double(std::trunc(10.f / ratio + 0.5f) * 0.1f));
    else if (ratio == 1.f)
        text = String("1 : 1");
    else
        text = format("%2.1f : 1", double(std::trunc(ratio * 10.f + 0.5f) * 0.1f));
    return true;
}

bool Ratio::scanString(Variant& value, const String& text)
{
    // An unreadable part counts as 1; so does a zero one, which would make the ratio infinite.
    auto part = [](const String& partText)
    {
        double number = 0;
        return readDouble(partText, number) && number != 0 ? number : 1.0;
    };
    const int32 colon = text.index(String(":"));
    const double before = part(colon >= 0 ? text.subString(0, colon) : text);
    const double after = part(colon >= 0 ? text.subString(colon + 1) : text);
    // Neither part can be zero here, so the division is defined: "1 : 4.0" gives 0.25 and "4:1"
    // gives 4.
    value = Variant(float(before / after));
    return true;
}

bool StereoPan::printString(String& text, const Variant& value)
{
    const float pan = asFloat(value);
    // Values at or beyond the ends share the end texts. In between, the distance from 0.5 is
    // doubled to a percentage and rounded: 0.75 gives 50 and prints "L50".
    if (pan == 0.5f)
        text = fixedTexts().centre;
    else if (pan <= 0.f)
        text = fixedTexts().right;
    else if (pan < 0.5f)
        text = format("R%d", truncateToInt32((0.5f - pan) * 2.f * 100.f + 0.5f));
    else if (pan >= 1.f)
        text = fixedTexts().left;
    else
        text = format("L%d", truncateToInt32((pan - 0.5f) * 2.f * 100.f + 0.5f));
    return true;
}

bool StereoPan::scanString(Variant& value, const String& text)
{
    std::string pan = toAscii(text);
    for (char& c : pan)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // Any "C" means the centre, whether it comes from "<C>" or a typed word, and is settled before
    // the sides are looked at.
    if (pan.find('C') != std::string::npos)
    {
        value = Variant(0.5f);
        return true;
    }
    // The end texts "<L>" and "<R>" read as their letters, so that they read back as the ends.
    std::string letters;
    for (char c : pan)
        if (c != '<' && c != '>')
            letters += c;
    const std::size_t first = letters.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    const char letter = letters[first];
    int64 number = 0;
    // The number starts right after the side letter. If there is none, as in "<R>", the letter
    // alone means the full side.
    if (!readInt64(letters.c_str() + first + 1, number))
    {
        value = Variant(letter == 'R' ? 0.f : 1.f);
        return true;
    }
    // The position is worked out for the left side and mirrored for "R". "R30" gives 30 * 0.01 *
    // 0.5 + 0.5 = 0.65, then 1 - 0.65 = 0.35. The clamp comes before the mirroring, so numbers
    // above 100 end at the side's end.
    float centred = float(number) * 0.01f * 0.5f + 0.5f;
    centred = std::fmin(std::fmax(centred, 0.f), 1.f);
    value = Variant(letter == 'R' ? 1.f - centred : centred);
    return true;
}

//------------------------------------------------------------------------------------------------
// Music
//------------------------------------------------------------------------------------------------

tresult MusicNote::queryInterface(const UIDBytes& iid, void** object)
{
    // Answers the additional MIDI interface first and leaves the interfaces of the base to
    // Formatter.
    ZYK_QUERY_INTERFACE(IMidiValueFormatter, iid, object)
    return Formatter::queryInterface(iid, object);
}

bool MusicNote::printString(String& text, const Variant& value)
{
    const int32 note = value.asInt();
    // Negative means no note and has to be handled first, because the remainder of a negative
    // number would index before kNoteNames. Note 60 gives name 0 and 60 / 12 - 2 = 3, hence "C 3".
    if (note < 0)
        text = String(" - ");
    else
        text = format("%s %d", kNoteNames[note % 12], note / 12 - 2);
    return true;
}

bool MusicNote::scanString(Variant& value, const String& text)
{
    return scanNote(value, text);
}

bool MusicNote::makeValue(Variant& value, int32 data, float)
{
    // A note's value is the MIDI data itself, so the normalized argument is not used;
    // MusicVelocity does the opposite.
    value = Variant(int64(data));
    return true;
}

bool MusicKey::printString(String& text, const Variant& value)
{
    const int32 note = value.asInt();
    // The octave is left out, so notes 60 and 72 both show "C".
    text = String(note < 0 ? " - " : kNoteNames[note % 12]);
    return true;
}

tresult MusicVelocity::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IMidiValueFormatter, iid, object)
    return Formatter::queryInterface(iid, object);
}

bool MusicVelocity::printString(String& text, const Variant& value)
{
    return printPercent(text, value);
}

bool MusicVelocity::scanString(Variant& value, const String& text)
{
    return scanPercent(value, text);
}

bool MusicVelocity::makeValue(Variant& value, int32, float normalized)
{
    // A velocity is held as a fraction, the form printPercent expects, so the normalized argument
    // is taken and the raw data ignored.
    value = Variant(normalized);
    return true;
}

bool MusicLength::printString(String& text, const Variant& value)
{
    // Single precision, so that 2.3 lands on its 20th tick rather than one below it.
    const float length = asFloat(value);
    // The parts are taken from the magnitude and the sign is printed separately; otherwise -0.25
    // would lose its sign, since its whole part is 0.
    const float magnitude = std::fabs(length);
    const int32 whole = truncateToInt32(magnitude);
    int32 quarter = truncateToInt32((magnitude - float(whole)) * 4.f);
    // The fraction is below 1, so the quarter is normally 0 to 3. The clamp matters for huge
    // lengths, where the whole part saturates and the difference is no longer a fraction.
    quarter = quarter < 0 ? 0 : (quarter > 3 ? 3 : quarter);
    // A whole unit has 400 ticks and a quarter 100. For 2.3 the ticks are 920 % 400 = 120 and the
    // quarter is 1, which leaves 20 and prints "2.01.020". The product goes through 64 bits
    // because it leaves the 32-bit range long before the length does.
    const int32 ticks = int32(truncateToInt64(magnitude * 400.f) % 400);
    text = format("%s%d.%02d.%03d", length < 0 ? "-" : "", whole, quarter, ticks - quarter * 100);
    return true;
}

bool MusicLength::scanString(Variant& value, const String& text)
{
    std::string length = toAscii(text);
    const std::size_t first = length.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    // The sign is remembered apart from the fields because "-0" reads as plain 0, which would turn
    // "-0.01.000" positive.
    const bool negative = length[first] == '-';
    int64 fields[3] = {};
    if (readLengthFields(length.c_str() + first + (negative ? 1 : 0), fields) == 0)
        return false;
    // A quarter counts 0.25 and a tick 1/400 = 0.0025: "2.01.020" gives 2 + 0.25 + 0.05 = 2.3.
    // Missing fields are still zero and add nothing.
    const double units = double(fields[1]) * 0.25 + double(fields[0]) + double(fields[2]) * 0.0025;
    value = Variant(float(negative ? -units : units));
    return true;
}

//------------------------------------------------------------------------------------------------
// MIDI
//------------------------------------------------------------------------------------------------

bool MidiValue::printString(String& text, const Variant& value)
{
    // Adding 0.5 before truncating rounds to the nearest step: 0.5 gives 63.5 + 0.5 = 64. The mask
    // keeps the result within 7 bits.
    text = intText(truncateToInt32(asFloat(value) * 127.f + 0.5f) & kMidiDataMask);
    return true;
}

bool MidiValue::scanString(Variant& value, const String& text)
{
    int64 number = 0;
    if (!readInt64(text, number))
        return false;
    // The clamp must precede the mask: 200 becomes 127 and so the value 1, whereas masking alone
    // would make it 72.
    number = number < 0 ? 0 : (number > 127 ? 127 : number);
    value = Variant(float(number & kMidiDataMask) * kMidiValueStep);
    return true;
}

bool MidiVolume::printString(String& text, const Variant& value)
{
    const int32 volume = value.asInt();
    // 128 lies one above the 7-bit range and stands for a volume that is switched off.
    text = volume == 128 ? kOff.getText() : intText(volume);
    return true;
}

bool MidiPan::printString(String& text, const Variant& value)
{
    const int32 pan = value.asInt();
    // Pan is counted from the centre here, so 0 is shown as "C" and other positions as their
    // number.
    text = pan == 0 ? String("C") : intText(pan);
    return true;
}

bool MidiChannel::printString(String& text, const Variant& value)
{
    const int32 channel = value.asInt();
    // Channels are stored from 0 and shown from 1: 0 prints "CH 1", and a negative value means no
    // channel. The addition below is done in 64 bits so that the largest 32-bit value cannot
    // overflow.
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
    // Any text starting with "o" counts as off and gives -1, the value that prints as the off
    // text.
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
    // Back to counting from 0: "CH 3" gives 2. Zero, negative and unreadable numbers give -1 and
    // still succeed, so only blank text is refused.
    value = Variant(int64(read && number > 0 ? number - 1 : -1));
    return true;
}

bool MidiStatus::printString(String& text, const Variant& value)
{
    int32 status = value.asInt() & 0xFF;
    // Removes the channel from channel messages: 147 (note on, fourth channel) becomes 144 and
    // finds "NoteOn". System bytes such as 248 must stay whole, since their low bits tell the
    // messages apart.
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
    // Names are tried first, then "#" with hexadecimal digits or a decimal number. A name carries
    // no channel, so "NoteOn" gives 144 whatever channel the printed status had.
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
    // A number without an entry still gets a text: 3 prints "Control 3".
    if (const char* name = nameOf(kControllers, controller))
        text = String(name);
    else
        text = String("Control ").append(intText(controller));
    return true;
}

bool MidiControllerName::scanString(Variant& value, const String& text)
{
    int32 controller = 0;
    // A known name gives its table number, for instance "Volume" gives 7; other text is read as a
    // number, with "#" for hexadecimal.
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
    // From 128 up the numbers are kControllers' entries for other messages, such as pitch bend,
    // which have no controller number to show.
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
    // The prefix is required, so a bare "7" is refused while "Control/7" gives 7.
    if (text.subString(0, kPrefix.length()).compare(kPrefix, false) != 0)
        return false;
    int64 number = 0;
    if (!text.subString(kPrefix.length()).getIntValue(number))
        return false;
    value = Variant(number);
    return true;
}

} // namespace Zyk::Media::Format
