/*
 * Checks the "Media." formatters in both directions, mostly from tables. A PrintCase row goes
 * through create and printString and is compared as text; a ScanCase row goes through scanString
 * and is compared by type and value. Adding an example means adding a row, and the parameterised
 * suites turn it into a test of its own. Separate tests cover exact names, stereo pan texts read
 * back, values made from MIDI data, and independence from the C locale.
 */
#include "framework/core/formatters/audioformatters.h"
#include "framework/core/formatters/levelformatters.h"
#include "framework/core/formatters/midiformatters.h"
#include "framework/core/formatters/musicformatters.h"

#include "framework/core/portable/tests/germannumericlocale.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"
#include "platform/base/sharedptr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using namespace Zyk;

// Zeroed storage keeps the result terminated and empty when nothing is converted.
std::string ascii(const String& text)
{
    char buffer[256] = {};
    text.toASCII(buffer, sizeof(buffer));
    return buffer;
}

// Adopts the new object's reference; the pointer is null for a name that is not registered.
SharedPtr<IFormatter> create(const char* name)
{
    return SharedPtr<IFormatter>::adopt(FormatterRegistrar::createFormatter(name));
}

// Values are integers or floats, as parameters hand them over.
struct Value
{
    // Held as a double for both kinds. The whole numbers in the tables are small enough to be
    // exact, so the cast back to int64 loses nothing.
    double number;
    bool isInt = false;

    Variant toVariant() const { return isInt ? Variant(int64(number)) : Variant(number); }
};

// Builds a value that reaches the formatter as an integer Variant; f below does the same for
// floats. The type matters because parameters come in both.
Value i(int64 number)
{
    return {double(number), true};
}

Value f(double number)
{
    return {number, false};
}

std::string printed(const char* name, const Value& value)
{
    auto formatter = create(name);
    EXPECT_TRUE(formatter) << name;
    // A gtest ASSERT can't be used in a function that returns a value, so a missing formatter is
    // reported above and a marker text is returned instead of using a null pointer.
    if (!formatter)
        return "<missing>";
    String text("untouched");
    EXPECT_TRUE(formatter->printString(text, value.toVariant())) << name;
    return ascii(text);
}

struct PrintCase
{
    const char* formatter;
    Value value;
    const char* text;
};

