// SearchComponent: the search box of a browser. It takes the terms the user types, waits until
// typing pauses, and runs the current provider's searcher on a thread of its own ("Search"), so
// the GUI stays responsive. Hits travel to the main thread as posted messages; the first 49
// reach the result viewer one by one, the rest in batches at every tick of the idle timer and
// at the end. The browser owns the component as a child and gives it a viewer once and a new
// provider whenever its focus changes.
//
// Everything but the search thread's work runs on the main thread. Each search runs on a thread
// of its own that holds the sink, the searcher and the description, and posts to the component
// only through the sink. A search thread is never killed: one that does not end in time after
// its stop flag was raised is logged and left to finish alone, posting to no one, so that
// neither the end of a search nor a browser that closes holds the main thread for long.
#pragma once

#include "framework/components/component.h"
#include "framework/components/idleclient.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/module/isearch.h"
#include "platform/zykgui/views/ieditcontrolhost.h"
#include "platform/zyktext/variant.h"

#include <mutex>

namespace Zyk
{

class SearchComponent;
struct IImageProvider;

// The sink of one search: posts every hit to the component, from the search thread, until the
// component disconnects it.
class SearchResultSink : public Unknown, public ISearchResultSink
{
public:
    // Shares the searcher; the component is not counted: it disconnects the sink before it goes.
    SearchResultSink(SearchComponent& component, ISearcher* searcher, const String& terms);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    ISearcher* getSearcher() const { return searcher.get(); }
    const String& getTerms() const { return terms; }

    // ISearchResultSink
    void addResult(IUnknown* result) override;
    void addResults(IUnknownList& results) override;
    void setPaginationNeeded(bool state) override;

    // Posts to the component; nothing once disconnected. Any thread.
    void post(const char* id, const Variant& argument = Variant());
    // Nothing more reaches the component; a post under way ends first. Main thread.
    void disconnect();

private:
    std::mutex postLock;
    IObserver* component; // null once disconnected
    SharedPtr<ISearcher> searcher;
    String terms;
};

class SearchComponent : public Component, public IdleClient, public IEditControlHost
{
    ZYK_DECLARE_CLASS(SearchComponent, Component)

    enum Tags : int32
    {
        kSearchTermsTag = 100,
        kSearchLocationTag = 101,
        kSearchIconTag = 102,
        kClearTag = 103,
        kCancelTag = 104,
        kCanSearchTag = 105,
        kIsSearchingTag = 106,
        kShowResultTag = 107,
        kVisibleTag = 108,
        kIsPaginationNeededTag = 109,
        kPaginationNextTag = 110,
        kPaginationPreviousTag = 111,
    };
    enum State : int32
    {
        kIdle = 0,
        kSearching = 1,
        kStopping = 2,
    };
    // Typing pauses this long before the first search, and this long while results show.
    static constexpr int32 kFirstSearchDelayMilliseconds = 800;
    static constexpr int32 kRefineSearchDelayMilliseconds = 300;
    // Pending hits go to the viewer at this period while a search runs.
    static constexpr int32 kTimerPeriodMilliseconds = 500;
    // Hits before this count reach the viewer one by one.
    static constexpr int32 kImmediateResultLimit = 50;
    // How long the end of a search waits for its thread, and the destructor; then the thread is
    // left to finish alone.
    static constexpr int32 kStopTimeoutMilliseconds = 5000;
    static constexpr int32 kDestructorStopTimeoutMilliseconds = 1000;

    SearchComponent();
    ~SearchComponent() override;

    // Shares the viewer (null: none) and observes it for "closeViewer".
    void setResultViewer(ISearchResultViewer* viewer);
    ISearchResultViewer* getResultViewer() const { return viewer.get(); }
    // Cancels a running search first; shares the provider (null: none) and shows its title and
    // icon.
    void setSearchProvider(ISearchProvider* provider);
    ISearchProvider* getSearchProvider() const { return provider.get(); }
    // No provider, nothing pending, no result shown, empty terms.
    void reset();
    bool isShowingResult() const;
    int32 getState() const { return state; }
    int32 getPageIndex() const { return pageIndex; }

    // Starts the search for the terms after delay milliseconds, unless a later call moves the
    // start on.
    void scheduleSearch(int32 delayMilliseconds);
    void startSearch(const String& terms);
    void cancelSearch();

    // Component
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Component)
    Object* clone() const override { return nullptr; }
    bool paramChanged(IParameter* parameter) override;
    bool checkCommandCategory(const CommandMsg& message) override;
    // "Edit"/"Search" shows the search field and focuses it; the rest goes to the component.
    bool interpretCommand(const CommandMsg& message) override;
    // "SearchResult": the viewer's view.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;
    void notify(ISubject* subject, IMessage& message) override;
    // Escape in the search field hides the search: the terms go and a running search ends.
    // Never takes the event over.
    bool onEditControlEvent(const EditControlEvent& event, const CString& controlName) override;

protected:
    // IdleClient: hands the pending hits over.
    void onIdleTimer() override;

private:
    // One search on its thread.
    class SearchRun;

    SharedPtr<SearchRun> run; // while a search thread may run
    SharedPtr<ISearchResultViewer> viewer;
    ISubject* viewerSubject = nullptr; // the viewer's subject part, while observed
    SharedPtr<ISearchProvider> provider;
    SharedPtr<SearchResultSink> currentSink;
    UnknownList pendingResults;
    String pendingTerms;
    uint64 dueTime = 0;
    int32 pageIndex = 0;
    int32 resultCount = 0;
    int32 state = kIdle;

    IParameter* termsParam;
    IParameter* locationParam;
    IImageProvider* iconParam;
    IParameter* canSearchParam;
    IParameter* isSearchingParam;
    IParameter* showResultParam;
    IParameter* visibleParam;
    IParameter* paginationNeededParam;

    void post(const char* id, const Variant& argument = Variant(), int32 delay = 0);
    // Stops the search thread, waiting up to the time-out; then lets it finish alone.
    void endRun(int32 timeoutMilliseconds);
    void searchDone(bool canceled);
    void resetDisplay();
    void flushPending();
    void clearTerms();
    void focusSearchField();
    bool onSearchCommand(const CommandMsg& message);
    void onResult(const Variant& argument);
};

} // namespace Zyk
