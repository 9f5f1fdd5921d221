/*
 * Checks the formatters through their public interface: tables of print and scan cases, the
 * cutting of long output, lookup by plain and composite names, and independence from the process
 * locale. The registry is shared by the whole test program and no test removes what it adds, so
 * tests register names of their own or names that are already taken. The hook defined at the end
 * runs during static initialisation, before the tests, and supplies "test.named".
 */
#include "framework/core/portable/formatter.h"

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

const PrintCase kPrintCases[] = {
    {"percent", 0.5f, "50 %"},
    {"percent", 0.1234f, "12 %"},
    {"percent.1", 0.1234f, "12.3 %"},
    {"percent.2", 0.5f, "50.00 %"},
    {"percent.1", 0.5f, "50.0 %"},
    {"percent", -0.0004f, "0 %"},
    {"percent.1", -0.1234f, "-12.3 %"},
    {"percent.1", 0.00049f, "0.0 %"},
    {"percent.1", 0.00051f, "0.1 %"},
    {"int", 2.9f, "2"},
    {"int", -2.9f, "-2"},
    {"int", 1e20f, "2147483647"},
    {"float", 1.f, "1.00"},
    {"float", -3.14159f, "-3.14"},
};

class FormatterPrint : public testing::TestWithParam<PrintCase>
{
};

TEST_P(FormatterPrint, PrintsRoundedPercentsTruncatedIntsAndTwoDecimalFloats)
{
    const PrintCase& c = GetParam();
    EXPECT_EQ(printed(find(c.formatter), c.value), c.text) << c.formatter << " of " << c.value;
}

INSTANTIATE_TEST_SUITE_P(Portable, FormatterPrint, testing::ValuesIn(kPrintCases));

struct ScanCase
{
    const char* formatter;
    const char* text;
    bool ok;
    float value; // the value afterwards; -123 is the value before the scan
};

// Percent texts are divided by 100, so " 12.5 %" gives 0.125. A refused text leaves -123 in place,
// except with "float". 1e300 is finite as a double but not as a float, and "percent" must refuse
// it too.
const ScanCase kScanCases[] = {
    {"percent", "50", true, 0.5f},
    {"percent", " 12.5 %", true, 0.125f},
    {"percent", "half", false, -123.f},
    {"percent", nullptr, false, -123.f},
    {"int", "7", true, 7.f},
    {"int", "-42 F", true, -42.f},
    // 64-bit integers: a 32-bit long would overflow here.
    {"int", "3000000000", true, 3e9f},
    {"int", "-5000000000", true, -5e9f},
    {"int", "x7", false, -123.f},
    {"float", "1.5", true, 1.5f},
    {"float", "  -2.25 dB", true, -2.25f},
    {"float", "", false, 0.f}, // "float" clears the value before reading
    {"float", "nan", false, 0.f},
    {"percent", "1e300", false, -123.f},
};

class FormatterScan : public testing::TestWithParam<ScanCase>
{
};

TEST_P(FormatterScan, ReadsLeadingFiniteNumberAndRefusesOtherText)
{
    const ScanCase& c = GetParam();
    const ScanResult result = scanned(find(c.formatter), c.text);
    // The message replaces a null text because streaming a null char pointer is undefined.
    EXPECT_EQ(result.ok, c.ok) << c.formatter << " of \"" << (c.text ? c.text : "(null)") << "\"";
    EXPECT_FLOAT_EQ(result.value, c.value) << c.formatter << " of \"" << (c.text ? c.text : "(null)") << "\"";
}

INSTANTIATE_TEST_SUITE_P(Portable, FormatterScan, testing::ValuesIn(kScanCases));

TEST(Formatter, UnitTexts)
{
    Core::FloatFormatter hertz("test.hz", "Hz");
    Core::IntFormatter fahrenheit("test.fahrenheit", "F");
    EXPECT_EQ(printed(hertz, 1.f), "1.00 Hz");
    EXPECT_EQ(printed(fahrenheit, 72.5f), "72 F");
    EXPECT_STREQ(hertz.getName(), "test.hz");
}