// Some rows mark a boundary. 0.0125 s is 12.5 ms and rounds to 13. Pan runs from right at 0 to
// left at 1, so 0.25 is halfway to the right, "R50". Note 60 is octave 60 / 12 - 2 = 3, and -1
// means no note. A length of 2.3 is 2 whole bars, then 0.3 * 4 = 1.2 beats, shown as 01 and 020.
// MIDI value 0.5 * 127 = 63.5 rounds to 64, and channels are counted from 0 but shown from 1.
const PrintCase kPrintCases[] = {
    {"Media.HexValue", i(255), "#FF"},
    {"Media.SampleRate", i(44100), "44.1 kHz"},
    {"Media.SampleRate", i(48000), "48.0 kHz"},
    {"Media.SampleRate", i(22050), "22.05 kHz"},
    {"Media.SampleRate", i(44101), "44.101 kHz"},
    {"Media.SampleRate", f(96000), "96.0 kHz"},
    {"Media.Seconds", f(0), "0 s"},
    {"Media.Seconds", f(0.0125), "13 ms"},
    {"Media.Seconds", f(2.5), "2.500 s"},
    {"Media.Seconds", f(25), "25.00 s"},
    {"Media.Seconds", f(250), "250.0 s"},
    {"Media.Latency", f(0.005), "5.0 ms"},
    {"Media.BPM", f(120), "120.00 BPM"},
    {"Media.BPM", f(120.5), "120.50 BPM"},
    {"Media.BPMValue", f(98.1234), "98.1234"},
    {"Media.Tempo", f(0.5), "120.00 BPM"},
    {"Media.Tempo", f(0), "0.00 BPM"},
    {"Media.TempoValue", f(0.5), "120.00"},
    {"Media.BitDepth", i(24), "24 bit"},
    {"Media.Channels", i(1), "Mono"},
    {"Media.Channels", i(2), "Stereo"},
    {"Media.Channels", i(6), "6ch"},
    {"Media.Gain", f(1.0), "0dB"},
    {"Media.Gain", f(2.0), "+6.0"},
    {"Media.Gain", f(0.5), "-6.0"},
    {"Media.Gain", f(0), "-oo"},
    {"Media.GainDB", f(2.0), "+6.0 dB"},
    {"Media.GainDB", f(1.0), "0dB"},
    {"Media.GainDB", f(0), "-oo dB"},
    {"Media.DB", f(-150), "-oo dB"},
    {"Media.DB", f(3), "+3.0 dB"},
    {"Media.DB", f(0), "0.0 dB"},
    {"Media.DB", f(-6.02), "-6.0 dB"},
    {"Media.Ratio", f(4), "4.0 : 1"},
    {"Media.Ratio", f(1), "1 : 1"},
    {"Media.Ratio", f(0.5), "1 : 2.0"},
    {"Media.StereoPan", f(0.5), "<C>"},
    {"Media.StereoPan", f(0.25), "R50"},
    {"Media.StereoPan", f(0.75), "L50"},
    {"Media.StereoPan", f(0), "<R>"},
    {"Media.StereoPan", f(1), "<L>"},
    {"Media.MusicNote", i(60), "C 3"},
    {"Media.MusicNote", i(61), "C# 3"},
    {"Media.MusicNote", i(0), "C -2"},
    {"Media.MusicNote", i(-1), " - "},
    {"Media.MusicKey", i(61), "C#"},
    {"Media.MusicKey", i(-1), " - "},
    {"Media.MusicVelocity", f(0.5), "50%"},
    {"Media.MusicLength", f(1.5), "1.02.000"},
    {"Media.MusicLength", f(2.3), "2.01.020"},
    {"Media.MidiValue", f(1.0), "127"},
    {"Media.MidiValue", f(0.5), "64"},
    {"Media.MidiVolume", i(128), "Off"},
    {"Media.MidiVolume", i(100), "100"},
    {"Media.MidiPan", i(0), "C"},
    {"Media.MidiPan", i(-20), "-20"},
    {"Media.MidiChannel", i(0), "CH 1"},
    {"Media.MidiChannel", i(-1), "Off"},
    {"Media.MidiStatus", i(0x93), "NoteOn"},
    {"Media.MidiStatus", i(0xF8), "Clock"},
    {"Media.MidiStatus", i(0xF4), "#F4"},
    {"Media.MidiControllerName", i(7), "Volume"},
    {"Media.MidiControllerName", i(3), "Control 3"},
    {"Media.MidiControllerName", i(130), "Program Change"},
    {"Media.MidiControllerNumber", i(7), "CC 7"},
    {"Media.MidiControllerNumber", i(128), ""},
    {"Media.ControllerClass", i(5), "Control/5"},
};

class MediaPrint : public testing::TestWithParam<PrintCase>
{
};

TEST_P(MediaPrint, PrintsEachQuantityInItsOwnNotation)
{
    const PrintCase& c = GetParam();
    // Formatter and number are added to the message because the generated test name holds just the
    // row's index.
    EXPECT_EQ(printed(c.formatter, c.value), c.text) << c.formatter << " " << c.value.number;
}

// Makes one test per row, so a failing row does not hide the ones after it.
INSTANTIATE_TEST_SUITE_P(Examples, MediaPrint, testing::ValuesIn(kPrintCases));

enum class Kind
{
    // The scan must return false and leave the variant as it was.
    kFails,
    kInt,
    kFloat,
};

struct ScanCase
{
    const char* formatter;
    const char* text;
    Kind kind;
    // Stays 0 in failing rows, where it is not compared.
    double value = 0;
};

