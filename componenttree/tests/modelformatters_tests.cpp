/*
 * Looks up value formatters by name and checks both directions, value to text and text to value,
 * against tables of rows. The helpers print and scan fill the Data record a formatter works on and
 * turn a failure into a result that a row can be compared with. Each table is walked in one loop,
 * and a failing row is named in the message.
 */
#include "framework/core/portable/formatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

// bufferSize is only what the formatter is told. The array behind it has 64 bytes, so pass 64 or
// less.
std::string print(const char* name, float value, int bufferSize = 64)
{
    const Core::Formatter* formatter = Core::Formatter::findFormatter(name);
    if (!formatter)
        return "(no formatter)";
    char buffer[64] = {};
    Core::Formatter::Data data;
    data.text = buffer;
    data.textSize = bufferSize;
    data.value = value;
    formatter->print(data);
    return buffer;
}

// The value read, or NaN when the text is refused (the value is then left as it was).
float scan(const char* name, const char* text)
{
    const Core::Formatter* formatter = Core::Formatter::findFormatter(name);
    Core::Formatter::Data data;
    data.text = const_cast<char*>(text);
    // -99 marks the value as untouched. A refusal that leaves it gives NaN, while a refusal that
    // wrote to it gives -1000, which no row expects.
    data.value = -99.f;
    if (!formatter || !formatter->scan(data))
        return data.value == -99.f ? std::nanf("") : -1000.f;
    return data.value;
}

} // namespace

TEST(ModelFormatters, PrintTheirTexts)
{
    // The rows fix the edge cases: fractions are cut, not rounded (0.56 gives 0.5, 98.6 gives 98),
    // NaN counts as Yes, and 1e30 stops at the largest 32-bit integer.
    struct Row
    {
        const char* name;
        float value;
        const char* text;
    } rows[] = {
        {"yesno", 0.f, "No"},
        {"yesno", 0.3f, "Yes"},
        {"yesno", -1.f, "Yes"},
        {"yesno", std::nanf(""), "Yes"},
        {"onoff", 1.f, "On"},
        {"onoff", 0.f, "Off"},
        {"lowhigh", 1.f, "High"},
        {"lowhigh", 0.f, "Low"},
        {"fahrenheit", 98.6f, "98 F"},
        {"fahrenheit", 72.5f, "72 F"},
        {"celsius", -3.2f, "-3 C"},
        {"ms", 0.f, "0.0 ms"},
        {"ms", 0.56f, "0.5 ms"},
        {"ms", 0.99f, "0.9 ms"},
        {"ms", 1.f, "1.0 ms"},
        {"ms", 12.34f, "12.3 ms"},
        {"ms", -2.5f, "-2.5 ms"},
        {"ch_name", 0.f, "off"},
        {"ch_name", 5.f, "Ch 5"},
        {"ch_name", 12.7f, "Ch 12"},
        {"ch_name", 1e30f, "Ch 2147483647"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(print(row.name, row.value), row.text) << row.name << " " << row.value;
}

TEST(ModelFormatters, TextsAreCutToTheCallersBuffer)
{
    // The size includes the terminating zero: 3 bytes hold "Hi", and 1 byte holds only the empty
    // text.
    EXPECT_EQ(print("lowhigh", 1.f, 3), "Hi");
    EXPECT_EQ(print("ms", 12.34f, 5), "12.3");
    EXPECT_EQ(print("ch_name", 0.f, 1), "");
}

TEST(ModelFormatters, ReadWhatTheyCan)
{
    struct Row
    {
        const char* name;
        const char* text;
        float value; // NaN: refused
    } rows[] = {
        {"yesno", "YES", 1.f},        {"yesno", "yes", 1.f},       {"yesno", "1", 1.f},
        {"yesno", "no", 0.f},         {"yesno", "0", 0.f},         {"yesno", "true", std::nanf("")},
        {"yesno", "", std::nanf("")}, {"lowhigh", "HIGH", 1.f},    {"onoff", "off", 0.f},
        {"fahrenheit", "98.6", 98.f}, {"celsius", "-3 C", -3.f},   {"celsius", "warm", std::nanf("")},
        {"ms", "12 ms", 12.f},        {"ms", "ms", std::nanf("")}, {"ch_name", "Ch 5", std::nanf("")},
    };
    for (const Row& row : rows)
    {
        float value = scan(row.name, row.text);
        // NaN never equals itself, so refused rows need their own check.
        if (std::isnan(row.value))
            EXPECT_TRUE(std::isnan(value)) << row.name << " '" << row.text << "' gave " << value;
        else
            EXPECT_EQ(value, row.value) << row.name << " '" << row.text << "'";
    }
}
