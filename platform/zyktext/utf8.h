// The UTF-8 form of one code point, for every writer of UTF-8 text. Header-only, so any layer
// uses it without a call into the library.
#pragma once

#include <string>

namespace Zyk
{

// Appends the code point's one to four bytes. The caller decides what a lone surrogate or a
// value past U+10FFFF becomes before it gets here.
inline void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800)
    {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    else
    {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace Zyk