// Out-of-range input is not treated alike: note "200" fails, while "R500" stops at full right and
// MIDI value "300" at 1.0. A leading # means hexadecimal, so "#1F" and "31" are both 31. The
// German note name h is accepted: "h2" is (2 + 2) * 12 + 11 = 59. Gain "-6" is 10^(-6/20) =
// 0.501187, and "-200" counts as silence, 0. Channel "3" is stored as 2, and "0" as -1, like
// "Off". Bit depth and latency refuse their own notation, as they can only be printed.
const ScanCase kScanCases[] = {
    {"Media.HexValue", "#1F", Kind::kInt, 31},
    {"Media.HexValue", "31", Kind::kInt, 31},
    {"Media.HexValue", "#zz", Kind::kFails},
    {"Media.SampleRate", "44.1k", Kind::kFloat, 44100},
    {"Media.SampleRate", "48000", Kind::kFloat, 48000},
    {"Media.SampleRate", "fast", Kind::kFails},
    {"Media.Seconds", "20 ms", Kind::kFloat, 0.02},
    {"Media.Seconds", "20 MS", Kind::kFloat, 0.02},
    {"Media.Seconds", "2.5", Kind::kFloat, 2.5},
    {"Media.Seconds", "", Kind::kFails},
    {"Media.Seconds", "ms", Kind::kFails},
    {"Media.BPM", "120.5", Kind::kFloat, 120.5},
    {"Media.Tempo", "120", Kind::kFloat, 0.5},
    {"Media.Tempo", "0", Kind::kFloat, 0},
    {"Media.TempoValue", "60 BPM", Kind::kFloat, 1},
    {"Media.Channels", "Mono", Kind::kInt, 1},
    {"Media.Channels", "Stereo", Kind::kInt, 2},
    {"Media.Channels", "6", Kind::kInt, 6},
    {"Media.Channels", "many", Kind::kFails},
    {"Media.Gain", "-6", Kind::kFloat, 0.501187},
    {"Media.Gain", "-200", Kind::kFloat, 0},
    {"Media.GainDB", "+6.0 dB", Kind::kFloat, 1.995262},
    {"Media.Gain", "loud", Kind::kFails},
    {"Media.DB", "3", Kind::kFloat, 3},
    {"Media.DB", "-6.5 dB", Kind::kFloat, -6.5},
    {"Media.DB", "", Kind::kFails},
    {"Media.DB", "dB", Kind::kFails},
    {"Media.Ratio", "4:1", Kind::kFloat, 4},
    {"Media.Ratio", "1:2", Kind::kFloat, 0.5},
    {"Media.Ratio", "4", Kind::kFloat, 1},
    {"Media.Ratio", "4.0 : 1", Kind::kFloat, 4},
    {"Media.Ratio", "4:0", Kind::kFloat, 4},
    {"Media.StereoPan", "r50", Kind::kFloat, 0.25},
    {"Media.StereoPan", "L50", Kind::kFloat, 0.75},
    {"Media.StereoPan", "center", Kind::kFloat, 0.5},
    {"Media.StereoPan", "<C>", Kind::kFloat, 0.5},
    {"Media.StereoPan", "<L>", Kind::kFloat, 1},
    {"Media.StereoPan", "<R>", Kind::kFloat, 0},
    {"Media.StereoPan", "R", Kind::kFloat, 0},
    {"Media.StereoPan", "R500", Kind::kFloat, 0},
    {"Media.StereoPan", "", Kind::kFails},
    {"Media.MusicNote", "c3", Kind::kInt, 60},
    {"Media.MusicNote", "C#3", Kind::kInt, 61},
    {"Media.MusicNote", "h2", Kind::kInt, 59},
    {"Media.MusicNote", " C -2 ", Kind::kInt, 0},
    {"Media.MusicNote", "-", Kind::kInt, -1},
    {"Media.MusicNote", "64", Kind::kInt, 64},
    {"Media.MusicNote", "200", Kind::kFails},
    {"Media.MusicNote", "", Kind::kFails},
    {"Media.MusicNote", "c99999999999999999", Kind::kFails},
    {"Media.MusicKey", "g", Kind::kInt, 7},
    {"Media.MusicVelocity", "50", Kind::kFloat, 0.5},
    {"Media.MusicLength", "1.02.000", Kind::kFloat, 1.5},
    {"Media.MusicLength", "2.01.020", Kind::kFloat, 2.3},
    {"Media.MusicLength", "3", Kind::kFloat, 3},
    {"Media.MusicLength", "", Kind::kFails},
    {"Media.MusicLength", "bar", Kind::kFails},
    {"Media.MidiValue", "300", Kind::kFloat, 1.0},
    {"Media.MidiValue", "-3", Kind::kFloat, 0},
    {"Media.MidiValue", "64", Kind::kFloat, 64.0 / 127},
    {"Media.MidiChannel", "3", Kind::kInt, 2},
    {"Media.MidiChannel", "CH 3", Kind::kInt, 2},
    {"Media.MidiChannel", "Off", Kind::kInt, -1},
    {"Media.MidiChannel", "0", Kind::kInt, -1},
    {"Media.MidiChannel", "", Kind::kFails},
    {"Media.MidiStatus", "noteoff", Kind::kInt, 128},
    {"Media.MidiStatus", "#F4", Kind::kInt, 244},
    {"Media.MidiControllerName", "volume", Kind::kInt, 7},
    {"Media.MidiControllerName", "#40", Kind::kInt, 64},
    {"Media.MidiControllerName", "Sideways", Kind::kFails},
    {"Media.ControllerClass", "control/12", Kind::kInt, 12},
    {"Media.ControllerClass", "12", Kind::kFails},
    {"Media.BitDepth", "24", Kind::kFails},
    {"Media.Latency", "5 ms", Kind::kFails},
};

