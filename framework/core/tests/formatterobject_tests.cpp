/*
 * Checks the formatters that FormatterRegistrar makes by name, and the text form of DateTime. A
 * test asks create for a new object, has printed turn a Variant into text while checking the
 * returned flag, and calls scanString to read text back into a Variant. The registrar's names are
 * shared by the whole program, so the helper classes here must be registered before a test asks
 * for them. Outputs are preset before a call, which shows whether a failing call leaves them
 * alone.
 */
#include "framework/core/formatters/formatter.h"

#include "framework/core/objects/datetime.h"
#include "framework/core/portable/formatter.h"
#include "framework/core/portable/tests/germannumericlocale.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace Zyk;

// The buffer starts zeroed, so text that converts to nothing still gives a terminated, empty
// string.
std::string ascii(const String& text)
{
    char buffer[256] = {};
    text.toASCII(buffer, sizeof(buffer));
    return buffer;
}

// Takes over the reference that createFormatter hands out, so the object goes with the returned
// pointer. An unknown name gives a null pointer, which callers must test before use.
SharedPtr<IFormatter> create(const char* name)
{
    return SharedPtr<IFormatter>::adopt(FormatterRegistrar::createFormatter(name));
}

// The preset text tells a formatter that left its output alone ("untouched") from one that emptied
// it (""). Both occur below, so the returned flag alone would not be enough.
std::string printed(IFormatter& formatter, const Variant& value, bool expected = true)
{
    String text("untouched");
    EXPECT_EQ(formatter.printString(text, value), expected);
    return ascii(text);
}

// A portable formatter that refuses to print.
class RefusingFormatter : public Core::Formatter
{
public:
    RefusingFormatter() : Formatter("test.refuses") {}
    bool print(Data&) const override { return false; }
};

// Registers on the first call and not again, however often tests run, because both objects are
// function-local statics. The registry is given the formatter's address, so the object has to
// outlive the test.
RefusingFormatter& refusingFormatter()
{
    static RefusingFormatter formatter;
    // The comma expression drops whatever registerFormatter returns and yields true, which lets a
    // static initialiser run the call exactly once.
    static const bool registered = (Core::Formatter::registerFormatter(&formatter), true);
    (void)registered;
    return formatter;
}

// A reference-counted box around a DateTime, which lets a Variant carry a date as an object.
// Retain and release are forwarded to Unknown, so both bases share one count.
class BoxedDateTime final : public Unknown, public IBoxedDateTime
{
public:
    DateTime value;

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        // Answers for the box interface first; other ids go on to Unknown.
        ZYK_QUERY_INTERFACE(IBoxedDateTime, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)
    void setDateTime(const DateTime& dateTime) override { value = dateTime; }
    void getDateTime(DateTime& dateTime) const override { dateTime = value; }
};

TEST(FormatterRegistry, NamesAreExactAndEachRequestMakesANewObject)
{
    for (const char* name : {"System.Percent", "System.ByteSize", "System.DateTime", "System.Duration",
                             "System.PlusOne", "System.PortableDateTime", "System.TimeAgo"})
    {
        auto formatter = create(name);
        ASSERT_TRUE(formatter) << name;
        EXPECT_STREQ(formatter->getFactoryName(), name);
    }
    // A match must be exact: wrong case, a trailing space, an empty name, a bare prefix and an
    // unknown portable name all give null.
    for (const char* name :
         {"System.percent", "system.Percent", "System.Percent ", "", "Media.", "nothing/off"})
        EXPECT_FALSE(create(name)) << name;
    EXPECT_FALSE(SharedPtr<IFormatter>::adopt(FormatterRegistrar::createFormatter(CString())));

    auto first = create("System.Percent");
    auto second = create("System.Percent");
    // Both objects are still held here, so the second cannot have reused the memory of the first,
    // and differing addresses prove two objects.
    EXPECT_NE(first.get(), second.get());
    // The range interface belongs to the adapters of portable formatters; System.Percent does not
    // offer it.
    EXPECT_FALSE(UnknownPtr<IFormatterRange>(first.get()));
}

namespace
{

// Two formatter classes registered under one name, in this order.
class FirstOfTwins final : public Formatter
{
public:
    using Formatter::Formatter;
    // The flags serve as a tag that tells which of the two classes was made.
    int32 getFlags() override { return 1; }
};
class SecondOfTwins final : public Formatter
{
public:
    using Formatter::Formatter;
    int32 getFlags() override { return 2; }
};
// Namespace-scope objects in one source file are initialised from top to bottom, so swapping these
// two lines would make SecondOfTwins the expected winner.
const FormatterRegistrarOf<FirstOfTwins> firstTwin("Test.Twins");
const FormatterRegistrarOf<SecondOfTwins> secondTwin("Test.Twins");

} // namespace

TEST(FormatterRegistry, OfTwoRegistrarsOfOneNameTheFirstRegisteredMakesTheFormatter)
{
    auto made = create("Test.Twins");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getFlags(), 1);
    EXPECT_STREQ(made->getFactoryName(), "Test.Twins");
}

