/*
 * Converts gains, dB values, ratios and pan positions to display text and back. The registrars
 * enter each class under its name during static initialisation; a lookup then creates an object,
 * whose printString and scanString do the work. Gain and GainDB share printGain and scanGain and
 * differ only in the printed unit. Every scanString here writes its value only when it returns
 * true.
 */
#include "framework/core/formatters/levelformatters.h"

#include "framework/core/formatters/formattertext.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <cctype>
#include <cmath>
#include <string>

namespace Zyk::Media::Format
{

namespace
{

using namespace FormatterText;

// Linear gains below this are shown as minus infinity.
constexpr double kMinimumGain = 6.31684e-8;
// dB values below this are shown, and read, as minus infinity.
constexpr float kMinimumDB = -144.f;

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

bool printGain(String& text, const Variant& value, bool withUnit)
{
    const auto gain = value.asFloat();
    // Zero and negative gains end here too and do not reach the logarithm, which has no finite
    // result for them.
    if (gain < kMinimumGain)
    {
        text = withUnit ? fixedTexts().minusInfinityDB : fixedTexts().minusInfinity;
        return true;
    }
    const float dB = 20.f * std::log10(gain);
    // Rounds to tenths, halves away from zero: a gain of 2 is 6.0206 dB, 60.206 + 0.5 truncates to
    // 60 and gives 6.0. A gain of 0.5 gives -6.0 the same way.
    const float tenths = std::trunc(dB * 10.f + 0.5f * signOf(dB)) * 0.1f;
    // Tested after rounding, so a gain of 1.001 (about 0.009 dB) also shows "0dB" and not "+0.0";
    // this text carries its unit even for Gain.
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
    // The inverse of 20 * log10: "+6.0" gives 10^0.3, about 1.995, and "-200" gives a gain of 0.
    value = Variant(float(dB < kMinimumDB ? 0.0 : std::pow(10.0, dB * 0.05)));
    return true;
}

} // namespace

//------------------------------------------------------------------------------------------------
// Registrations, in the order the program registers them.
//------------------------------------------------------------------------------------------------

namespace
{
FormatterRegistrarOf<Gain> gainRegistrar("Media.Gain");
FormatterRegistrarOf<GainDB> gainDBRegistrar("Media.GainDB");
FormatterRegistrarOf<DB> dbRegistrar("Media.DB");
FormatterRegistrarOf<Ratio> ratioRegistrar("Media.Ratio");
FormatterRegistrarOf<StereoPan> stereoPanRegistrar("Media.StereoPan");
} // namespace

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
    const float dB = value.asFloat();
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
    // The value stays in dB, so "+3.0 dB" reads as 3; the unit after the number is ignored.
    value = Variant(float(number));
    return true;
}

bool Ratio::printString(String& text, const Variant& value)
{
    const float ratio = value.asFloat();
    // Ratios below 1 are inverted to keep the larger number readable: 0.5 gives 10 / 0.5 + 0.5 =
    // 20.5, truncated to 20, hence "1 : 2.0".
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
    value = Variant(float(before / after));
    return true;
}

bool StereoPan::printString(String& text, const Variant& value)
{
    const float pan = value.asFloat();
    // The exact centre and the two ends come out as fixed texts; between them the distance from
    // the centre becomes a percentage, so 0.25 gives 0.25 * 2 * 100 = 50 and prints "R50".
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
    // A letter with no number after it means the full side.
    if (!readInt64(letters.c_str() + first + 1, number))
    {
        value = Variant(letter == 'R' ? 0.f : 1.f);
        return true;
    }
    // Computed as if for the left side and mirrored for "R": 50 gives 0.75, so "L50" is 0.75 and
    // "R50" is 0.25. Clamping first keeps "L150" at 1 and "R150" at 0.
    float centred = float(number) * 0.01f * 0.5f + 0.5f;
    centred = std::fmin(std::fmax(centred, 0.f), 1.f);
    value = Variant(letter == 'R' ? 1.f - centred : centred);
    return true;
}

} // namespace Zyk::Media::Format