TEST(Formatter, OutputIsCutToTheBuffer)
{
    // "50.00 %" in 4 bytes keeps three characters and the terminator. With 1 byte only the
    // terminator fits, and the empty result shows that it was written over the initial
    // "untouched".
    EXPECT_EQ(printed(*Formatter::getPercentFormatter(2), 0.5f, nullptr, 4), "50.");
    EXPECT_EQ(printed(*Formatter::getPercentFormatter(2), 0.5f, nullptr, 1), "");

    Formatter::Data data;
    // A null text must be tolerated whatever textSize claims; this step passes by not crashing.
    data.text = nullptr;
    data.textSize = 64;
    data.value = 1.f;
    Formatter::getFloatFormatter()->print(data);
    char buffer[4] = "abc";
    data.text = buffer;
    // With size 0 not even a terminator may be written, so "abc" has to survive.
    data.textSize = 0;
    Formatter::getFloatFormatter()->print(data);
    EXPECT_STREQ(buffer, "abc");
}

TEST(Formatter, LongTextsKeep127Characters)
{
    const std::string unit(300, 'u');
    Core::FloatFormatter formatter("test.long", unit.c_str());
    // Far larger than the expected text, so the cut seen below comes from the formatter's own
    // limit and not from this buffer.
    char buffer[512];
    Formatter::Data data;
    data.text = buffer;
    data.textSize = sizeof buffer;
    data.value = 1.f;
    formatter.print(data);
    // "1.00 " takes 5 characters, which leaves 122 of the 300 unit characters: 127 in all.
    EXPECT_EQ(std::string(buffer), "1.00 " + unit.substr(0, 122));
}

TEST(FormatterRegistry, FindsByExactName)
{
    EXPECT_EQ(Formatter::findFormatter("float"), Formatter::getFloatFormatter());
    EXPECT_EQ(Formatter::findFormatter("int"), Formatter::getIntFormatter());
    EXPECT_EQ(Formatter::findFormatter("percent"), Formatter::getPercentFormatter(0));
    EXPECT_EQ(Formatter::findFormatter("percent.1"), Formatter::getPercentFormatter(1));
    EXPECT_EQ(Formatter::findFormatter("percent.2"), Formatter::getPercentFormatter(2));
    // There is no percent formatter with 7 decimals; the request falls back to the one without
    // decimals.
    EXPECT_EQ(Formatter::getPercentFormatter(7), Formatter::getPercentFormatter(0));
    EXPECT_FALSE(Formatter::findFormatter("Float"));
    EXPECT_FALSE(Formatter::findFormatter(""));
    EXPECT_FALSE(Formatter::findFormatter(nullptr));
    // A composite name needs a registered base before the first slash: here it is empty, then
    // unknown, then wrong in case.
    EXPECT_FALSE(Formatter::findFormatter("/off"));
    EXPECT_FALSE(Formatter::findFormatter("nosuch/off"));
    EXPECT_FALSE(Formatter::findFormatter("Float/off"));
}

TEST(FormatterRegistry, FirstRegistrationOfANameWins)
{
    // Static because registerFormatter receives the address and nothing takes the entry out again
    // when the test ends.
    static Core::FloatFormatter impostor("int");
    Formatter::registerFormatter(&impostor);
    EXPECT_EQ(Formatter::findFormatter("int"), Formatter::getIntFormatter());
}

TEST(FormatterRegistry, CompositeNameShowsLimitTexts)
{
    Formatter* formatter = Formatter::findFormatter("float/off");
    ASSERT_TRUE(formatter);
    EXPECT_STREQ(formatter->getName(), "float/off");
    // A second lookup must return the same object: the composite is built once and then found
    // under its full name.
    EXPECT_EQ(Formatter::findFormatter("float/off"), formatter);

    const float range[] = {0.f, 10.f};
    EXPECT_EQ(printed(*formatter, 0.f, range), "off");
    // A value close to the limit counts as being on it: with this range a distance of 0.0009 still
    // shows the text, 0.002 no longer does.
    EXPECT_EQ(printed(*formatter, 0.0009f, range), "off");
    EXPECT_EQ(printed(*formatter, 0.002f, range), "0.00");
    // The name gives no text for the upper limit, so the base formatter prints the value.
    EXPECT_EQ(printed(*formatter, 10.f, range), "10.00");
    EXPECT_EQ(printed(*formatter, 0.f), "0.00"); // no range, no limit text
    // Limit texts obey the buffer size as well: 3 bytes hold "of" and the terminator.
    EXPECT_EQ(printed(*formatter, 0.f, range, 3), "of");

    const ScanResult result = scanned(*formatter, "2.5");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.value, 2.5f);
    // Scanning is left to the base formatter, so a limit text that was printed cannot be read
    // back.
    EXPECT_FALSE(scanned(*formatter, "off").ok);
}