class MediaScan : public testing::TestWithParam<ScanCase>
{
};

TEST_P(MediaScan, ReadsValueOfItsTypeOrLeavesItUntouched)
{
    const ScanCase& c = GetParam();
    auto formatter = create(c.formatter);
    ASSERT_TRUE(formatter) << c.formatter;
    // A number that no row expects, so a scan that reports success without writing fails the type
    // or value check, and one that writes before failing is caught as well.
    const Variant untouched(int64(12345));
    Variant value = untouched;
    const bool ok = formatter->scanString(value, String(c.text));
    if (c.kind == Kind::kFails)
    {
        EXPECT_FALSE(ok) << c.formatter << " '" << c.text << "'";
        EXPECT_EQ(value, untouched);
        // Failing rows end here, since there is no type or value to compare.
        return;
    }
    ASSERT_TRUE(ok) << c.formatter << " '" << c.text << "'";
    // The type is part of the result: a note read as the float 60.0 would be wrong even though the
    // number matches.
    EXPECT_EQ(value.getType(), c.kind == Kind::kInt ? VariantData::kInt : VariantData::kFloat) << c.text;
    // Integers must match exactly. Floats get a tolerance of 1e-5, scaled up for large values:
    // 44100 may be off by 0.441, and 0.02 by 0.00001. Expected gains are written with six
    // decimals, so an exact comparison would fail.
    if (c.kind == Kind::kInt)
        EXPECT_EQ(value.asInt64(), int64(c.value)) << c.text;
    else
        EXPECT_NEAR(value.asDouble(), c.value, 1e-5 * std::max(1.0, std::fabs(c.value))) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Examples, MediaScan, testing::ValuesIn(kScanCases));

// Guards the names as an interface: they are matched by case and to the last character, so a
// changed spelling would leave callers with a null formatter. None of these formatters sets a
// flag.
TEST(MediaFormatters, RegisteredUnderTheirExactNames)
{
    for (const char* name : {"Media.HexValue",
                             "Media.SampleRate",
                             "Media.Seconds",
                             "Media.Latency",
                             "Media.BPM",
                             "Media.BPMValue",
                             "Media.Tempo",
                             "Media.TempoValue",
                             "Media.BitDepth",
                             "Media.Channels",
                             "Media.Gain",
                             "Media.GainDB",
                             "Media.DB",
                             "Media.Ratio",
                             "Media.StereoPan",
                             "Media.MusicNote",
                             "Media.MusicKey",
                             "Media.MusicVelocity",
                             "Media.MusicLength",
                             "Media.MidiValue",
                             "Media.MidiVolume",
                             "Media.MidiPan",
                             "Media.MidiChannel",
                             "Media.MidiStatus",
                             "Media.MidiControllerName",
                             "Media.MidiControllerNumber",
                             "Media.ControllerClass"})
    {
        auto formatter = create(name);
        ASSERT_TRUE(formatter) << name;
        EXPECT_STREQ(formatter->getFactoryName(), name);
        EXPECT_EQ(formatter->getFlags(), 0);
    }
    for (const char* name : {"media.SampleRate", "Media.samplerate", "Media.Samplerate", "Media.SampleRate "})
        EXPECT_FALSE(create(name)) << name;

    // Made directly, it has no factory name.
    auto direct = SharedPtr<Media::Format::SampleRate>::adopt(new Media::Format::SampleRate);
    // The name comes with creation through the registrar and not from the class, so code that
    // needs it must handle null for objects made with new.
    EXPECT_EQ(direct->getFactoryName(), nullptr);
}

