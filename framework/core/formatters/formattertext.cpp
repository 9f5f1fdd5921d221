/*
 * Prints numbers into a String and reads them back for the formatter objects, independent of the
 * process's locale. Reading runs from a String through toAscii to plain characters and from there
 * into the portable number scanner, so the String overloads only convert and then call their char
 * versions.
 */
#include "framework/core/formatters/formattertext.h"

#include "framework/core/formatters/formatter.h"
#include "framework/core/portable/numbertext.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <limits>
#include <vector>

namespace Zyk::FormatterText
{

namespace
{

constexpr int kFormatBufferSize = 4096;

} // namespace

String format(const char* pattern, ...)
{
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, pattern);
    Core::NumberText::printv(buffer, kFormatBufferSize, pattern, args);
    va_end(args);
    return String(buffer);
}

std::string toAscii(const String& text)
{
    // One zero more than the text has characters keeps the buffer terminated; the returned string
    // ends at the first zero.
    std::vector<char> buffer(std::size_t(text.length()) + 1, 0);
    text.toASCII(buffer.data(), int32(buffer.size()));
    return buffer.data();
}

bool readDouble(const char* text, double& value)
{
    return Core::NumberText::scanDouble(text, value);
}

bool readDouble(const String& text, double& value)
{
    return readDouble(toAscii(text).c_str(), value);
}

bool readInt64(const char* text, int64& value)
{
    // Scanning into a local leaves the caller's value as it was when there is no number.
    int64_t number = 0;
    if (!Core::NumberText::scanInt64(text, number))
        return false;
    value = number;
    return true;
}

bool readInt64(const String& text, int64& value)
{
    return readInt64(toAscii(text).c_str(), value);
}

float signOf(float value)
{
    // Zero and NaN fail both comparisons and give 0.
    return value > 0 ? 1.f : (value < 0 ? -1.f : 0.f);
}

double signOf(double value)
{
    return value > 0 ? 1.0 : (value < 0 ? -1.0 : 0.0);
}

bool readHexValue(Variant& value, const String& text)
{
    int64 number = 0;
    // Only a leading "#" selects hexadecimal: "#10" gives 16, "10" gives 10.
    const bool read =
        text.index(String("#")) == 0 ? text.subString(1).getHexValue(number) : text.getIntValue(number);
    if (!read)
        return false;
    value = Variant(number);
    return true;
}

// The text as trimmed lower-case ASCII.
std::string lowerAscii(const String& text)
{
    std::string ascii = toAscii(text);
    std::size_t first = ascii.find_first_not_of(" \t\r\n");
    std::size_t last = ascii.find_last_not_of(" \t\r\n");
    // Blank text has no first character to keep and becomes an empty string.
    ascii = first == std::string::npos ? std::string() : ascii.substr(first, last - first + 1);
    for (char& c : ascii)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ascii;
}

} // namespace Zyk::FormatterText
