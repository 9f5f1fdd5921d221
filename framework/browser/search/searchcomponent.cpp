#include "framework/browser/search/searchcomponent.h"

#include "framework/browser/search/searchdescription.h"
#include "framework/core/messaging/message.h"
#include "platform/base/iparamtypes.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(SearchComponent, Component)

//------------------------------------------------------------------------------------------------
// SearchResultSink
//------------------------------------------------------------------------------------------------

SearchResultSink::SearchResultSink(SearchComponent& component, ISearcher* searcher, const String& terms)
    : component(component), searcher(searcher), terms(terms)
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
    component.post("Result", Variant::heldObject(result));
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
        component.post("PaginationNeeded");
}

//------------------------------------------------------------------------------------------------
// The search thread
//------------------------------------------------------------------------------------------------

class SearchComponent::StopFlagProgress final : public Uncounted<IProgressNotify>
{
public:
    explicit StopFlagProgress(const Thread& thread) : thread(thread) {}

    void setTitle(const String&) override {}
    void setProgressText(const String&) override {}
    void updateProgress(double, int32) override {}
    bool isCanceled() override { return thread.isStopRequested(); }
    void beginProgress() override {}
    void endProgress() override {}
    IProgressNotify* createSubProgress() override { return nullptr; }

private:
    const Thread& thread;
};

int32 SearchComponent::SearchThread::run()
{
    owner.runSearch();
    return 0;
}

void SearchComponent::runSearch()
{
    SharedPtr<SearchResultSink> sink = currentSink;
    if (sink && sink->getSearcher())
    {
        StopFlagProgress progress(thread);
        sink->getSearcher()->find(*sink, &progress);
    }
    post("ThreadDone", Variant(int32(thread.isStopRequested() ? 1 : 0)));
}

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

SearchComponent::SearchComponent() : Component(String("Search")), thread(*this)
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
    // The thread posts to this component until it ends: it is waited for, never killed.
    if (!thread.stop(kDestructorStopTimeoutMilliseconds))
        thread.stop(-1);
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
    return Component::queryInterface(iid, object);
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
    if (!thread.start())
    {
        // The previous thread has not ended yet: this search cannot run beside it.
        searchDone(true);
        return;
    }
    startTimer(kTimerPeriodMilliseconds, true);
}

void SearchComponent::cancelSearch()
{
    if (state != kSearching)
        return;
    if (thread.isActive())
    {
        state = kStopping;
        thread.requestStop();
    }
    else
        searchDone(true);
}

void SearchComponent::searchDone(bool canceled)
{
    // A searcher that ignores its stop flag is logged and left to finish; it is never killed.
    thread.stop(kStopTimeoutMilliseconds);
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
