/*
 * Formats levels as text that does not depend on the locale, and expands numbered placeholders in
 * one pass from left to right, so inserted numbers are not scanned again.
 */
#include "dspkit/views/leveltexts.h"

#include "framework/core/text/localstring.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

#include <charconv>

namespace DSPKit
{

using namespace Zyk;

std::string fixed(double value, int32 decimals)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    // to_chars writes no terminating zero, so the length comes from result.ptr.
    return std::string(buffer, result.ptr);
}

void appendLevel(std::string& text, double level)
{
    text += fixed(level, 1);
    text += " dB";
}

std::string expandLevels(const LocalString& format, const double* values, int32 count)
{
    const std::string pattern = MutableCString(format.getText(), kEncodingUTF8).str();
    std::string out;
    for (size_t i = 0; i < pattern.size();)
    {
        int32 number = 0;
        int32 decimals = 1;
        size_t k = i + 2;
        if (pattern.compare(i, 2, "%(") == 0)
        {
            // The bound ends a long run of digits at 9999 at most, before number could overflow.
            while (k < pattern.size() && pattern[k] >= '0' && pattern[k] <= '9' && number < 1000)
                number = number * 10 + (pattern[k++] - '0');
            if (k < pattern.size() && pattern[k] == ':' && k + 1 < pattern.size() && pattern[k + 1] >= '0' &&
                pattern[k + 1] <= '9')
            {
                decimals = pattern[k + 1] - '0';
                k += 2;
            }
        }
        // With values {-12.5, -3} and count 2, "%(2:2)" becomes "-3.00". An index of 0 or above
        // count, or a missing bracket, leaves the placeholder in the text as written.
        if (number >= 1 && number <= count && k < pattern.size() && pattern[k] == ')')
        {
            out += fixed(values[number - 1], decimals);
            i = k + 1;
        }
        else
            out += pattern[i++];
    }
    return out;
}

} // namespace DSPKit
