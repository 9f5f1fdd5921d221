// The interfaces between a search and its two ends: the provider that knows where and how to
// search and makes a searcher for one description, the searcher that runs on the search thread
// and reports hits to a sink, and the viewer that shows the hits on the main thread. Searchers
// and sinks are called on the search thread; providers, descriptions and viewers on the main
// thread, except that a description is read by its searcher while the search runs and must
// not change then.
//
// They live below the browser so that a module's own services can search for it: the preset
// manager hands out the searcher over its store.
#pragma once

#include "platform/base/unknown.h"
#include "platform/zyksystem/iprogressnotify.h"

namespace Zyk
{

class Image;
class String;
struct IUrl;
struct IUrlFilter;
struct IUnknownList;
struct IView;
class CString;
class Variant;

// What to look for, where, and which page of the hits.
// {B3A6E1D4-72C8-4F0B-9D15-6E2A4C8B1F37}
struct ISearchDescription : IUnknown
{
    enum Flags : int32
    {
        // Upper and lower case match each other; without it the text's case counts.
        kIgnoreCase = 1 << 0,
        // The whole text must equal the terms; otherwise containing them is enough.
        kMatchWhole = 1 << 1,
    };

    // Not counted for the caller.
    virtual const IUrl* getLocation() const = 0;
    virtual const String& getTerms() const = 0;
    // Whether a name is a hit. Safe on the search thread while the description does not change.
    virtual bool matches(const String& text) const = 0;
    virtual int32 getPageIndex() const = 0;
    virtual int32 getFlags() const = 0;

    ZYK_DECLARE_IID(0xB3A6E1D4, 0x72C8, 0x4F0B, 0x9D, 0x15, 0x6E, 0x2A, 0x4C, 0x8B, 0x1F, 0x37)
};

// Takes the hits of one search, on the search thread.
struct ISearchResultSink : IUnknown
{
    // Takes over one reference of the result.
    virtual void addResult(IUnknown* result) = 0;
    // addResult for every element of the list, each retained first.
    virtual void addResults(IUnknownList& results) = 0;
    // The searcher found more hits than one page holds.
    virtual void setPaginationNeeded(bool state) = 0;

    ZYK_DECLARE_IID(0xC6473D6A, 0x35F4, 0x44E8, 0xBF, 0x7F, 0x3A, 0xBA, 0x84, 0xE2, 0x73, 0xD2)
};

struct ISearcher : IUnknown
{
    // Runs the search on the calling thread and returns when it is done or progress answers
    // that it was canceled; progress may be null.
    virtual tresult find(ISearchResultSink& sink, IProgressNotify* progress) = 0;

    ZYK_DECLARE_IID(0x84421A01, 0x0422, 0x46FE, 0xB4, 0x64, 0x04, 0xF4, 0xEC, 0xFF, 0x7D, 0xAB)
};

struct ISearchProvider : IUnknown
{
    virtual const String& getTitle() const = 0;
    // Not counted for the caller.
    virtual const IUrl& getSearchLocation() const = 0;
    // Not counted; null when the provider has none.
    virtual Image* getIcon() const = 0;
    // A new searcher (one reference for the caller), or null when this provider finds nothing.
    virtual ISearcher* createSearcher(ISearchDescription& description) = 0;
    // Not counted; null accepts every result.
    virtual IUrlFilter* getResultFilter() const = 0;
    // The icon a hit shows (one reference for the caller) or null; may fill the category.
    virtual Image* describeResult(IUnknown* resultNode, String& category, IUnknown* result) = 0;

    ZYK_DECLARE_IID(0x570B8A01, 0x7676, 0x45D2, 0x94, 0xA9, 0x80, 0xEF, 0xF7, 0x59, 0x92, 0x72)
};

// The list that shows the hits of the search, on the main thread.
struct ISearchResultViewer : IUnknown
{
    virtual bool isViewFocused() = 0;
    // A new view (one reference for the caller) of the name, or null.
    virtual IView* createView(const CString& name, const Variant& data) = 0;
    virtual void beginSearch(ISearchDescription& description, ISearchProvider* provider) = 0;
    virtual void endSearch(bool canceled) = 0;
    // Reads the results; the caller empties the list afterwards.
    virtual void addResults(IUnknownList& results) = 0;

    ZYK_DECLARE_IID(0x9214A2BA, 0xA4EB, 0x4365, 0x8E, 0x61, 0x63, 0x67, 0x4B, 0x27, 0xB5, 0x8B)
};

} // namespace Zyk
