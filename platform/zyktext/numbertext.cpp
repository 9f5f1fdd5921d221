/*
 * Reads UTF-16 or byte text as integers and doubles, tells numbers from other text, and prints
 * values as ASCII digits. The three parse functions share one path: toAsciiTrimmed narrows the
 * text, then parseWhole takes it if the conversion uses up every character. The classify functions
 * trim nothing; they try classifyShort first and fall back to the full conversions. Results are
 * written on success alone, so a caller's value survives a failed parse.
 */
#include "platform/zyktext/numbertext.h"

#include "platform/zyktext/unicodetext.h"

#include <algorithm>
#include <charconv>

namespace Zyk::NumberText
{

namespace
{

// Caps on the decimals and the padding width a caller asks for, so that a huge argument cannot
// allocate a text of that size.
constexpr int32 kMaxDecimals = 1000;
constexpr int32 kMaxWidth = 1000;

// The ASCII form of a number text without surrounding white space; false for any character
// beyond ASCII, which no number contains.
bool toAsciiTrimmed(std::u16string_view text, std::string& out)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && Unicode::isWhitespace(text[begin]))
        ++begin;
    while (end > begin && Unicode::isWhitespace(text[end - 1]))
        --end;
    out.clear();
    for (std::size_t i = begin; i < end; ++i)
    {
        // Tested before the narrowing below, which would otherwise turn U+0131 into 0x31, the
        // digit '1'.
        if (text[i] >= 0x80)
            return false;
        out.push_back(char(text[i]));
    }
    // std::from_chars takes no leading '+', so one is dropped here. "+-5" keeps its plus and fails
    // later; without that test it would read as -5.
    if (!out.empty() && out[0] == '+' && out.size() > 1 && out[1] != '-')
        out.erase(0, 1);
    return !out.empty();
}

template <class T, class... Args>
bool parseWhole(const std::string& text, T& value, Args... args)
{
    T parsed{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed, args...);
    // from_chars stops without an error at the first character it cannot use, so "12ab" is caught
    // by the pointer test. Overflow is reported in ec.
    if (ec != std::errc() || ptr != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

bool isDecimalNumberText(const std::string& text)
{
    // Keeps out "inf" and "nan", which from_chars would accept as doubles.
    return !text.empty() && text.find_first_not_of("0123456789+-.eE") == std::string::npos &&
           text.find_first_of("0123456789") != std::string::npos;
}

std::string padded(std::string digits, int32 width)
{
    width = std::min(width, kMaxWidth);
    bool negative = !digits.empty() && digits[0] == '-';
    std::size_t length = digits.size();
    // The sign counts towards the width and stays in front: "-5" at width 4 becomes "-005". Longer
    // digits are never cut, and a width of 0 or less adds nothing.
    if (width > 0 && length < std::size_t(width))
        digits.insert(negative ? 1 : 0, std::size_t(width) - length, '0');
    return digits;
}

} // namespace

bool parseInt(std::u16string_view text, int64& value)
{
    std::string ascii;
    return toAsciiTrimmed(text, ascii) && parseWhole(ascii, value, 10);
}

bool parseFloat(std::u16string_view text, double& value)
{
    std::string ascii;
    return toAsciiTrimmed(text, ascii) && isDecimalNumberText(ascii) &&
           parseWhole(ascii, value, std::chars_format::general);
}

bool parseHex(std::u16string_view text, int64& value)
{
    std::string ascii;
    if (!toAsciiTrimmed(text, ascii))
        return false;
    if (ascii.size() > 2 && ascii[0] == '0' && (ascii[1] == 'x' || ascii[1] == 'X'))
        ascii.erase(0, 2);
    uint64 bits = 0;
    // Read as unsigned, so sixteen F's fit and come out as -1 below, while a minus sign is
    // rejected. Leading zeros count towards the sixteen digits.
    if (ascii.size() > 16 || !parseWhole(ascii, bits, 16))
        return false;
    value = int64(bits);
    return true;
}

Kind classify(std::u16string_view text, int64& integer, double& number)
{
    std::string ascii;
    for (char16_t c : text)
    {
        if (c >= 0x80)
            return Kind::kText;
        ascii.push_back(char(c));
    }
    return classify(std::string_view(ascii), integer, number);
}

Kind classifyShort(std::string_view text, int64& integer, double& number)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // A sign, fifteen digits and a point at most: longer text (a float's seventeen digits
    // widened to a double) is not read twice.
    if (text.size() > 17)
        return Kind::kText;
    const char* c = text.data();
    const char* end = c + text.size();
    const bool negative = c < end && *c == '-';
    int64 digits = 0;
    int count = 0, fraction = -1;
    for (c += negative; c < end; ++c)
    {
        if (*c == '.' && fraction < 0)
        {
            fraction = 0;
            continue;
        }
        const unsigned digit = unsigned(uint8(*c)) - unsigned('0');
        // A second point also ends here, since its difference from '0' wraps to a huge unsigned
        // value. Fifteen digits keep the sum far below int64's limit.
        if (digit > 9 || ++count > 15)
            return Kind::kText;
        digits = digits * 10 + int64(digit);
        // Stays at -1 until a point is met, then counts the digits after it.
        fraction += fraction >= 0;
    }
    if (count == 0)
        return Kind::kText;
    if (fraction < 0)
    {
        integer = negative ? -digits : digits; // "-0" is the integer 0
        return Kind::kInteger;
    }
    // "-12.50" arrives as digits 1250 and fraction 2, giving 12.5 and then -12.5. fraction is at
    // most 15, the table's last index.
    const double magnitude = double(digits) / kPowersOfTen[fraction];
    number = negative ? -magnitude : magnitude;
    return Kind::kFloat;
}

