#include "framework/browser/search/searchcomponent.h"

#include "framework/browser/search/searchdescription.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/debug.h"
#include "platform/base/iparamtypes.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/inativethread.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"

#include <atomic>

namespace Zyk
{

ZYK_DEFINE_CLASS(SearchComponent, Component)

//------------------------------------------------------------------------------------------------
// SearchResultSink
//------------------------------------------------------------------------------------------------

SearchResultSink::SearchResultSink(SearchComponent& component, ISearcher* searcher, const String& terms)
    : component(static_cast<IObserver*>(&component)), searcher(searcher), terms(terms)
{
}

tresult SearchResultSink::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ISearchResultSink, iid, object)
    return Unknown::queryInterface(iid, object);
}

void SearchResultSink::addResult(IUnknown* result)
{
    if (!result)
        return;
    post("Result", Variant::heldObject(result));
    result->release();
}

void SearchResultSink::addResults(IUnknownList& results)
{
    auto iterator = SharedPtr<IUnknownIterator>::adopt(results.createIterator());
    while (iterator && !iterator->done())
        if (IUnknown* result = iterator->nextUnknown())
        {
            result->retain();
            addResult(result);
        }
}

void SearchResultSink::setPaginationNeeded(bool state)
{
    if (state)
        post("PaginationNeeded");
}

void SearchResultSink::post(const char* id, const Variant& argument)
{
    // Posting and disconnecting exclude each other: once disconnect returned, nothing more is
    // posted, and the component drops what was queued before it goes.
    std::lock_guard<std::mutex> guard(postLock);
    if (!component)
        return;
    auto* message = new Message(id);
    if (argument.getType() != VariantData::kEmpty)
        message->appendArg(argument);
    message->post(component, 0);
}

void SearchResultSink::disconnect()
{
    std::lock_guard<std::mutex> guard(postLock);
    component = nullptr;
}

//------------------------------------------------------------------------------------------------
// The search thread
//------------------------------------------------------------------------------------------------

namespace
{

constexpr const char* kSearchThreadName = "Search";

// Answers the search's stop flag; reports nothing.
class StopFlagProgress final : public Uncounted<IProgressNotify>
{
public:
    explicit StopFlagProgress(const std::atomic<bool>& stopRequested) : stopRequested(stopRequested) {}

    void setTitle(const String&) override {}
    void setProgressText(const String&) override {}
    void updateProgress(double, int32) override {}
    bool isCanceled() override { return stopRequested.load(std::memory_order_acquire); }
    void beginProgress() override {}
    void endProgress() override {}
    IProgressNotify* createSubProgress() override { return nullptr; }

private:
    const std::atomic<bool>& stopRequested;
};

} // namespace

// The thread holds its run, and through it the sink, the searcher and the description: a
// component that goes may leave a searcher that does not look at its stop flag to finish alone.
class SearchComponent::SearchRun final : public Unknown
{
public:
    explicit SearchRun(SearchResultSink& sink) : sink(&sink) {}

    // False when the system gives no thread.
    bool start()
    {
        SharedPtr<SearchRun> forThread(this);
        auto created =
            SharedPtr<INativeThread>::adopt(CreateNativeThread(&SearchRun::entry, kSearchThreadName, this));
        if (!created || created->start() != kResultOk)
            return false;
        forThread.detach(); // the entry adopts it
        nativeThread = created;
        return true;
    }
    void requestStop() { stopRequested.store(true, std::memory_order_release); }
    // Raises the stop flag and waits up to the time-out; true when the thread has ended.
    bool stop(int32 timeoutMilliseconds)
    {
        requestStop();
        if (!nativeThread || nativeThread->join(timeoutMilliseconds))
        {
            nativeThread = nullptr;
            return true;
        }
        return false;
    }
    // What the thread posts from now on reaches no one, and it finishes alone.
    void abandon()
    {
        sink->disconnect();
        if (nativeThread)
            nativeThread->detach();
        nativeThread = nullptr;
    }

private:
    SharedPtr<SearchResultSink> sink;
    SharedPtr<INativeThread> nativeThread; // main thread only
    std::atomic<bool> stopRequested{false};

