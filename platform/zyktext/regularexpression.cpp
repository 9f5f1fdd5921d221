// Regular expressions on RE2, whose matcher never backtracks: its work grows with the text times
// the expression, never exponentially, so no term a user types can hold a search up. Texts are
// UTF-16 inside the library and UTF-8 for the matcher, which takes "." as a whole character and
// folds case beyond ASCII.
#include "platform/base/refcounted.h"
#include "platform/zyktext/iregularexpression.h"
#include "platform/zyktext/utf8.h"

#include <re2/re2.h>

#include <memory>
#include <string>

namespace Zyk
{

namespace
{

constexpr char32_t kReplacementCharacter = 0xFFFD;

// A lone surrogate, which UTF-8 cannot carry, becomes the replacement character.
std::string toUtf8(const IString& text)
{
    std::string bytes;
    const uchar16* units = text.getText();
    const int32 length = text.getLength();
    bytes.reserve(size_t(length));
    for (int32 i = 0; i < length; ++i)
    {
        char32_t c = units[i];
        if (c >= 0xD800 && c < 0xE000)
        {
            if (c < 0xDC00 && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            {
                c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
                ++i;
            }
            else
                c = kReplacementCharacter;
        }
        appendUtf8(bytes, c);
    }
    return bytes;
}

class RegularExpression final : public RefCounted<IRegularExpression>
{
public:
    tresult construct(const IString& expression, int32 options) override
    {
        compiled.reset();
        if (expression.getLength() > kMaxExpressionUnits)
            return kResultFailed;
        RE2::Options settings;
        settings.set_case_sensitive(!(options & kCaseInsensitive));
        // A malformed term is the user's typing, not a fault to log.
        settings.set_log_errors(false);
        auto made = std::make_unique<RE2>(toUtf8(expression), settings);
        if (!made->ok())
            return kResultFailed;
        compiled = std::move(made);
        return kResultOk;
    }

    bool isFullMatch(const IString& text) const override
    {
        if (!compiled || text.getLength() > kMaxMatchTextUnits)
            return false;
        return RE2::FullMatch(toUtf8(text), *compiled);
    }

private:
    std::unique_ptr<RE2> compiled;
};

} // namespace

IRegularExpression* CreateRegularExpression()
{
    return new RegularExpression;
}

} // namespace Zyk
