/*
 * Checks the DSP formatters through the registry, looking each one up by name instead of
 * constructing it. Two tables drive the parameterised print and scan tests; separate tests cover
 * exact and composite names, registration order and independence from the C locale. The hook at
 * the end registers a second "freq", which the order test relies on to show that the first
 * registration wins.
 */
#include "framework/components/dsp/dspformatters.h"

#include "framework/core/portable/namedformatters.h"
#include "framework/core/portable/tests/formattertestsupport.h"
#include "framework/core/portable/tests/germannumericlocale.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using Core::Formatter;
using namespace FormatterTest;

struct PrintCase
{
    const char* formatter;
    float value;
    const char* text;
};

// Values sit on and beside the format thresholds: 0.01 is no longer below the first time limit, so
// it prints "10.0 ms" and not "10.00 ms". 12345 prints "12.35 kHz" because 12345 / 1000 in float
// lies just above 12.345.
const PrintCase kPrintCases[] = {
    {"freq", 999.9f, "999.9 Hz"}, {"freq", 1000.f, "1.00 kHz"},   {"freq", 99.5f, "99.50 Hz"},
    {"freq", 100.f, "100.0 Hz"},  {"freq", 20000.f, "20.00 kHz"}, {"freq", 12345.f, "12.35 kHz"},
    {"time", 0.005f, "5.00 ms"},  {"time", 0.05f, "50.0 ms"},     {"time", 0.5f, "500 ms"},
    {"time", 2.f, "2.00 s"},      {"time", 0.01f, "10.0 ms"},     {"time", 0.f, "0.00 ms"},
    {"gain", -84.f, "-84.00 dB"}, {"gain", -200.f, "-200.00 dB"}, {"gain", 6.f, "6.00 dB"},
    {"ratio", 4.f, "4.0:1"},      {"ratio", 1.905f, "1.9:1"},     {"ratio", 20.f, "20.0:1"},
    {"pan", 0.5f, "< C >"},       {"pan", 0.f, "L 50"},           {"pan", 1.f, "R 50"},
    {"pan", 0.499f, "L 0"},       {"pan", 0.75f, "R 25"},
};

class DspFormatterPrint : public testing::TestWithParam<PrintCase>
{
};

TEST_P(DspFormatterPrint, PrintsUnitAndPrecisionForTheMagnitude)
{
    const PrintCase& c = GetParam();
    EXPECT_EQ(printed(find(c.formatter), c.value), c.text) << c.formatter << " of " << c.value;
}

INSTANTIATE_TEST_SUITE_P(Dsp, DspFormatterPrint, testing::ValuesIn(kPrintCases));

struct ScanCase
{
    const char* formatter;
    const char* text;
    bool ok;
    float value; // -123 is the value before the scan
};

// Failures come from text without a leading number, from a number too large for float, and from
// "pan", which has no scan of its own and refuses even "0.5".
const ScanCase kScanCases[] = {
    {"freq", "1.2k", true, 1200.f},  {"freq", "1.2 kHz", true, 1200.f}, {"freq", "440", true, 440.f},
    {"freq", "2 K", true, 2.f}, // an upper-case K is not a thousand
    {"freq", "kHz", false, -123.f},  {"time", "5 ms", true, 0.005f},    {"time", "2", true, 2.f},
    {"time", "20", true, 0.02f},     {"time", "20 s", true, 20.f},      {"time", "9.5", true, 9.5f},
    {"time", "250ms", true, 0.25f},  {"time", "", false, -123.f},       {"gain", "-3.5 dB", true, -3.5f},
    {"gain", "loud", false, -123.f}, {"gain", "1e60", false, -123.f}, // beyond single precision
    {"ratio", "4:1", true, 4.f},     {"pan", "L 50", false, -123.f},    {"pan", "0.5", false, -123.f},
};

class DspFormatterScan : public testing::TestWithParam<ScanCase>
{
};

