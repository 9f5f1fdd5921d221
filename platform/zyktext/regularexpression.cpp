// Regular expressions on std::regex (ECMAScript). Texts are UTF-16 inside the library and
// wide (UTF-32) for the matcher, so "." takes a whole character and case folding sees more
// than ASCII.
#include "platform/base/refcounted.h"
#include "platform/zyktext/iregularexpression.h"

#include <optional>
#include <regex>
#include <string>

namespace Zyk
{

namespace
{

std::wstring toWide(const IString& text)
{
    std::wstring wide;
    const uchar16* units = text.getText();
    const int32 length = text.getLength();
    wide.reserve(size_t(length));
    for (int32 i = 0; i < length; ++i)
    {
        char32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            ++i;
        }
        wide.push_back(wchar_t(c));
    }
    return wide;
}

class RegularExpression final : public RefCounted<IRegularExpression>
{
public:
    tresult construct(const IString& expression, int32 options) override
    {
        compiled.reset();
        if (expression.getLength() > kMaxExpressionUnits)
            return kResultFailed;
        auto flags = std::regex_constants::ECMAScript;
        if (options & kCaseInsensitive)
            flags |= std::regex_constants::icase;
        // std::regex reports a malformed expression by throwing; nothing crosses this boundary.
        try
        {
            compiled.emplace(toWide(expression), flags);
        }
        catch (const std::exception&)
        {
            compiled.reset();
            return kResultFailed;
        }
        return kResultOk;
    }

    bool isFullMatch(const IString& text) const override
    {
        if (!compiled || text.getLength() > kMaxMatchTextUnits)
            return false;
        try
        {
            return std::regex_match(toWide(text), *compiled);
        }
        catch (const std::exception&)
        {
            return false;
        }
    }

private:
    std::optional<std::wregex> compiled;
};

} // namespace

IRegularExpression* CreateRegularExpression()
{
    return new RegularExpression;
}

} // namespace Zyk
