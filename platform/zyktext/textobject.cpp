/*
 * Keeps one text as UTF-16 units in a single buffer and does the editing, searching, tokenizing,
 * encoding and number formatting on it. Indexes and text lengths count UTF-16 units, so a
 * character above U+FFFF takes two. Other strings arrive as IString and are opened through
 * charsOf, which gives direct access to their buffer. Case, whitespace, normalization and byte
 * encodings are left to the Unicode functions, and number conversion to NumberText. scanFormat and
 * appendFormat both find placeholders with placeholderAt, so they accept the same syntax.
 */
#include "platform/zyktext/textobject.h"

#include "platform/base/variantdata.h"
#include "platform/zyktext/numbertext.h"
#include "platform/zyktext/unicodetext.h"
#include "platform/zyktext/zyktext.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace Zyk
{

namespace
{

// Maps unit by unit, so the result is as long as s and an offset found in it is valid in s too.
TextChars folded(std::u16string_view s)
{
    TextChars out(s);
    for (auto& c : out)
        c = Unicode::toLower(c);
    return out;
}

// A negative count means that chars ends at a zero unit. Null gives an empty view whatever the
// count.
std::u16string_view viewOf(const uchar16* chars, int32 count)
{
    if (!chars || count == 0)
        return {};
    if (count < 0)
        return std::u16string_view(chars);
    return std::u16string_view(chars, std::size_t(count));
}

std::optional<std::size_t> findIn(std::u16string_view hay, std::u16string_view needle, bool ignoreCase,
                                  bool reverse)
{
    // Declared outside the if because hay and needle become views of them and are still read by
    // the search below.
    TextChars h, n;
    if (ignoreCase)
    {
        h = folded(hay), n = folded(needle);
        hay = h, needle = n;
    }
    // An empty needle is found at 0, or at hay.size() in reverse.
    std::size_t at = reverse ? hay.rfind(needle) : hay.find(needle);
    if (at == std::u16string_view::npos)
        return std::nullopt;
    return at;
}

// A placeholder "%(n)" at text[i]: its number and length, or 0 when there is none.
int32 placeholderAt(std::u16string_view text, std::size_t i, std::size_t& length)
{
    // The shortest placeholder, "%(1)", takes four units, so text[i + 3] must exist.
    if (i + 3 >= text.size() || text[i] != '%' || text[i + 1] != '(')
        return 0;
    int32 number = 0;
    std::size_t k = i + 2;
    // The bound on number ends the loop after at most six significant digits, so int32 cannot
    // overflow. A longer number then fails the test for ')' below.
    while (k < text.size() && text[k] >= '0' && text[k] <= '9' && number < 100000)
        number = number * 10 + (text[k++] - '0');
    // Numbers start at 1, which leaves 0 free to mean "none". length is written only on success.
    if (k == i + 2 || k >= text.size() || text[k] != ')' || number == 0)
        return 0;
    length = k + 1 - i;
    return number;
}

// Widens each char to one unit with no decoding, so the input must be plain ASCII.
void appendAscii(TextChars& out, const std::string& ascii)
{
    out.append(ascii.begin(), ascii.end());
}

// Walks over its own copies of the text and the delimiters, so later changes to the source strings
// do not disturb a running tokenizer. Each unit of delimiters is a separator by itself.
class Tokenizer final : public RefCounted<IStringTokenizer>
{
public:
    Tokenizer(TextChars text, TextChars delimiters, int32 flags)
        : text(std::move(text)), delimiters(std::move(delimiters)), keepEmpty(flags & kKeepEmptyTokens)
    {
        // Moves to the first real token at once, so that done() is right before the first
        // nextToken call.
        skipEmpty();
    }

    // The end is one past text.size(), since position == text.size() can still stand for an empty
    // last token: "a," with kKeepEmptyTokens gives "a" and then "".
    bool done() const override { return position > text.size(); }

    IString* nextToken(uchar16& delimiter) override
    {
        delimiter = 0;
        if (done())
            return nullptr;
        std::size_t end = text.find_first_of(delimiters, position);
        if (end == TextChars::npos)
            end = text.size();
        auto* token = new TextObject(text.substr(position, end - position));
        // Tells the caller which delimiter ended the token; 0 means that the text ended.
        delimiter = end < text.size() ? text[end] : 0;
        position = end + 1;
        skipEmpty();
        return token;
    }

private:
    TextChars text;
    TextChars delimiters;
    bool keepEmpty;
    std::size_t position = 0;

    // Without kKeepEmptyTokens, runs of delimiters and a delimiter at either end give no token.
    void skipEmpty()
    {
        if (keepEmpty)
            return;
        while (position < text.size() && delimiters.find(text[position]) != TextChars::npos)
            ++position;
        // Nothing but delimiters was left, so this sets the state that done() tests for.
        if (position >= text.size())
            position = text.size() + 1;
    }
};

} // namespace

TextObject::TextObject(TextChars initial) : TextStorage(std::move(initial)) {}

TextObject::TextObject(std::u16string_view initial) : TextStorage(TextChars(initial)) {}

TextObject* TextObject::makeImmortal(std::u16string_view text)
{
    auto* object = new TextObject(text);
    // The object has not left this function yet, so the store needs no ordering.
    object->retainCount.store(kImmortalCount, std::memory_order_relaxed);
    return object;
}

// The downcast is unchecked and relies on the rule below; a second class implementing IString
// would break every caller.
const TextChars& TextObject::charsOf(const IString& string)
{
    // Every IString in the process is made by this library.
    return static_cast<const TextObject&>(string).text;
}

int32 TextObject::getLength() const
{
    return int32(text.size());
}

bool TextObject::isEmpty() const
{
    return text.empty();
}

const uchar16* TextObject::getText() const
{
    return text.c_str();
}

uchar16 TextObject::getCharAt(int32 index) const
{
    return (index >= 0 && std::size_t(index) < text.size()) ? text[std::size_t(index)] : uchar16(0);
}

// size counts the terminator. A text that does not fit is cut but still terminated, and gives
// kResultFalse: "hello" with size 4 leaves "hel".
tresult TextObject::copyTo(uchar16* buffer, int32 size) const
{
    if (!buffer || size <= 0)
        return kResultFalse;
    std::size_t n = std::min(text.size(), std::size_t(size - 1));
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return n == text.size() ? kResultOk : kResultFalse;
}

tresult TextObject::toCString(uint32 encoding, char* buffer, int32 size) const
{
    if (!buffer || size <= 0)
        return kResultFalse;
    std::string bytes = Unicode::encode(encoding, text);
    bool wide = encoding == kEncodingUTF16BE || encoding == kEncodingUTF16LE;
    std::size_t room = std::size_t(size - 1);
    std::size_t n = std::min(bytes.size(), room);
    // Keeps whole two-byte units. With size 6, room is 5 and n becomes 4, which leaves bytes 4 and
    // 5 for the zero unit.
    if (wide)
        n &= ~std::size_t(1);
    else if (encoding == kEncodingUTF8)
        while (n > 0 && n < bytes.size() && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
            --n; // never cut inside a sequence
    std::memcpy(buffer, bytes.data(), n);
    buffer[n] = 0;
    if (wide && n + 1 < std::size_t(size))
        buffer[n + 1] = 0;
    return n == bytes.size() ? kResultOk : kResultFalse;
}

// Orders by UTF-16 unit value, not by language rules. When one text is a prefix of the other, the
// shorter comes first.
int32 TextObject::compare(const IString& other, int32 flags) const
{
    const TextChars& b = charsOf(other);
    if (!(flags & kIgnoreCase))
    {
        int result = text.compare(b);
        return result < 0 ? -1 : (result > 0 ? 1 : 0);
    }
    std::size_t n = std::min(text.size(), b.size());
    // Names are mostly ASCII: equal units and ASCII letters skip the Unicode tables.
    auto lower = [](uchar16 c)
    {
        if (c < 0x80)
            return (c >= u'A' && c <= u'Z') ? uchar16(c + (u'a' - u'A')) : c;
        return Unicode::toLower(c);
    };
    for (std::size_t i = 0; i < n; ++i)
    {
        if (text[i] == b[i])
            continue;
        uchar16 x = lower(text[i]), y = lower(b[i]);
        // The folded units decide the order: "a" comes before "B" here, while the exact comparison
        // above puts "B" (0x42) before "a" (0x61).
        if (x != y)
            return x < y ? -1 : 1;
    }
    return text.size() < b.size() ? -1 : (text.size() > b.size() ? 1 : 0);
}

int32 TextObject::find(const IString& other, int32 flags) const
{
    auto at = findIn(text, charsOf(other), flags & kIgnoreCase, flags & kReverse);
    return at ? int32(*at) : -1;
}

IString* TextObject::subString(int32 index, int32 count) const
{
    // An index equal to the length is valid and gives an empty string; one past that gives null. A
    // count beyond the end is clipped by substr.
    if (index < 0 || std::size_t(index) > text.size())
        return nullptr;
    std::size_t n = count < 0 ? TextChars::npos : std::size_t(count);
    return new TextObject(text.substr(std::size_t(index), n));
}

IStringTokenizer* TextObject::tokenize(const IString& delimiters, int32 flags) const
{
    return new Tokenizer(text, charsOf(delimiters), flags);
}

tresult TextObject::assign(const uchar16* chars, int32 count)
{
    text.assign(viewOf(chars, count));
    return kResultOk;
}

tresult TextObject::append(const IString& other)
{
    text.append(charsOf(other));
    return kResultOk;
}

tresult TextObject::appendChars(const uchar16* chars, int32 count)
{
    text.append(viewOf(chars, count));
    return kResultOk;
}

tresult TextObject::appendCString(uint32 encoding, const char* chars, int32 count)
{
    if (!chars || count == 0)
        return kResultOk;
    std::size_t bytes = count < 0 ? std::strlen(chars) : std::size_t(count);
    // In UTF-16 a single zero byte is part of most Latin letters, so the end is a pair of zero
    // bytes at an even offset. For the bytes 41 00 42 00 00 00 strlen stops at 1, while this loop
    // gives 4.
    if (count < 0 && (encoding == kEncodingUTF16BE || encoding == kEncodingUTF16LE))
    {
        bytes = 0;
        while (chars[bytes] || chars[bytes + 1])
            bytes += 2;
    }
    return Unicode::decode(encoding, chars, bytes, text) ? kResultOk : kResultFalse;
}

tresult TextObject::insert(int32 index, const IString& other)
{
    if (index < 0 || std::size_t(index) > text.size())
        return kResultFalse;
    text.insert(std::size_t(index), charsOf(other));
    return kResultOk;
}

tresult TextObject::remove(int32 index, int32 count)
{
    // Removing at the very end is allowed and changes nothing.
    if (index < 0 || std::size_t(index) > text.size())
        return kResultFalse;
    text.erase(std::size_t(index), count < 0 ? TextChars::npos : std::size_t(count));
    return kResultOk;
}

tresult TextObject::truncate(int32 length)
{
    if (length < 0)
        return kResultFalse;
    // Only ever shortens; a length beyond the end succeeds and leaves the text alone.
    if (std::size_t(length) < text.size())
        text.resize(std::size_t(length));
    return kResultOk;
}

tresult TextObject::trimWhitespace()
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && Unicode::isWhitespace(text[begin]))
        ++begin;
    // Stops at begin, so a text of whitespace alone becomes empty.
    while (end > begin && Unicode::isWhitespace(text[end - 1]))
        --end;
    text = text.substr(begin, end - begin);
    return kResultOk;
}