    static int32 entry(void* argument)
    {
        auto self = SharedPtr<SearchRun>::adopt(static_cast<SearchRun*>(argument));
        if (ISearcher* searcher = self->sink->getSearcher())
        {
            StopFlagProgress progress(self->stopRequested);
            searcher->find(*self->sink, &progress);
        }
        const bool stopped = self->stopRequested.load(std::memory_order_acquire);
        self->sink->post("ThreadDone", Variant(int32(stopped ? 1 : 0)));
        return 0;
    }
};

void SearchComponent::post(const char* id, const Variant& argument, int32 delay)
{
    auto* message = new Message(id);
    if (argument.getType() != VariantData::kEmpty)
        message->appendArg(argument);
    message->post(static_cast<IObserver*>(this), delay);
}

//------------------------------------------------------------------------------------------------
// Construction
//------------------------------------------------------------------------------------------------

SearchComponent::SearchComponent() : Component(String("Search"))
{
    ParamContainer& params = getParams();
    termsParam = params.addString("searchTerms", kSearchTermsTag);
    locationParam = params.addString("searchLocation", kSearchLocationTag);
    iconParam = params.addImage("searchIcon", kSearchIconTag);
    params.addParam("clear", kClearTag);
    params.addParam("cancel", kCancelTag);
    canSearchParam = params.addParam("canSearch", kCanSearchTag);
    isSearchingParam = params.addParam("isSearching", kIsSearchingTag);
    showResultParam = params.addParam("showResult", kShowResultTag);
    visibleParam = params.addParam("visible", kVisibleTag);
    paginationNeededParam = params.addParam("isPaginationNeeded", kIsPaginationNeededTag);
    params.addParam("paginationNext", kPaginationNextTag);
    params.addParam("paginationPrevious", kPaginationPreviousTag);
}

SearchComponent::~SearchComponent()
{
    if (state == kSearching)
        cancelSearch();
    // A searcher that does not look at its stop flag must not hold the closing browser: after a
    // second its thread finishes alone, and nothing it posts reaches this component.
    endRun(kDestructorStopTimeoutMilliseconds);
    stopTimer();
    ISignalHandler& handler = GetSignalHandler();
    handler.cancelSignals(static_cast<ISubject*>(this));
    handler.cancelMessages(static_cast<IObserver*>(this));
    setResultViewer(nullptr);
    currentSink = nullptr;
    provider = nullptr;
}

tresult SearchComponent::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ITimerTask, iid, object)
    ZYK_QUERY_INTERFACE(IEditControlHost, iid, object)
    return Component::queryInterface(iid, object);
}

bool SearchComponent::onEditControlEvent(const EditControlEvent& event, const CString& controlName)
{
    IParameter* field = findParameter(controlName);
    if (event.kind != EditControlEvent::kEditCanceled || !field || field->getTag() != kSearchTermsTag ||
        !visibleParam)
        return false;
    // A field that is always shown (never made visible through "visible") is hidden all the same.
    Variant shown;
    visibleParam->getValue(shown);
    if (shown.asInt() != 0)
        visibleParam->setValue(Variant(int32(0)), true);
    else
        clearTerms();
    return false;
}

//------------------------------------------------------------------------------------------------
// Viewer and provider
//------------------------------------------------------------------------------------------------

void SearchComponent::setResultViewer(ISearchResultViewer* newViewer)
{
    if (viewerSubject)
    {
        viewerSubject->removeObserver(static_cast<IObserver*>(this));
        viewerSubject = nullptr;
    }
    viewer = SharedPtr<ISearchResultViewer>(newViewer);
    if (UnknownPtr<ISubject> subject{newViewer})
    {
        viewerSubject = subject.get();
        viewerSubject->addObserver(static_cast<IObserver*>(this));
    }
}

