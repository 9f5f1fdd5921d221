/*
 * Checks number printing, scanning and truncation directly, then repeats the main cases under a
 * German locale to show that the decimal comma has no influence. The scan tests reuse their
 * variables, so a refused text is also seen to keep the value of the last good one.
 */
#include "framework/core/portable/numbertext.h"

#include "framework/core/portable/tests/germannumericlocale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace
{

using namespace Core::NumberText;

TEST(NumberText, PrintsLikeTheCLocale)
{
    char buffer[32];
    // The double nearest to 1.005 lies just below it, hence "1.00".
    EXPECT_EQ(print(buffer, sizeof buffer, "%.2f|%3.0f|%d", 1.005, 5.0, -7), 11);
    EXPECT_STREQ(buffer, "1.00|  5|-7");
    // Only "123" fits into 4 bytes, but the result is the length of the full "123.46".
    EXPECT_EQ(print(buffer, 4, "%.2f", 123.456), 6);
    EXPECT_STREQ(buffer, "123");
}

TEST(NumberText, ScansTheLeadingNumber)
{
    double d = -1;
    float f = -1;
    int64_t i = -1;
    EXPECT_TRUE(scanDouble(" 2.5 kHz", d));
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(scanFloat("+.25", f));
    EXPECT_EQ(f, 0.25f);
    EXPECT_FALSE(scanFloat("1e39", f)); // beyond float
    EXPECT_EQ(f, 0.25f);
    EXPECT_FALSE(scanDouble("inf", d));
    EXPECT_FALSE(scanDouble("k", d));
    EXPECT_FALSE(scanDouble(nullptr, d));
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(scanInt64("9223372036854775807", i));
    EXPECT_EQ(i, std::numeric_limits<int64_t>::max());
    // Integer scanning stops at the point, so nothing is rounded.
    EXPECT_TRUE(scanInt64("-12.9", i));
    EXPECT_EQ(i, -12);
    // A sign without digits is no number.
    EXPECT_FALSE(scanInt64("-", i));
    EXPECT_EQ(i, -12);
}

TEST(NumberText, TruncationIsDefinedEverywhere)
{
    EXPECT_EQ(truncateToInt32(2.9f), 2);
    EXPECT_EQ(truncateToInt32(-2.9f), -2);
    EXPECT_EQ(truncateToInt32(3e9f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(truncateToInt32(-3e9f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(truncateToInt32(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(NumberText, GermanLocaleChangesNothing)
{
    GermanNumericLocale german;
    SKIP_WITHOUT_GERMAN_LOCALE(german);
    char buffer[32];
    print(buffer, sizeof buffer, "%.2f", 1.5);
    EXPECT_STREQ(buffer, "1.50");
    double d = 0;
    EXPECT_TRUE(scanDouble("1.75", d));
    EXPECT_EQ(d, 1.75);
    float f = 0;
    EXPECT_TRUE(scanFloat("1,75", f));
    EXPECT_EQ(f, 1.f); // a comma ends the number, as in the "C" locale
}

} // namespace