tresult TextObject::toLowercase()
{
    for (auto& c : text)
        c = Unicode::toLower(c);
    return kResultOk;
}

tresult TextObject::toUppercase()
{
    for (auto& c : text)
        c = Unicode::toUpper(c);
    return kResultOk;
}

tresult TextObject::capitalize()
{
    if (!text.empty())
        text[0] = Unicode::toUpper(text[0]);
    return kResultOk;
}

tresult TextObject::normalize(int32 form)
{
    // Form 1 splits composed letters into base and marks; any other value composes them. The
    // result has another allocator than text, so its units are copied, not moved.
    const std::u16string normal = form == 1 ? Unicode::decompose(text) : Unicode::compose(text);
    text.assign(normal.data(), normal.size());
    return kResultOk;
}

tresult TextObject::replace(const IString& find, const IString& with, int32 flags)
{
    const TextChars& needle = charsOf(find);
    // An empty needle would match at every position without moving from forward, and the loop
    // below would not end.
    if (needle.empty())
        return kResultFalse;
    const TextChars& replacement = charsOf(with);
    bool ignoreCase = flags & kIgnoreCase;
    // Matches are looked up in the folded copies, but the output is taken from text, so the parts
    // between matches keep their case. This works because folding keeps every offset.
    TextChars hay = ignoreCase ? folded(text) : text;
    TextChars key = ignoreCase ? folded(needle) : needle;
    TextChars out;
    std::size_t from = 0;
    // The search goes on behind the match in the old text, so inserted text is not searched again:
    // replacing "a" by "aa" in "aba" gives "aabaa".
    for (std::size_t at; (at = hay.find(key, from)) != TextChars::npos; from = at + key.size())
        out.append(text, from, at - from).append(replacement);
    out.append(text, from, TextChars::npos);
    // text stays untouched until here, because find or with may be this same object.
    text = std::move(out);
    return kResultOk;
}

