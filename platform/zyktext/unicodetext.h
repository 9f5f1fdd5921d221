// Character rules of the text library: simple case mapping, white space, canonical composition
// and the conversions between UTF-16 and the 8-bit encodings. Internal to the library.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <string_view>

namespace Zyk::Unicode
{

uchar16 toLower(uchar16 c);
uchar16 toUpper(uchar16 c);
bool isWhitespace(uchar16 c);

// Canonical decomposition and composition of letters with combining marks.
std::u16string decompose(std::u16string_view text);
std::u16string compose(std::u16string_view text);

// Appends 8-bit text in an encoding; false for an unknown encoding. For std::u16string and the
// text objects' TextChars.
template <class Chars>
bool decode(uint32 encoding, const char* text, std::size_t bytes, Chars& out);
// The 8-bit form of text; characters the encoding cannot carry become '?', lone surrogates
// become U+FFFD in UTF-8.
std::string encode(uint32 encoding, std::u16string_view text);

} // namespace Zyk::Unicode
