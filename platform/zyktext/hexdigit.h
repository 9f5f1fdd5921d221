// The value of one hexadecimal digit, for the readers of hexadecimal texts (colours, UIDs,
// percent-escapes, vendor keys). Header-only, so any layer uses it without a call into the
// library.
#pragma once

namespace Zyk
{

// 0 to 15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for anything else. Takes 8-bit and UTF-16
// characters alike (a negative char is no digit).
constexpr int hexDigit(char32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a') + 10;
    if (c >= 'A' && c <= 'F')
        return int(c - 'A') + 10;
    return -1;
}

} // namespace Zyk
