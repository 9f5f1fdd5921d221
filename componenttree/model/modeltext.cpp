/*
 * Converts between the framework's UTF-16 and the model's UTF-8 without keeping any state.
 * appendUtf8 encodes towards the model; fromUtf8 goes the other way, with isAscii picking the
 * route that needs no decoding.
 */
#include "componenttree/model/modeltext.h"

#include "platform/zyktext/string.h"

namespace Vantorin::QX
{

using Zyk::int32;
using Zyk::uchar16;

void appendUtf8(std::string& out, const uchar16* text, int32 count)
{
    // Model texts are nearly always ASCII: copy the leading ASCII run in one go.
    int32 ascii = 0;
    while (ascii < count && text[ascii] < 0x80)
        ascii++;
    // Existing contents of out stay; the run is written behind them.
    const size_t start = out.size();
    out.resize(start + size_t(ascii));
    for (int32 i = 0; i < ascii; ++i)
        out[start + size_t(i)] = char(text[i]);
    for (int32 i = ascii; i < count; ++i)
    {
        uint32_t c = text[i];
        if (c < 0x80)
        {
            out += char(c);
            continue;
        }
        // A pair becomes one code point and ++i consumes its low half: D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = U+1F600. A high half at the very end has no partner.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x800)
        {
            out += char(0xC0 | (c >> 6));
        }
        else if (c < 0x10000)
        {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
        }
        else
        {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
        }
        // The last six bits, shared by all multi-byte lengths: U+00E9 gives C3 above and A9 here.
        out += char(0x80 | (c & 0x3F));
    }
}

Zyk::String fromUtf8(const std::string& text)
{
    if (isAscii(text))
        return Zyk::String(text.c_str());
    return Zyk::String::fromUTF8(text.data(), int32(text.size()));
}

bool isAscii(const std::string& text)
{
    // Without the cast, a signed char would be negative from 0x80 up and pass as ASCII.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace Vantorin::QX
