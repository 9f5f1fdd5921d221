/*
 * Converts notes, velocities and lengths between numbers and the texts a musician reads. Parsing
 * sits in free helper functions that the scan methods call, while the note and length printers do
 * their own arithmetic. A raw MIDI datum goes through makeValue first, and the Variant it fills is
 * what printString of the same class expects. A scan that returns false leaves the value as it
 * was.
 */
#include "framework/core/formatters/musicformatters.h"

#include "framework/core/formatters/formattertext.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Zyk::Media::Format
{

namespace
{

using namespace FormatterText;

// The index is the semitone above C; the printers rely on this order when they look up note % 12.
const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

bool printPercent(String& text, const Variant& value)
{
    // Rounds to whole percents, so 0.504 prints as "50%" and reads back as 0.5.
    text = format("%d%%", roundToInt32(value.asDouble() * 100.0));
    return true;
}

bool scanPercent(Variant& value, const String& text)
{
    double number = 0;
    if (!readDouble(text, number))
        return false;
    // No range is enforced here: 150 gives 1.5.
    value = Variant(float(number) * 0.01f);
    return true;
}

// Octaves beyond this cannot name a note; they are refused instead of overflowing.
constexpr int64 kMaxOctave = 1000000;

bool scanNote(Variant& value, const String& text)
{
    if (text.isEmpty())
        return false;
    const std::string note = lowerAscii(text);
    if (note.empty())
        return false;
    // A leading minus means no note, whatever follows it, so negative note numbers cannot be
    // entered.
    if (note[0] == '-')
    {
        value = Variant(int64(-1));
        return true;
    }
    static const char kLetters[] = "cdefgabh";
    // Runs parallel to kLetters, so both must change together. The letters b and h share semitone
    // 11.
    static const int64 kSemitones[] = {0, 2, 4, 5, 7, 9, 11, 11};
    if (const char* letter = std::strchr(kLetters, note[0]))
    {
        int64 semitone = kSemitones[letter - kLetters];
        std::size_t octaveAt = 1;
        // With a sharp the octave starts after the sign, otherwise right after the letter.
        if (const std::size_t sharp = note.find('#'); sharp != std::string::npos)
        {
            semitone++;
            octaveAt = sharp + 1;
        }
        int64 octave = 0;
        // Octave -2 begins at note 0, hence the 2 added below: "c3" gives 0 + 5 * 12 = 60 and "h2"
        // gives 11 + 48 = 59. Without a readable octave the semitone stands alone, so "c#" gives
        // 1.
        if (readInt64(note.c_str() + octaveAt, octave))
        {
            if (octave > kMaxOctave || octave < -kMaxOctave)
                return false;
            semitone += (octave + 2) * 12;
        }
        value = Variant(semitone);
        return true;
    }
    int64 number = 0;
    // Reached when the first character is no note letter; a bare number must then be a MIDI note.
    if (!text.getIntValue(number) || number < 0 || number > 127)
        return false;
    value = Variant(number);
    return true;
}

// Reads up to three "."-separated integers; how many were read.
int readLengthFields(const char* text, int64 (&fields)[3])
{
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
        // Checked by hand because strtoll would also skip tabs and line breaks.
        if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '+' && *p != '-' && *p != ' ')
            break;
        // Base 10 is fixed so that leading zeros do not mean octal: "010" is ten ticks.
        const long long number = std::strtoll(p, &end, 10);
        if (end == p)
            break;
        // Fields not reached keep what the caller put there, so the array has to be zeroed
        // beforehand.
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
// The names are the keys by which formatters are requested, so renaming one breaks its users.
FormatterRegistrarOf<MusicNote> musicNoteRegistrar("Media.MusicNote");
FormatterRegistrarOf<MusicKey> musicKeyRegistrar("Media.MusicKey");
FormatterRegistrarOf<MusicVelocity> musicVelocityRegistrar("Media.MusicVelocity");
FormatterRegistrarOf<MusicLength> musicLengthRegistrar("Media.MusicLength");
} // namespace

//------------------------------------------------------------------------------------------------
// Music
//------------------------------------------------------------------------------------------------

tresult MusicNote::queryInterface(const UIDBytes& iid, void** object)
{
    // Formatter does not derive from this interface, so it is answered here before the base class
    // is asked. MusicKey inherits the answer.
    ZYK_QUERY_INTERFACE(IMidiValueFormatter, iid, object)
    return Formatter::queryInterface(iid, object);
}

bool MusicNote::printString(String& text, const Variant& value)
{
    // Negative notes are caught first, since their remainder would index before the table. For 61
    // the name is entry 1, "C#", and the octave 61 / 12 - 2 = 3.
    const int32 note = value.asInt();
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
    // Notes use the raw datum and ignore the normalized value; MusicVelocity does the opposite.
    value = Variant(int64(data));
    return true;
}

bool MusicKey::printString(String& text, const Variant& value)
{
    const int32 note = value.asInt();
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
    value = Variant(normalized);
    return true;
}

bool MusicLength::printString(String& text, const Variant& value)
{
    // Single precision, so that 2.3 lands on its 20th tick rather than one below it.
    const float length = value.asFloat();
    // Splitting the magnitude and printing the sign apart keeps it when the whole part is zero:
    // -0.5 gives "-0.02.000".
    const float magnitude = std::fabs(length);
    const int32 whole = truncateToInt32(magnitude);
    int32 quarter = truncateToInt32((magnitude - float(whole)) * 4.f);
    quarter = quarter < 0 ? 0 : (quarter > 3 ? 3 : quarter);
    // A unit has 400 ticks, 100 to a quarter. For 2.3 the product is 920, the remainder 120, and
    // taking off one quarter leaves 20. The product needs 64 bits because it outgrows int32 long
    // before the whole part does.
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
    // The sign is taken off here and applied to the sum, because it covers all fields: "-1.02.000"
    // is -1.5, whereas a sign on the first field alone would give -0.5.
    const bool negative = length[first] == '-';
    int64 fields[3] = {};
    if (readLengthFields(length.c_str() + first + (negative ? 1 : 0), fields) == 0)
        return false;
    // Missing fields count as zero. The dot separates fields and is no decimal point: "1.5" is one
    // unit and five quarters, 2.25.
    const double units = double(fields[1]) * 0.25 + double(fields[0]) + double(fields[2]) * 0.0025;
    value = Variant(float(negative ? -units : units));
    return true;
}

} // namespace Zyk::Media::Format
