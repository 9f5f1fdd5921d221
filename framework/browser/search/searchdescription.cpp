#include "framework/browser/search/searchdescription.h"

#include <cstring>

namespace Zyk
{

namespace
{

constexpr uchar16 kWildcard = u'*';
constexpr const char16_t* kAnyText = u".*";

// Longer names take the text library's way.
constexpr int32 kMaxFoldedUnits = 256;

// Whether the text, folded unit by unit as the text library folds (A to Z become a to z in
// plain ASCII), contains the folded terms; -1 when the text is longer than kMaxFoldedUnits or
// holds a unit beyond ASCII, whose folding only the library knows. A search compares every
// name of a folder tree, and the library's case-blind index copies and folds the whole name
// into a new string each time; most names are short ASCII, folded here into a byte buffer on
// the stack (one pass the compiler turns into vector code) and searched there.
int32 containsFoldedAscii(const String& text, const std::optional<std::string>& foldedTerms)
{
    const int32 length = text.length();
    if (length > kMaxFoldedUnits)
        return -1;
    const uchar16* units = text.getChars();
    char folded[kMaxFoldedUnits];
    // Sixteen-bit arithmetic throughout, so that the vector code keeps eight units a register
    // instead of widening them to four.
    uchar16 allBits = 0;
    for (int32 i = 0; i < length; ++i)
    {
        const uchar16 c = units[i];
        allBits |= c;
        folded[i] = char(uchar16(c - u'A') < uchar16(26) ? uchar16(c + 32) : c);
    }
    if (allBits >= 0x80)
        return -1;
    // ASCII folds to ASCII, so terms folded to more than ASCII are in no such name.
    if (!foldedTerms)
        return 0;
    const std::string& wanted = *foldedTerms;
    const int32 count = int32(wanted.size());
    if (count == 0)
        return 1;
    // Names are short, so a library search costs more in calls than in searching; the terms
    // are compared only where their first and last letters stand. The buffer is read a byte at
    // a time: a wider read of bytes just written cannot take them from the store buffer and
    // waits until they reach the cache.
    const char head = wanted.front();
    const char tail = wanted.back();
    for (int32 start = 0, starts = length - count + 1; start < starts; ++start)
        if (folded[start] == head && folded[start + count - 1] == tail &&
            std::memcmp(folded + start, wanted.data(), size_t(count)) == 0)
            return 1;
    return 0;
}

} // namespace

SearchDescription::SearchDescription(const IUrl& location, const String& terms, int32 flags)
    : location(location), terms(terms), flags(flags)
{
    String folded(terms);
    folded.toLowercase();
    std::string ascii;
    const uchar16* units = folded.getChars();
    for (int32 i = 0, length = folded.length(); i < length; ++i)
    {
        if (units[i] >= 0x80)
            return;
        ascii += char(units[i]);
    }
    asciiFoldedTerms = std::move(ascii);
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
    if (!caseSensitive)
        if (const int32 found = containsFoldedAscii(text, asciiFoldedTerms); found >= 0)
            return found == 1;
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
