#include "framework/browser/search/searchdescription.h"

namespace Zyk
{

namespace
{

constexpr uchar16 kWildcard = u'*';
constexpr const char16_t* kAnyText = u".*";

} // namespace

SearchDescription::SearchDescription(const IUrl& location, const String& terms, int32 flags)
    : location(location), terms(terms), flags(flags)
{
}

tresult SearchDescription::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ISearchDescription, iid, object)
    return Unknown::queryInterface(iid, object);
}

bool SearchDescription::matches(const String& text) const
{
    const bool caseSensitive = (flags & kIgnoreCase) == 0;
    if (flags & kMatchWhole)
        return text.compare(terms, caseSensitive) == 0;
    return text.index(terms, caseSensitive) != -1;
}

WildcardSearchDescription::WildcardSearchDescription(const IUrl& location, const String& terms, int32 flags)
    : SearchDescription(location, terms, flags)
{
    auto compiled = SharedPtr<IRegularExpression>::adopt(CreateRegularExpression());
    const int32 options = (flags & kIgnoreCase) ? IRegularExpression::kCaseInsensitive : 0;
    const String source = makeExpression(terms);
    if (compiled && compiled->construct(*source.getTextObject(), options) == kResultOk)
        expression = compiled;
}

String WildcardSearchDescription::makeExpression(const String& terms)
{
    String source(kAnyText);
    const uchar16* units = terms.getChars();
    const int32 length = terms.length();
    int32 start = 0;
    for (int32 i = 0; i <= length; ++i)
    {
        if (i < length && units[i] != kWildcard)
            continue;
        if (i > start)
        {
            source.append(units + start, i - start);
            source.append(String(kAnyText));
        }
        start = i + 1;
    }
    return source;
}

bool WildcardSearchDescription::matches(const String& text) const
{
    return expression ? expression->isFullMatch(*text.getTextObject()) : SearchDescription::matches(text);
}

SearchDescription* createSearchDescription(const IUrl& location, const String& terms, int32 flags)
{
    if (terms.index(String(u"*")) != -1)
    {
        auto* wildcard = new WildcardSearchDescription(location, terms, flags);
        if (wildcard->isCompiled())
            return wildcard;
        wildcard->release();
    }
    return new SearchDescription(location, terms, flags);
}

} // namespace Zyk
