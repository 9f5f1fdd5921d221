/*
 * Converts between text and its percent-encoded form by way of bytes in the coder's encoding.
 * Encoding escapes byte by byte; decoding gathers all bytes first and converts them to text in one
 * go, because one character may span several escapes.
 */
#include "framework/core/files/urltextcoder.h"

#include "platform/zyktext/cstring.h"
#include "platform/zyktext/hexdigit.h"

#include <algorithm>
#include <string>

namespace Zyk
{

namespace
{

bool isAsciiAlphanumeric(uint8 c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

String UrlTextCoder::encode(const String& text) const
{
    static const char kHex[] = "0123456789ABCDEF";
    MutableCString bytes(text, encoding);
    std::string out;
    // The loop ends at the first NUL byte, so text behind a NUL is not written.
    for (const char* p = bytes.str(); *p; ++p)
    {
        auto c = uint8(*p);
        bool keep =
            isAsciiAlphanumeric(c) || (mode == kUrlMode && (c == '-' || c == '.' || c == '_' || c == '~'));
        if (keep)
            out += char(c);
        else if (mode != kUrlMode && c == ' ')
            out += '+';
        else
        {
            // One escape per byte: "é" in UTF-8 becomes "%C3%A9".
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return String(out.c_str());
}

String UrlTextCoder::decode(const String& text) const
{
    std::string bytes;
    int32 length = text.length();
    for (int32 i = 0; i < length; ++i)
    {
        uchar16 c = text.charAt(i);
        if (c == '%')
        {
            // An escape needs three characters from i on; "ab%4" ends here and gives "ab".
            if (length - i < 3)
                break;
            // A malformed escape reads its non-digits as 0.
            const int high = std::max(hexDigit(text.charAt(i + 1)), 0);
            const int low = std::max(hexDigit(text.charAt(i + 2)), 0);
            // "%4G" combines 4 and 0 to 0x40, which is "@".
            bytes += char(high << 4 | low);
            i += 2;
        }
        else if (c == '+')
            bytes += ' ';
        else
            bytes += char(c);
    }
    if (encoding == kEncodingUTF8)
        return String::fromUTF8(bytes.c_str(), int32(bytes.size()));
    String result;
    result.appendCString(encoding, bytes.c_str(), int32(bytes.size()));
    return result;
}

} // namespace Zyk