// A name such as "float/off" reaches a portable formatter through an adapter. The adapter hands on
// the range, because "off" stands for the minimum and not for a fixed number.
TEST(FormatterRegistry, PortableNamesGiveAdaptersThatKnowTheRange)
{
    auto adapter = create("float/off");
    ASSERT_TRUE(adapter);
    EXPECT_STREQ(adapter->getFactoryName(), "float/off");
    EXPECT_EQ(adapter->getFlags(), 0);
    // Until a range is set it is 0 to 1.
    EXPECT_EQ(printed(*adapter, Variant(0.0)), "off");
    EXPECT_EQ(printed(*adapter, Variant(0.5)), "0.50");

    UnknownPtr<IFormatterRange> range(adapter.get());
    ASSERT_TRUE(range);
    // The limits may differ in type, here an integer and a float. With 20 as the minimum, 20
    // prints "off" and 1000 prints as a number.
    range->setRange(Variant(int64(20)), Variant(20000.0));
    EXPECT_EQ(printed(*adapter, Variant(int64(20))), "off");
    EXPECT_EQ(printed(*adapter, Variant(1000.0)), "1000.00");
    // A value that is no number counts as 0, here below the minimum.
    EXPECT_EQ(printed(*adapter, Variant(String("abc"))), "off");

    // Starts as an integer, so the success shows a change of type to float, and the failure
    // further down can show that 77 survived.
    Variant value(int64(77));
    EXPECT_TRUE(adapter->scanString(value, String("1.5")));
    EXPECT_EQ(value.getType(), VariantData::kFloat);
    EXPECT_FLOAT_EQ(value.asFloat(), 1.5f);
    value = Variant(int64(77));
    EXPECT_FALSE(adapter->scanString(value, String("abc")));
    EXPECT_EQ(value, Variant(int64(77)));

    // The temporary lives until the end of this statement while adapter is still held, so equal
    // addresses could only mean a shared object.
    EXPECT_NE(create("float/off").get(), adapter.get());
}

TEST(FormatterRegistry, AdapterReportsWhatThePortableFormatterAnswered)
{
    // Has to come before create, which finds the name only once it is registered.
    refusingFormatter();
    auto adapter = create("test.refuses");
    ASSERT_TRUE(adapter);
    // The refusal is passed on as false, yet the text is emptied and does not stay "untouched".
    EXPECT_EQ(printed(*adapter, Variant(1.0), false), "");
}

TEST(SystemFormatters, Percent)
{
    auto percent = create("System.Percent");
    EXPECT_EQ(percent->getFlags(), IFormatter::kNormalized);
    EXPECT_EQ(printed(*percent, Variant(0.5)), "50%");
    // -0.005 is -0.5 percent and rounds away from zero to -1. The next case is far beyond an int32
    // and stops at its maximum, 2147483647.
    EXPECT_EQ(printed(*percent, Variant(-0.005)), "-1%");
    EXPECT_EQ(printed(*percent, Variant(1e30)), "2147483647%");
    Variant value;
    EXPECT_TRUE(percent->scanString(value, String("25")));
    EXPECT_FLOAT_EQ(value.asFloat(), 0.25f);
    value = Variant(int64(3));
    EXPECT_FALSE(percent->scanString(value, String("none")));
    EXPECT_EQ(value, Variant(int64(3)));
}

TEST(SystemFormatters, ByteSize)
{
    auto bytes = create("System.ByteSize");
    EXPECT_EQ(printed(*bytes, Variant(int64(1536))), "1.5 KB");
    EXPECT_EQ(printed(*bytes, Variant(int64(512))), "512 Bytes");
    struct Case
    {
        const char* text;
        double value;
    };
    // Units count in powers of 1024 in either case: "1.5 mb" is 1.5 * 1048576 = 1572864. In "2 KB
    // 3 MB" reading ends with the first size, 2048, and a bare number is bytes.
    for (const Case& c : {Case{"1.5 mb", 1.5 * 1048576}, Case{"2 KB 3 MB", 2048}, Case{"512", 512},
                          Case{"1.00 GB", 1073741824}, Case{"1.5 KB", 1536}})
    {
        Variant value;
        EXPECT_TRUE(bytes->scanString(value, String(c.text))) << c.text;
        EXPECT_EQ(value.getType(), VariantData::kFloat);
        EXPECT_DOUBLE_EQ(value.asDouble(), c.value) << c.text;
    }
    Variant value(int64(9));
    // A unit without a number fails and leaves the 9 in place.
    EXPECT_FALSE(bytes->scanString(value, String("KB")));
    EXPECT_EQ(value, Variant(int64(9)));
}

