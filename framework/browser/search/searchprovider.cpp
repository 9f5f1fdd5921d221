/*
 * Fans one search out over a list of child providers and folds their answers back into one.
 * createSearcher gathers the children's searchers into a MultiSearcher, whose find later passes
 * the same sink and progress to them in turn. All three loops go through forEachOf, so an element
 * without the asked interface is skipped and a visitor's false ends the loop.
 */
#include "framework/browser/search/searchprovider.h"

#include "framework/browser/search/searchdescription.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(SearchProvider, Object)
ZYK_DEFINE_CLASS(MultiSearchProvider, SearchProvider)

namespace
{

// Calls visit with each element's interface I, in order, skipping those without one.
template <class I, class Visit>
void forEachOf(const IUnknownList& list, Visit&& visit)
{
    auto iterator = SharedPtr<IUnknownIterator>::adopt(list.createIterator());
    while (iterator && !iterator->done())
    {
        UnknownPtr<I> part{iterator->nextUnknown()};
        if (part)
            if (!visit(*part.get()))
                return;
    }
}

} // namespace

SearchProvider::SearchProvider(const Url& location, const String& title, Image* icon)
    : title(title), icon(icon), location(location)
{
}

tresult SearchProvider::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ISearchProvider, iid, object)
    return Object::queryInterface(iid, object);
}

void MultiSearchProvider::addProvider(IUnknown* provider)
{
    // True makes the list take its own reference; addSearcher passes false because createSearcher
    // hands over a fresh one.
    children.add(provider, true);
}

ISearcher* MultiSearchProvider::createSearcher(ISearchDescription& description)
{
    auto* searcher = new MultiSearcher;
    forEachOf<ISearchProvider>(children,
                               [&](ISearchProvider& child)
                               {
                                   // This description is released when the visit ends, so a
                                   // searcher that reads it later in find must hold its own
                                   // reference.
                                   auto childDescription =
                                       SharedPtr<SearchDescription>::adopt(createSearchDescription(
                                           child.getSearchLocation(), description.getTerms(), 0));
                                   // Null means the child has no searcher, as with a plain
                                   // SearchProvider: of three children with a null in the middle,
                                   // the first and third are added.
                                   if (ISearcher* found = child.createSearcher(*childDescription))
                                       searcher->addSearcher(found);
                                   return true;
                               });
    return searcher;
}

Image* MultiSearchProvider::describeResult(IUnknown* resultNode, String& category, IUnknown* result)
{
    SharedPtr<Image> icon;
    forEachOf<ISearchProvider>(children,
                               [&](ISearchProvider& child)
                               {
                                   // Answers A, null, B leave B: a null keeps the earlier icon,
                                   // and assigning B releases A.
                                   if (Image* answered = child.describeResult(resultNode, category, result))
                                       icon = SharedPtr<Image>::adopt(answered);
                                   return true;
                               });
    return icon.detach();
}

tresult MultiSearcher::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ISearcher, iid, object)
    return Unknown::queryInterface(iid, object);
}

tresult MultiSearcher::find(ISearchResultSink& sink, IProgressNotify* progress)
{
    tresult result = kResultOk;
    forEachOf<ISearcher>(searchers,
                         [&](ISearcher& child)
                         {
                             // Canceling during the first of three children ends the loop before
                             // the second; a null progress runs them all.
                             if (progress && progress->isCanceled())
                             {
                                 result = kResultAborted;
                                 return false;
                             }
                             child.find(sink, progress);
                             return true;
                         });
    return result;
}

} // namespace Zyk
