// Search providers: SearchProvider names where a search looks (title, icon, location) and
// finds nothing itself; subclasses hand out the searchers that do the work. MultiSearchProvider
// searches several providers' locations one after the other through a MultiSearcher, which
// runs their searchers in turn on the search thread. Providers live on the main thread.
#pragma once

#include "framework/core/containers/unknownlist.h"
#include "framework/core/files/url.h"
#include "framework/core/objects/object.h"
#include "framework/module/isearch.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/graphics.h"

namespace Zyk
{

class SearchProvider : public Object, public ISearchProvider
{
    ZYK_DECLARE_CLASS(SearchProvider, Object)

    explicit SearchProvider(const Url& location = Url(), const String& title = String(),
                            Image* icon = nullptr);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    void setTitle(const String& text) { title = text; }
    void setIcon(Image* image) { icon = SharedPtr<Image>(image); }
    void setSearchLocation(const Url& url) { location = url; }

    // ISearchProvider
    const String& getTitle() const override { return title; }
    const IUrl& getSearchLocation() const override { return location; }
    Image* getIcon() const override { return icon.get(); }
    ISearcher* createSearcher(ISearchDescription&) override { return nullptr; }
    IUrlFilter* getResultFilter() const override { return nullptr; }
    Image* describeResult(IUnknown*, String&, IUnknown*) override { return nullptr; }

private:
    String title;
    SharedPtr<Image> icon;
    Url location;
};

class MultiSearchProvider : public SearchProvider
{
    ZYK_DECLARE_CLASS(MultiSearchProvider, SearchProvider)

    MultiSearchProvider() = default;

    // Appends a provider (its ISearchProvider is asked for when searching); shares it.
    void addProvider(IUnknown* provider);

    // A MultiSearcher over a searcher of each child that has one, each for the child's own
    // location with the same terms.
    ISearcher* createSearcher(ISearchDescription& description) override;
    // Every child may fill the category; the last icon one of them answers wins.
    Image* describeResult(IUnknown* resultNode, String& category, IUnknown* result) override;

private:
    UnknownList children;
};

class MultiSearcher : public Unknown, public ISearcher
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    // Takes over the caller's reference.
    void addSearcher(ISearcher* searcher) { searchers.add(searcher, false); }
    bool isEmpty() const { return searchers.isEmpty(); }

    // Each child in order; kResultAborted, before the next child, once progress is canceled.
    tresult find(ISearchResultSink& sink, IProgressNotify* progress) override;

private:
    UnknownList searchers;
};

} // namespace Zyk
