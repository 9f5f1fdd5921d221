// SearchDescription: what one search looks for (terms, flags), where (a location) and which
// page of the hits. WildcardSearchDescription matches terms with "*" through a regular
// expression of the text library. Made on the main thread for one search start; its searchers
// read it on the search thread, where it no longer changes.
#pragma once

#include "framework/core/files/url.h"
#include "framework/core/objects/unknown.h"
#include "framework/module/isearch.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/iregularexpression.h"

#include <optional>
#include <string>

namespace Zyk
{

class SearchDescription : public Unknown, public ISearchDescription
{
public:
    SearchDescription(const IUrl& location, const String& terms, int32 flags);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    void setPageIndex(int32 index) { pageIndex = index; }

    // ISearchDescription
    const IUrl* getLocation() const override { return &location; }
    const String& getTerms() const override { return terms; }
    // kMatchWhole: the text equals the terms; else it contains them. Case counts unless kIgnoreCase.
    bool matches(const String& text) const override;
    int32 getPageIndex() const override { return pageIndex; }
    int32 getFlags() const override { return flags; }

protected:
    Url location;
    String terms;
    int32 flags;
    int32 pageIndex = 0;

private:
    // The terms lowercased once, for the case-blind search of names in plain ASCII; none when
    // the lowercased terms are more than ASCII.
    std::optional<std::string> asciiFoldedTerms;
};

class WildcardSearchDescription : public SearchDescription
{
public:
    // Compiles ".*" followed by each piece of the terms between the stars and ".*"; the pieces
    // keep whatever else they say in the expression language.
    WildcardSearchDescription(const IUrl& location, const String& terms, int32 flags);

    bool isCompiled() const { return bool(expression); }
    // The expression as compiled from the terms.
    static String makeExpression(const String& terms);

    bool matches(const String& text) const override;

private:
    SharedPtr<IRegularExpression> expression;
};

// A wildcard description for terms with "*" whose expression compiles, else a plain one (one
// reference for the caller).
SearchDescription* createSearchDescription(const IUrl& location, const String& terms, int32 flags);

} // namespace Zyk