void SearchComponent::setSearchProvider(ISearchProvider* newProvider)
{
    cancelSearch();
    provider = SharedPtr<ISearchProvider>(newProvider);
    if (canSearchParam)
        canSearchParam->setValue(Variant(int32(newProvider ? 1 : 0)), false);
    if (locationParam)
        locationParam->setValue(Variant::held(newProvider ? newProvider->getTitle() : String()), false);
    if (iconParam)
        iconParam->setImage(newProvider ? static_cast<IUnknown*>(newProvider->getIcon()) : nullptr, false);
}

void SearchComponent::reset()
{
    setSearchProvider(nullptr);
    pendingResults.removeAll();
    pendingTerms = String();
    dueTime = 0;
    if (showResultParam)
        showResultParam->setValue(Variant(int32(0)), false);
    if (termsParam)
        termsParam->setValue(Variant::held(String()), false);
}

bool SearchComponent::isShowingResult() const
{
    Variant value;
    if (showResultParam)
        showResultParam->getValue(value);
    return value.asInt() != 0;
}

//------------------------------------------------------------------------------------------------
// Scheduling, start and end
//------------------------------------------------------------------------------------------------

void SearchComponent::scheduleSearch(int32 delayMilliseconds)
{
    dueTime = GetMainLoop().getTicks() + uint64(delayMilliseconds);
    post("StartSearch", Variant(), delayMilliseconds);
}

void SearchComponent::startSearch(const String& terms)
{
    if (state == kSearching && currentSink && currentSink->getTerms().compare(terms, false) == 0)
        return;
    cancelSearch();
    if (state != kIdle)
    {
        pendingTerms = terms;
        return;
    }
    if (!provider || terms.isEmpty())
    {
        resetDisplay();
        return;
    }
    auto description =
        SharedPtr<SearchDescription>::adopt(createSearchDescription(provider->getSearchLocation(), terms, 0));
    description->setPageIndex(pageIndex);
    auto searcher = SharedPtr<ISearcher>::adopt(provider->createSearcher(*description));
    if (!searcher)
        return;
    currentSink = SharedPtr<SearchResultSink>::adopt(new SearchResultSink(*this, searcher.get(), terms));
    if (viewer)
        viewer->beginSearch(*description, provider.get());
    state = kSearching;
    resultCount = 0;
    if (isSearchingParam)
        isSearchingParam->setValue(Variant(int32(1)), false);
    pendingResults.removeAll();
    pendingTerms = String();
    if (showResultParam)
        showResultParam->setValue(Variant(int32(1)), false);
    auto started = makeShared<SearchRun>(*currentSink);
    if (!started->start())
    {
        searchDone(true);
        return;
    }
    run = started;
    startTimer(kTimerPeriodMilliseconds, true);
}

void SearchComponent::cancelSearch()
{
    if (state != kSearching)
        return;
    if (run)
    {
        state = kStopping;
        run->requestStop();
    }
    else
        searchDone(true);
}

void SearchComponent::searchDone(bool canceled)
{
    // "ThreadDone" is the thread's last post, so it ends at once; were it not to, it would be
    // left to finish alone.
    endRun(kStopTimeoutMilliseconds);
    stopTimer();
    if (!canceled)
        flushPending();
    else
        pendingResults.removeAll();
    if (isSearchingParam)
        isSearchingParam->setValue(Variant(int32(0)), false);
    if (viewer)
        viewer->endSearch(canceled);
    if (canceled)
        resetDisplay();
    state = kIdle;
    if (!pendingTerms.isEmpty())
    {
        const String terms = pendingTerms;
        startSearch(terms);
    }
}

void SearchComponent::endRun(int32 timeoutMilliseconds)
{
    if (!run)
        return;
    if (!run->stop(timeoutMilliseconds))
    {
        debugWarning("The search did not stop within %d ms; it is left to finish\n", timeoutMilliseconds);
        run->abandon();
    }
    run = nullptr;
}

void SearchComponent::resetDisplay()
{
    currentSink = nullptr;
    pageIndex = 0;
    if (paginationNeededParam)
        paginationNeededParam->setValue(Variant(int32(0)), false);
    if (showResultParam)
        showResultParam->setValue(Variant(int32(0)), false);
}