TEST(FormatterRegistry, TildeLeavesALimitTextEmpty)
{
    // "~" holds the place of the lower text, so that an upper text can be given alone; the lower
    // limit then prints as an ordinary number.
    Formatter* formatter = Formatter::findFormatter("percent/~/full");
    ASSERT_TRUE(formatter);
    const float range[] = {0.f, 1.f};
    EXPECT_EQ(printed(*formatter, 0.f, range), "0 %");
    EXPECT_EQ(printed(*formatter, 0.5f, range), "50 %");
    EXPECT_EQ(printed(*formatter, 0.9995f, range), "full");

    // Runs of separators count as one; fields after the second are ignored.
    Formatter* both = Formatter::findFormatter("int//low///high/extra");
    ASSERT_TRUE(both);
    EXPECT_EQ(printed(*both, 0.f, range), "low");
    EXPECT_EQ(printed(*both, 1.f, range), "high");
}

TEST(FormatterRegistry, LimitTextsAreCutTo31Characters)
{
    Formatter* formatter = Formatter::findFormatter("int/0123456789012345678901234567890123456789");
    ASSERT_TRUE(formatter);
    const float range[] = {0.f, 1.f};
    EXPECT_EQ(printed(*formatter, 0.f, range), "0123456789012345678901234567890");
}

TEST(FormatterRegistry, LongCompositeNamesAreCachedUnderTheirFullName)
{
    // The two names share their first 40 characters and differ in the last three, so a cache that
    // cut its keys would hand out the first formatter for both.
    const char* first = "float/minimum-text-that-is-long/maximum-one";
    const char* second = "float/minimum-text-that-is-long/maximum-two";
    Formatter* a = Formatter::findFormatter(first);
    Formatter* b = Formatter::findFormatter(second);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_STREQ(a->getName(), first);
    EXPECT_EQ(Formatter::findFormatter(first), a);
    EXPECT_EQ(Formatter::findFormatter(second), b);
    const float range[] = {0.f, 1.f};
    EXPECT_EQ(printed(*b, 1.f, range), "maximum-two");
}

TEST(FormatterRegistry, LongBaseNamesAreNotCut)
{
    // The name has exactly 31 characters. The longer one looked up below begins with the same 31,
    // so it would be found by mistake if base names were cut to that length.
    static Core::FloatFormatter base("test.base-name-of-exactly-31-ch");
    Formatter::registerFormatter(&base);
    EXPECT_TRUE(Formatter::findFormatter("test.base-name-of-exactly-31-ch/off"));
    EXPECT_FALSE(Formatter::findFormatter("test.base-name-of-exactly-31-chars/off"));
}

TEST(NamedFormatters, RegisteredAfterThePortableOnes)
{
    // Only the hook at the end of this file registers this name, so finding it proves that the
    // hook ran.
    Formatter* named = Formatter::findFormatter("test.named");
    ASSERT_TRUE(named) << "the named-formatters hook did not run";
    // The hook also registered its own "percent"; the framework's stays first.
    EXPECT_EQ(Formatter::findFormatter("percent"), Formatter::getPercentFormatter(0));
}

TEST(Formatter, NumberTextsIgnoreTheCLocale)
{
    GermanNumericLocale german;
    SKIP_WITHOUT_GERMAN_LOCALE(german);
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.2f", 1.5);
    ASSERT_STREQ(probe, "1,50") << "the locale switch has no effect; this test proves nothing";

    EXPECT_EQ(printed(*Formatter::getFloatFormatter(), 1.5f), "1.50");
    EXPECT_EQ(printed(*Formatter::getPercentFormatter(1), 0.1234f), "12.3 %");
    const ScanResult result = scanned(*Formatter::getFloatFormatter(), "1.5");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.value, 1.5f);
    // Read with a decimal comma, "12.5" would end at the point and give 0.12.
    EXPECT_FLOAT_EQ(scanned(*Formatter::getPercentFormatter(0), "12.5").value, 0.125f);
}

} // namespace

// This test program plays the component-tree library: its hook replaces the empty one.
void registerNamedFormatters()
{
    // Function-local statics are constructed when the hook is called, so they are ready although
    // it runs ahead of ordinary static initialisers.
    static Core::FloatFormatter named("test.named");
    static Core::IntFormatter percent("percent", "%");
    Core::Formatter::registerFormatter(&named);
    Core::Formatter::registerFormatter(&percent);
}