IString* TextObject::clone() const
{
    return new TextObject(text);
}

tresult TextObject::getFloatValue(double& value) const
{
    return NumberText::parseFloat(text, value) ? kResultOk : kResultFalse;
}

tresult TextObject::getIntValue(int64& value) const
{
    return NumberText::parseInt(text, value) ? kResultOk : kResultFalse;
}

tresult TextObject::getHexValue(int64& value) const
{
    return NumberText::parseHex(text, value) ? kResultOk : kResultFalse;
}

// Matches text against the format and returns how many placeholders got a value, stopping at the
// first mismatch. With "%(1):%(2)", the text "12:30" gives "12" and "30" and returns 2.
int32 TextObject::scanFormat(const IString& format, VariantData* args, int32 count) const
{
    const TextChars& pattern = charsOf(format);
    std::size_t p = 0, t = 0;
    int32 read = 0;
    while (p < pattern.size())
    {
        std::size_t length = 0;
        int32 number = placeholderAt(pattern, p, length);
        if (number == 0)
        {
            if (t >= text.size() || text[t] != pattern[p])
                break;
            ++p, ++t;
            continue;
        }
        p += length;
        // The value runs up to the next literal character of the format (or to the end).
        std::size_t end = text.size();
        std::size_t nextLength = 0;
        if (p < pattern.size() && placeholderAt(pattern, p, nextLength) == 0)
            end = text.find(pattern[p], t);
        // The next literal is missing, or the value would be empty; both end the scan.
        if (end == TextChars::npos || end == t)
            break;
        // A placeholder without a slot in args is still matched and counted, but its value is
        // dropped.
        if (args && number <= count)
        {
            auto* value = new TextObject(text.substr(t, end - t));
            // Unless the variant ends up holding the string itself, the temporary object is
            // released here.
            ParseVariantString(args[number - 1], value);
            if (args[number - 1].getType() == VariantData::kString)
                args[number - 1].type |= VariantData::kShared; // takes over the new object
            else
                value->release();
        }
        ++read;
        t = end;
    }
    return read;
}