void SearchComponent::flushPending()
{
    if (pendingResults.isEmpty())
        return;
    if (viewer)
        viewer->addResults(pendingResults);
    pendingResults.removeAll();
}

void SearchComponent::onIdleTimer()
{
    flushPending();
}

void SearchComponent::onResult(const Variant& argument)
{
    IUnknown* result = argument.getType() == VariantData::kObject ? argument.getObject() : nullptr;
    if (result)
        pendingResults.add(result, true);
    ++resultCount;
    if (resultCount < kImmediateResultLimit)
        flushPending();
}

//------------------------------------------------------------------------------------------------
// Parameters, commands, views and messages
//------------------------------------------------------------------------------------------------

void SearchComponent::clearTerms()
{
    if (termsParam)
        termsParam->setValue(Variant::held(String()), false);
    scheduleSearch(0);
}

void SearchComponent::focusSearchField()
{
    if (UnknownPtr<ISubject> subject{termsParam})
    {
        Message focus("requestFocus");
        subject->signal(focus);
    }
}

bool SearchComponent::paramChanged(IParameter* parameter)
{
    switch (parameter ? parameter->getTag() : -1)
    {
    case kSearchTermsTag:
        scheduleSearch(isShowingResult() ? kRefineSearchDelayMilliseconds : kFirstSearchDelayMilliseconds);
        return true;
    case kClearTag:
        clearTerms();
        return true;
    case kCancelTag:
        cancelSearch();
        return true;
    case kVisibleTag:
    {
        Variant value;
        parameter->getValue(value);
        if (value.asInt() != 0)
            focusSearchField();
        else
        {
            clearTerms();
            return true;
        }
        break;
    }
    case kPaginationNextTag:
        ++pageIndex;
        scheduleSearch(0);
        break;
    case kPaginationPreviousTag:
        if (pageIndex > 0)
        {
            --pageIndex;
            scheduleSearch(0);
        }
        break;
    default:
        break;
    }
    return Component::paramChanged(parameter);
}

bool SearchComponent::checkCommandCategory(const CommandMsg& message)
{
    return message.category == CString("Edit") || Component::checkCommandCategory(message);
}

bool SearchComponent::onSearchCommand(const CommandMsg& message)
{
    if (message.checkOnly())
        return true;
    if (visibleParam)
        visibleParam->setValue(Variant(int32(1)), true);
    focusSearchField();
    return true;
}

bool SearchComponent::interpretCommand(const CommandMsg& message)
{
    if (message.category == CString("Edit") && message.name == CString("Search"))
        return onSearchCommand(message);
    return Component::interpretCommand(message);
}

IView* SearchComponent::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    if (name == CString("SearchResult") && viewer)
        return viewer->createView(name, data);
    return Component::createView(name, data, bounds);
}

void SearchComponent::notify(ISubject* subject, IMessage& message)
{
    if (isMessage(message, "StartSearch"))
    {
        const uint64 now = GetMainLoop().getTicks();
        // Ticks compare by their low 32 bits, as a wrapped counter would.
        const int32 remaining = dueTime != 0 ? int32(uint32(dueTime) - uint32(now)) : 0;
        if (remaining > 0)
        {
            post("StartSearch", Variant(), remaining);
            return;
        }
        dueTime = 0;
        String terms;
        if (termsParam)
            termsParam->getString(terms);
        startSearch(terms);
        return;
    }
    if (isMessage(message, "Result"))
        return onResult(getArg(message, 0));
    if (isMessage(message, "PaginationNeeded"))
    {
        if (paginationNeededParam)
            paginationNeededParam->setValue(Variant(int32(1)), false);
        return;
    }
    if (isMessage(message, "ThreadDone"))
    {
        const Variant& argument = getArg(message, 0);
        const bool numeric =
            argument.getType() == VariantData::kInt || argument.getType() == VariantData::kFloat;
        return searchDone(numeric && argument.asInt() != 0);
    }
    if (isMessage(message, "closeViewer") && subject && subject == viewerSubject)
        return clearTerms();
    Component::notify(subject, message);
}

} // namespace Zyk
