// UrlTextCoder: percent-encoding of texts in URLs. URL mode keeps ASCII letters, digits and
// "-._~" and writes every other byte as "%XX"; form mode keeps letters and digits, writes a
// space as "+" and the rest as "%XX". Decoding is the same for both modes. URLs use URL mode
// and UTF-8.
#pragma once

#include "platform/zyktext/string.h"

namespace Zyk
{

class UrlTextCoder
{
public:
    enum Mode : int32
    {
        kUrlMode = 0,
        kFormMode = 1,
    };

    explicit UrlTextCoder(int32 mode = kUrlMode, uint32 encoding = kEncodingUTF8)
        : mode(mode), encoding(encoding)
    {
    }

    String encode(const String& text) const;
    // "%" with two hex digits (either case) gives that byte, "+" a space; an escape cut short at
    // the end is dropped; a digit that is not hexadecimal counts as 0.
    String decode(const String& text) const;

private:
    int32 mode;
    uint32 encoding;
};

} // namespace Zyk