tresult TextObject::appendIntValue(int64 value, int32 width)
{
    appendAscii(text, NumberText::formatInt(value, width));
    return kResultOk;
}

tresult TextObject::appendHexValue(int64 value, int32 width)
{
    appendAscii(text, NumberText::formatHex(value, width));
    return kResultOk;
}

tresult TextObject::appendFloatValue(double value, int32 decimals)
{
    appendAscii(text, NumberText::formatFloat(value, decimals));
    return kResultOk;
}

void TextObject::appendVariantText(TextChars& out, const VariantData& value)
{
    // A null string and the types not listed add nothing.
    switch (value.getType())
    {
    case VariantData::kInt:
        appendAscii(out, NumberText::formatInt(value.lValue, -1));
        break;
    case VariantData::kFloat:
        appendAscii(out, NumberText::formatFloat(value.fValue, -1));
        break;
    case VariantData::kString:
        if (value.string)
            out.append(charsOf(*value.string));
        break;
    case VariantData::kObject:
        out.append(u"[OBJECT]");
        break;
    default:
        break;
    }
}

tresult TextObject::appendFormat(const IString& format, const VariantData* args, int32 count)
{
    // The format may be this very object: expand from a copy.
    const TextChars pattern = charsOf(format);
    TextChars out;
    for (std::size_t i = 0; i < pattern.size();)
    {
        std::size_t length = 0;
        int32 number = placeholderAt(pattern, i, length);
        // A placeholder without an argument is copied as it stands: with two arguments, "%(3)"
        // stays in the output.
        if (number > 0 && args && number <= count)
        {
            // Goes straight to out, so a "%(1)" inside an argument is not expanded.
            appendVariantText(out, args[number - 1]);
            i += length;
        }
        else
            out.push_back(pattern[i++]);
    }
    // Appended only now, since an argument may be this object and must show its text from before
    // the call.
    text.append(out);
    return kResultOk;
}

} // namespace Zyk
