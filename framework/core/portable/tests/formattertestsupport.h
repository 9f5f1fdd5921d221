// Helpers shared by the formatter tests: print a value, scan a text, find a registered
// formatter (failing the test when the name is unknown).
#pragma once

#include "framework/core/portable/formatter.h"

#include <gtest/gtest.h>

#include <string>

namespace FormatterTest
{

using Core::Formatter;

// Prints into a buffer of `size` bytes (at most 64) that starts as "untouched".
inline std::string printed(const Formatter& formatter, float value, const float* range = nullptr,
                           int size = 64)
{
    char buffer[64] = "untouched";
    Formatter::Data data;
    data.text = buffer;
    data.textSize = size;
    data.value = value;
    data.range = range;
    EXPECT_TRUE(formatter.print(data));
    return buffer;
}

struct ScanResult
{
    bool ok;
    float value;
};

// Scans a copy of the text (null stays null), starting from the given value.
inline ScanResult scanned(const Formatter& formatter, const char* text, float initial = -123.f)
{
    std::string copy = text ? text : "";
    Formatter::Data data;
    data.text = text ? copy.data() : nullptr;
    data.textSize = -1;
    data.value = initial;
    const bool ok = formatter.scan(data);
    return {ok, data.value};
}

inline Formatter& find(const char* name)
{
    Formatter* formatter = Formatter::findFormatter(name);
    EXPECT_TRUE(formatter) << name;
    static Core::FloatFormatter missing("missing");
    return formatter ? *formatter : missing;
}

} // namespace FormatterTest
