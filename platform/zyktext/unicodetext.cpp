/*
 * Maps case, splits and joins accented letters, and converts between bytes and UTF-16. Case
 * mapping, whitespace tests and composition work on single UTF-16 units and look up fixed tables,
 * with no state between calls. compose runs decompose first, so both forms of a letter take the
 * same path. decode appends to the caller's string, while encode returns a new one. Malformed
 * UTF-8 and lone surrogates met in UTF-8 conversion become U+FFFD instead of failing the call.
 */
#include "platform/zyktext/unicodetext.h"

#include "platform/zyktext/istring.h"
#include "platform/zyktext/textstorage.h"
#include "platform/zyktext/texttables.h"
#include "platform/zyktext/utf8.h"

#include <algorithm>
#include <iterator>

namespace Zyk::Unicode
{

namespace
{

constexpr uchar16 kReplacement = 0xFFFD;

// The binary search needs the table sorted by from. A unit without a row is returned unchanged.
uchar16 mapCase(uchar16 c, const TextTables::CasePair* begin, const TextTables::CasePair* end)
{
    auto it =
        std::lower_bound(begin, end, c, [](const TextTables::CasePair& p, uchar16 v) { return p.from < v; });
    return (it != end && it->from == c) ? uchar16(it->to) : c;
}

// Needs kCompositions sorted by composite; returns null for a unit that does not split.
const TextTables::Composition* findDecomposition(uchar16 c)
{
    auto begin = std::begin(TextTables::kCompositions);
    auto end = std::end(TextTables::kCompositions);
    auto it = std::lower_bound(begin, end, c,
                               [](const TextTables::Composition& p, uchar16 v) { return p.composite < v; });
    return (it != end && it->composite == c) ? it : nullptr;
}

// Searches row by row, because the table's order by composite does not help to find a base and
// mark. 0 means that the two do not combine.
uchar16 findComposition(uchar16 base, uchar16 mark)
{
    for (const auto& row : TextTables::kCompositions)
        if (row.base == base && row.mark == mark)
            return row.composite;
    return 0;
}

bool isCombiningMark(uchar16 c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

void appendDecomposed(uchar16 c, std::u16string& out)
{
    if (const auto* row = findDecomposition(c))
    {
        // The base may itself be composite, so it is split first and its marks come out before
        // this one. With rows for U+1EBF and U+00EA, U+1EBF gives e, U+0302, U+0301. The table
        // must not lead a base back to itself, or this would not end.
        appendDecomposed(row->base, out);
        out.push_back(row->mark);
    }
    else
        out.push_back(c);
}

// Decodes one UTF-8 sequence at text[i]; malformed, overlong, surrogate and out-of-range
// sequences give U+FFFD and consume one byte, so decoding always makes progress.
char32_t decodeUTF8(const unsigned char* text, std::size_t bytes, std::size_t& i)
{
    unsigned char lead = text[i];
    int trail = 0;
    char32_t cp = 0;
    // The smallest code point that needs this many bytes; a lower result marks an overlong form.
    char32_t minimum = 0;
    if (lead < 0x80)
    {
        ++i;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0)
        trail = 1, cp = lead & 0x1F, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        trail = 2, cp = lead & 0x0F, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        trail = 3, cp = lead & 0x07, minimum = 0x10000;
    else
    {
        ++i;
        return kReplacement;
    }
    // The last trail byte would lie beyond the input, so it must not be read.
    if (i + std::size_t(trail) >= bytes)
    {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= trail; ++k)
    {
        unsigned char b = text[i + k];
        if ((b & 0xC0) != 0x80)
        {
            // Only the lead byte is used up, and the rest is looked at again: E2 82 41 gives
            // U+FFFD, U+FFFD and "A".
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    {
        ++i;
        return kReplacement;
    }
    i += std::size_t(trail) + 1;
    return cp;
}

} // namespace

// Gives exactly one unit for one unit. Searching and replacing without regard to case depend on
// this to keep their offsets valid.
uchar16 toLower(uchar16 c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? uchar16(c + 32) : c;
    return mapCase(c, std::begin(TextTables::kToLower), std::end(TextTables::kToLower));
}

uchar16 toUpper(uchar16 c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? uchar16(c - 32) : c;
    return mapCase(c, std::begin(TextTables::kToUpper), std::end(TextTables::kToUpper));
}

// Also takes in the no-break spaces and U+FEFF, so trimming removes a byte order mark left at the
// start of a text.
bool isWhitespace(uchar16 c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

std::u16string decompose(std::u16string_view text)
{
    std::u16string out;
    // Only a first guess, as splitting letters can make the text longer.
    out.reserve(text.size());
    for (uchar16 c : text)
        appendDecomposed(c, out);
    return out;
}

std::u16string compose(std::u16string_view text)
{
    // Splitting first gives composed and loose input the same result.
    std::u16string decomposed = decompose(text);
    std::u16string out;
    out.reserve(decomposed.size());
    for (uchar16 c : decomposed)
    {
        // A mark at the very start has no base to join and is kept as it is.
        if (!out.empty() && isCombiningMark(c))
            if (uchar16 composite = findComposition(out.back(), c))
            {
                // Replaces the base in place, so a following mark can join the new letter: e with
                // U+0302 becomes U+00EA, which can then take U+0301.
                out.back() = composite;
                continue;
            }
        out.push_back(c);
    }
    return out;
}

// Appends to out and keeps what it already holds. An unknown encoding returns false and leaves out
// unchanged.
template <class Chars>
bool decode(uint32 encoding, const char* text, std::size_t bytes, Chars& out)
{
    const auto* u = reinterpret_cast<const unsigned char*>(text);
    if (encoding == kEncodingUTF8)
    {
        // No sequence gives more UTF-16 units than it has bytes: room for the whole text at
        // once (a text object's one buffer, at its size for ASCII), cut to what was written.
        const std::size_t start = out.size();
        out.resize(start + bytes);
        // Taken after the resize, which may move the buffer; nothing in the loop resizes it again.
        char16_t* const first = out.data();
        char16_t* at = first + start;
        for (std::size_t i = 0; i < bytes;)
        {
            if (u[i] < 0x80)
            {
                *at++ = char16_t(u[i++]);
                continue;
            }
            char32_t cp = decodeUTF8(u, bytes, i);
            if (cp < 0x10000)
                *at++ = char16_t(cp);
            else
            {
                cp -= 0x10000;
                *at++ = char16_t(0xD800 + (cp >> 10));
                *at++ = char16_t(0xDC00 + (cp & 0x3FF));
            }
        }
        // Cuts the unused rest: the three bytes of U+20AC reserve three units but fill one.
        out.resize(std::size_t(at - first));
        return true;
    }
    if (encoding == kEncodingUTF16BE || encoding == kEncodingUTF16LE)
    {
        bool big = encoding == kEncodingUTF16BE;
        // The bound drops an odd last byte, which cannot form a unit.
        for (std::size_t i = 0; i + 1 < bytes; i += 2)
            out.push_back(big ? char16_t((u[i] << 8) | u[i + 1]) : char16_t((u[i + 1] << 8) | u[i]));
        return true;
    }
    if (encoding == kEncodingASCII || encoding == kEncodingShiftJIS)
    {
        // Bytes above 127 are taken as Latin-1 so that no byte is lost.
        for (std::size_t i = 0; i < bytes; ++i)
            out.push_back(char16_t(u[i]));
        return true;
    }
    return false;
}

// The template body is visible only here, so a further string type needs its own line or it will
// not link.
template bool decode(uint32, const char*, std::size_t, std::u16string&);
template bool decode(uint32, const char*, std::size_t, TextChars&);

// Writes no byte order mark and has no failure result; what an encoding cannot hold is replaced.
std::string encode(uint32 encoding, std::u16string_view text)
{
    std::string out;
    if (encoding == kEncodingUTF8)
    {
        // Exact for ASCII; other text makes the string grow.
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            char32_t c = text[i];
            // Joins a surrogate pair into one code point, and ++i steps over its second half. A
            // half without its partner falls to the next branch.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
            else if (c >= 0xD800 && c <= 0xDFFF)
                c = kReplacement;
            appendUtf8(out, c);
        }
    }
    else if (encoding == kEncodingUTF16BE || encoding == kEncodingUTF16LE)
    {
        bool big = encoding == kEncodingUTF16BE;
        out.reserve(text.size() * 2);
        // Units are split into bytes unchecked, so a lone surrogate passes through unchanged.
        for (char16_t c : text)
        {
            char hi = char(c >> 8), lo = char(c & 0xFF);
            out.push_back(big ? hi : lo);
            out.push_back(big ? lo : hi);
        }
    }
    else
    {
        out.reserve(text.size());
        // Works per unit, so a character stored as a surrogate pair gives two question marks.
        for (char16_t c : text)
            out.push_back(c < 0x80 ? char(c) : '?');
    }
    return out;
}

} // namespace Zyk::Unicode