TEST(SystemFormatters, PlusOne)
{
    auto plusOne = create("System.PlusOne");
    EXPECT_EQ(printed(*plusOne, Variant(int64(0))), "1");
    // The fraction is cut before one is added: 6.9 becomes 6 and prints 7, where rounding first
    // would give 8.
    EXPECT_EQ(printed(*plusOne, Variant(6.9)), "7");
    Variant value;
    EXPECT_TRUE(plusOne->scanString(value, String("1")));
    EXPECT_EQ(value.getType(), VariantData::kInt);
    EXPECT_EQ(value.asInt64(), 0);
    // A text that is no number is not read as -1.
    value = Variant(int64(5));
    EXPECT_FALSE(plusOne->scanString(value, String("first")));
    EXPECT_EQ(value.asInt64(), 5);
}

TEST(SystemFormatters, DurationThroughTheLocaleManager)
{
    auto duration = create("System.Duration");
    // 3723 seconds are 1 * 3600 + 2 * 60 + 3, hence "1:02:03". Reading goes back to seconds:
    // "1:30" is 90, and a lone "45" is 45.
    EXPECT_EQ(printed(*duration, Variant(int64(3723))), "1:02:03");
    EXPECT_EQ(printed(*duration, Variant(90.4)), "1:30");
    Variant value;
    EXPECT_TRUE(duration->scanString(value, String("1:30")));
    EXPECT_DOUBLE_EQ(value.asDouble(), 90);
    EXPECT_TRUE(duration->scanString(value, String("45")));
    EXPECT_DOUBLE_EQ(value.asDouble(), 45);
    value = Variant(int64(1));
    EXPECT_FALSE(duration->scanString(value, String("soon")));
    EXPECT_EQ(value.asInt64(), 1);
}

TEST(SystemFormatters, DateTimeOfABoxedValue)
{
    auto formatter = create("System.DateTime");
    auto boxed = SharedPtr<BoxedDateTime>::adopt(new BoxedDateTime);
    boxed->value.year = 2024;
    boxed->value.month = 3;
    boxed->value.day = 5;
    boxed->value.hour = 14;
    boxed->value.minute = 5;
    boxed->value.second = 9;
    Variant value;
    // The cast picks the interface base explicitly. The box is declared before the Variant and
    // therefore outlives it.
    value.setObject(static_cast<IBoxedDateTime*>(boxed.get()));
    EXPECT_EQ(printed(*formatter, value), "2024-03-05 14:05:09");
    // A value that holds no boxed date still prints successfully, as empty text. Reading is
    // refused even for a well-formed date.
    EXPECT_EQ(printed(*formatter, Variant(int64(5))), "");
    EXPECT_FALSE(formatter->scanString(value, String("2024-03-05")));
}

TEST(SystemFormatters, PlaceholdersShowNothing)
{
    for (const char* name : {"System.TimeAgo", "System.PortableDateTime"})
    {
        auto formatter = create(name);
        // Unlike the refusing adapter above, these return false without touching the text.
        EXPECT_EQ(printed(*formatter, Variant(1.0), false), "untouched") << name;
        Variant value;
        EXPECT_FALSE(formatter->scanString(value, String("1")));
    }
}

// With a decimal comma in force, C calls such as printf would write "1,50", and strtod would stop
// at the point in "1.5". Neither may show in the results.
TEST(SystemFormatters, NumbersIgnoreTheCLocale)
{
    GermanNumericLocale german;
    SKIP_WITHOUT_GERMAN_LOCALE(german);
    EXPECT_EQ(printed(*create("System.ByteSize"), Variant(int64(1536))), "1.5 KB");
    EXPECT_EQ(printed(*create("float"), Variant(1.5)), "1.50");
    Variant value;
    EXPECT_TRUE(create("System.ByteSize")->scanString(value, String("1.5 MB")));
    EXPECT_DOUBLE_EQ(value.asDouble(), 1.5 * 1048576);
}

TEST(DateTimeText, ArchiveTextRoundTripsAndUnreadFieldsBecomeZero)
{
    DateTime time;
    EXPECT_EQ(ascii(time.toString()), "1900/01/01 00:00:00.000");
    time.year = 2024;
    time.month = 3;
    time.day = 5;
    time.hour = 14;
    time.minute = 5;
    time.second = 9;
    time.millisecond = 250;
    EXPECT_EQ(ascii(time.toString()), "2024/03/05 14:05:09.250");
    DateTime read;
    read.fromString(time.toString());
    EXPECT_EQ(read, time);

    // The object still holds the full date read above, so the zero day and milliseconds prove that
    // missing fields are overwritten, not kept.
    read.fromString(String("2024/03"));
    EXPECT_EQ(read.year, 2024);
    EXPECT_EQ(read.month, 3);
    EXPECT_EQ(read.day, 0);
    EXPECT_EQ(read.millisecond, 0);
    read.fromString(String("garbage"));
    // Unreadable text gives all zeros, not the 1900/01/01 of a new DateTime. The extra parentheses
    // keep the macro from splitting its argument at the commas inside the braces.
    EXPECT_EQ(read, (DateTime{{0, 0, 0, 0, 0, 0, 0}}));
}

} // namespace