TEST_P(DspFormatterScan, ReadsNumberWithUnitOrLeavesValueUntouched)
{
    const ScanCase& c = GetParam();
    // The copy gives data.text a mutable buffer instead of a pointer to a string literal.
    std::string text = c.text;
    Formatter::Data data;
    data.text = text.data();
    data.value = -123.f;
    EXPECT_EQ(find(c.formatter).scan(data), c.ok) << c.formatter << " of \"" << c.text << "\"";
    // Checked for failed scans too, where it proves that the value was not touched. The tolerant
    // comparison allows for rounding when scaled doubles such as 5 * 0.001 are narrowed to float.
    EXPECT_FLOAT_EQ(data.value, c.value) << c.formatter << " of \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(Dsp, DspFormatterScan, testing::ValuesIn(kScanCases));

TEST(DspFormatters, RegisteredByExactName)
{
    for (const char* name : {"freq", "time", "gain", "ratio", "pan"})
    {
        Formatter* formatter = Formatter::findFormatter(name);
        ASSERT_TRUE(formatter) << name;
        EXPECT_STREQ(formatter->getName(), name);
    }
    EXPECT_FALSE(Formatter::findFormatter("Freq"));
    EXPECT_FALSE(Formatter::findFormatter("PAN"));
}

TEST(DspFormatters, CompositeNames)
{
    Formatter* freqOff = Formatter::findFormatter("freq/off");
    ASSERT_TRUE(freqOff);
    // A repeated lookup must return the same object, not a newly built composite.
    EXPECT_EQ(Formatter::findFormatter("freq/off"), freqOff);
    const float freqRange[] = {20.f, 20000.f};
    // The word after the slash replaces the number at the bottom of the range: 20 prints "off",
    // while 20.01 already goes to the frequency format.
    EXPECT_EQ(printed(*freqOff, 20.f, freqRange), "off");
    EXPECT_EQ(printed(*freqOff, 20.01f, freqRange), "20.01 Hz");
    EXPECT_EQ(printed(*freqOff, 20000.f, freqRange), "20.00 kHz");

    Formatter* ratioLimit = Formatter::findFormatter("ratio/~/limit");
    ASSERT_TRUE(ratioLimit);
    const float ratioRange[] = {1.f, 20.f};
    // The third part of the name applies at the top of the range, and "~" leaves the bottom to the
    // base formatter, so 1 still prints "1.0:1".
    EXPECT_EQ(printed(*ratioLimit, 20.f, ratioRange), "limit");
    EXPECT_EQ(printed(*ratioLimit, 1.f, ratioRange), "1.0:1");
    EXPECT_FALSE(Formatter::findFormatter("db/off"));
}

TEST(DspFormatters, NamedFormattersComeAfterTheDspOnes)
{
    // Without this guard the "freq" check below could pass merely because no competing formatter
    // had been registered.
    ASSERT_TRUE(Formatter::findFormatter("test.named-dsp")) << "the named-formatters hook did not run";
    // The hook registered a "freq" of its own; the DSP one was registered first and wins.
    EXPECT_EQ(printed(find("freq"), 1000.f), "1.00 kHz");
}

TEST(DspFormatters, NumberTextsIgnoreTheCLocale)
{
    GermanNumericLocale german;
    SKIP_WITHOUT_GERMAN_LOCALE(german);
    // The probe confirms that plain snprintf now writes a decimal comma; otherwise the points
    // expected below would show nothing about locale independence.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.2f", 1.5);
    ASSERT_STREQ(probe, "1,50") << "the locale switch has no effect; this test proves nothing";

    EXPECT_EQ(printed(find("freq"), 1000.f), "1.00 kHz");
    EXPECT_EQ(printed(find("time"), 0.05f), "50.0 ms");
    EXPECT_EQ(printed(find("gain"), -3.5f), "-3.50 dB");
    std::string text = "1.2k";
    Formatter::Data data;
    data.text = text.data();
    ASSERT_TRUE(find("freq").scan(data));
    EXPECT_EQ(data.value, 1200.f);
}

} // namespace

// This test program plays the component-tree library: its hook replaces the empty one.
void registerNamedFormatters()
{
    // Both objects are static because the registry receives their addresses and lookups use them
    // after this function has returned.
    static Core::FloatFormatter named("test.named-dsp");
    static Core::FloatFormatter freq("freq", "Hz");
    Core::Formatter::registerFormatter(&named);
    Core::Formatter::registerFormatter(&freq);
}