Kind classify(std::string_view text, int64& integer, double& number)
{
    // Most values a document holds are short numbers or plain words, told apart in one pass.
    if (const Kind kind = classifyShort(text, integer, number); kind != Kind::kText)
        return kind;
    // A byte loop: the library's set searches call memchr for every byte.
    bool digits = false;
    for (char c : text)
    {
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
            return Kind::kText;
    }
    if (!digits)
        return Kind::kText;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin[0] == '+' && text.size() > 1 && begin[1] != '-')
        ++begin;
    int64 parsedInteger = 0;
    // Integers go first. "9223372036854775808" is one too large for int64, so it fails here and
    // becomes a float below; "1e999" fails both and stays text.
    auto asInteger = std::from_chars(begin, end, parsedInteger, 10);
    if (asInteger.ec == std::errc() && asInteger.ptr == end)
    {
        integer = parsedInteger;
        return Kind::kInteger;
    }
    double parsedNumber = 0;
    auto asNumber = std::from_chars(begin, end, parsedNumber, std::chars_format::general);
    if (asNumber.ec == std::errc() && asNumber.ptr == end)
    {
        number = parsedNumber;
        return Kind::kFloat;
    }
    return Kind::kText;
}

std::string formatInt(int64 value, int32 width)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return padded(std::string(buffer, result.ptr), width);
}

std::string formatHex(int64 value, int32 width)
{
    char buffer[32];
    // The unsigned cast prints negative values as two's complement, -1 as sixteen F's, so no sign
    // reaches padded.
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), uint64(value), 16);
    std::string digits(buffer, result.ptr);
    std::transform(digits.begin(), digits.end(), digits.begin(),
                   [](char c) { return char(c >= 'a' ? c - 32 : c); });
    return padded(std::move(digits), width);
}

std::string formatFloat(double value, int32 decimals)
{
    // The largest double has 309 digits before the point, so 400 leaves room for them, the sign
    // and the point. Negative decimals select the shortest text that reads back as the same value.
    std::string buffer(400 + std::size_t(std::clamp(decimals, 0, kMaxDecimals)), '\0');
    char* begin = buffer.data();
    char* end = begin + buffer.size();
    auto result = decimals < 0 ? std::to_chars(begin, end, value)
                               : std::to_chars(begin, end, value, std::chars_format::fixed,
                                               std::min(decimals, kMaxDecimals));
    buffer.resize(std::size_t(result.ptr - begin));
    return buffer;
}

} // namespace Zyk::NumberText