// Walks the range in thousandths, finer than the text can show, so that several values share one
// text and the rounding in both directions is exercised.
TEST(MediaFormatters, StereoPanReadsItsOwnTextsBack)
{
    auto pan = create("Media.StereoPan");
    for (int step = 0; step <= 1000; step++)
    {
        // A float, because this is the precision the check below compares in.
        const float value = float(step) / 1000.f;
        String text;
        pan->printString(text, Variant(value));
        Variant read;
        // The message shows the text that could not be read, which points to the failing position
        // without the step number.
        ASSERT_TRUE(pan->scanString(read, text)) << ascii(text);
        // The text holds whole percent of each side: within half a step of the value.
        EXPECT_NEAR(read.asFloat(), value, 0.0025f + 1e-6f) << ascii(text);
        // Printing what was read should give the same text again; otherwise a value would drift
        // each time it is shown and typed back.
        String again;
        pan->printString(again, read);
        // Texts a step from the centre or the ends read as the centre or the end itself.
        const std::string shown = ascii(text);
        // Example: 0.499 is 0.2 percent right and prints "R0". That reads as 0.5, which prints
        // "<C>", so the texts differ although the values are close. In the same way 0.001 prints
        // "R100", reads as 0 and prints "<R>".
        if (shown != "R0" && shown != "L0" && shown != "R100" && shown != "L100")
        {
            EXPECT_EQ(ascii(again), ascii(text));
        }
    }
}

// One call offers a key number and a velocity, and the formatter picks the one it shows: 64 as an
// integer for note and key, 0.25 as a float for velocity.
TEST(MediaFormatters, MidiValueFormattersMakeValuesFromData)
{
    struct Case
    {
        const char* name;
        Kind kind;
        double value;
    };
    for (const Case& c : {Case{"Media.MusicNote", Kind::kInt, 64}, Case{"Media.MusicKey", Kind::kInt, 64},
                          Case{"Media.MusicVelocity", Kind::kFloat, 0.25}})
    {
        auto formatter = create(c.name);
        // Asks the formatter for the interface, giving null where it is not implemented.
        UnknownPtr<IMidiValueFormatter> midi(formatter.get());
        ASSERT_TRUE(midi) << c.name;
        Variant value;
        EXPECT_TRUE(midi->makeValue(value, 64, 0.25f));
        EXPECT_EQ(value.getType(), c.kind == Kind::kInt ? VariantData::kInt : VariantData::kFloat);
        // Safe to compare this tightly because 64 and 0.25 are exact in both float and double.
        EXPECT_DOUBLE_EQ(value.asDouble(), c.value);
    }
    // Media.MidiValue prints MIDI values but does not make them, so being about MIDI is not enough
    // to expect this interface. The temporary formatter lives until the statement ends.
    EXPECT_FALSE(UnknownPtr<IMidiValueFormatter>(create("Media.MidiValue").get()));
}

// Covers printing and reading with a decimal comma in force. A locale-dependent read of "44.1k"
// would stop after 44 and could not give 44100.
TEST(MediaFormatters, NumbersIgnoreTheCLocale)
{
    GermanNumericLocale german;
    // Ends the test as skipped on systems without such a locale, where the checks would prove
    // nothing.
    SKIP_WITHOUT_GERMAN_LOCALE(german);
    EXPECT_EQ(printed("Media.SampleRate", i(22050)), "22.05 kHz");
    EXPECT_EQ(printed("Media.Seconds", f(2.5)), "2.500 s");
    EXPECT_EQ(printed("Media.GainDB", f(2.0)), "+6.0 dB");
    // Four decimals appear because the value has them; 120 prints as "120.00 BPM" in the table
    // above.
    EXPECT_EQ(printed("Media.BPM", f(98.1234)), "98.1234 BPM");
    // A portable formatter, reached through the same registrar, has to keep the point as well.
    EXPECT_EQ(printed("float", f(1.0)), "1.00");
    Variant value;
    ASSERT_TRUE(create("Media.SampleRate")->scanString(value, String("44.1k")));
    EXPECT_FLOAT_EQ(value.asFloat(), 44100.f);
    ASSERT_TRUE(create("Media.Seconds")->scanString(value, String("12.5 ms")));
    // 12.5 ms divided by 1000 gives seconds, the unit this formatter stores.
    EXPECT_FLOAT_EQ(value.asFloat(), 0.0125f);
}

} // namespace
