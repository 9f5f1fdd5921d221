#include "framework/browser/search/searchdescription.h"

#include <bit>
#include <cstring>

namespace Zyk
{

namespace
{

constexpr uchar16 kWildcard = u'*';
constexpr const char16_t* kAnyText = u".*";

// Longer names take the text library's way.
constexpr int32 kMaxFoldedUnits = 256;

// A unit folded as the text library folds plain ASCII: A to Z become a to z.
inline uchar16 foldedUnit(uchar16 c)
{
    return uchar16(c - u'A') < uchar16(26) ? uchar16(c + 32) : c;
}

// Whether the folded units from there on begin with the folded terms (bytes of plain ASCII); a
// unit beyond ASCII equals none of them.
bool startsWithFolded(const uchar16* units, const std::string& wanted)
{
    for (std::size_t k = 0; k < wanted.size(); ++k)
        if (foldedUnit(units[k]) != uchar16(uint8(wanted[k])))
            return false;
    return true;
}

// Whether the text's units, folded, contain the folded terms somewhere. Names are short, so a
// library search costs more in calls than in searching; the terms are compared only where their
// first and last letters stand, and those places are found four at a time: folding a letter is
// setting its case bit, a lane equal to the letter then becomes zero, and the borrow of
// subtracting one from each lane marks it. A zero lane's borrow may mark the lane above it too,
// which the comparison settles. Nothing is copied: a wide read of units just written would wait
// for them to leave the store buffer.
bool containsFolded(const uchar16* units, int32 length, const std::string& wanted)
{
    static_assert(std::endian::native == std::endian::little, "the first unit is the lowest lane");
    const int32 count = int32(wanted.size());
    if (count == 0)
        return true;
    const int32 starts = length - count + 1;
    constexpr uint64 kLanes = 0x0001000100010001ull;
    constexpr uint64 kHighs = 0x8000800080008000ull;
    const auto caseBits = [](char letter) { return letter >= 'a' && letter <= 'z' ? kLanes * 0x20 : 0; };
    const char head = wanted.front();
    const char tail = wanted.back();
    const uint64 headCase = caseBits(head);
    const uint64 tailCase = caseBits(tail);
    const uint64 heads = kLanes * uint8(head);
    const uint64 tails = kLanes * uint8(tail);
    int32 start = 0;
    for (; start + 4 <= starts; start += 4)
    {
        uint64 headUnits;
        uint64 tailUnits;
        std::memcpy(&headUnits, units + start, sizeof(headUnits));
        std::memcpy(&tailUnits, units + start + count - 1, sizeof(tailUnits));
        const uint64 equal = ((headUnits | headCase) ^ heads) | ((tailUnits | tailCase) ^ tails);
        for (uint64 marks = (equal - kLanes) & ~equal & kHighs; marks != 0; marks &= marks - 1)
            if (startsWithFolded(units + start + std::countr_zero(marks) / 16, wanted))
                return true;
    }
    for (; start < starts; ++start)
        if (startsWithFolded(units + start, wanted))
            return true;
    return false;
}

// Whether the text, folded as the text library folds, contains the folded terms; -1 when the
// text is longer than kMaxFoldedUnits or, the terms not found, holds a unit beyond ASCII, whose
// folding only the library knows (terms found among ASCII units stay found however the rest
// folds). A search compares every name of a folder tree, and the library's case-blind index
// copies and folds the whole name into a new string each time; most names are short ASCII,
// searched here where they stand.
int32 containsFoldedAscii(const String& text, const std::optional<std::string>& foldedTerms)
{
    const int32 length = text.length();
    if (length > kMaxFoldedUnits)
        return -1;
    const uchar16* units = text.getChars();
    if (foldedTerms && containsFolded(units, length, *foldedTerms))
        return 1;
    // Terms folded to more than ASCII are in no ASCII name.
    uchar16 allBits = 0;
    for (int32 i = 0; i < length; ++i)
        allBits |= units[i];
    return allBits >= 0x80 ? -1 : 0;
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
