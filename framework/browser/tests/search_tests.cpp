// The browser's search: descriptions and their wildcard expressions, the search component's
// debounce, delivery and restart on the main loop's fake clock with a real search thread, the
// multi-searcher's cancel, the result list's categories and "Show in Context", and the browser
// extender. The search thread meets the main thread here, so this program runs under
// ThreadSanitizer too.
#include "framework/browser/browser.h"
#include "framework/browser/browserextender.h"
#include "framework/browser/search/searchcomponent.h"
#include "framework/browser/search/searchdescription.h"
#include "framework/browser/search/searchprovider.h"
#include "framework/browser/search/searchresultlist.h"
#include "framework/core/containers/objectarray.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/message.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/windows/igui.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ifiletyperegistry.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace Zyk;

namespace
{

// Comparing as UTF-8 std::string lets expectations use plain literals and makes a failed one print
// readable text.
std::string text(const String& value)
{
    return value.toUtf8();
}

// The main loop's clock while a test holds it: time moves only when the test moves it.
class FakeClock final : public Uncounted<ITickSource>
{
public:
    // Nothing but a test's own addition changes this value, so a due time can be approached to one
    // millisecond before it and then hit exactly.
    uint64 now = 100000;
    uint64 getTicks() override { return now; }
};

// Where a searcher waits after reporting its hits: until the test lets it end or the search
// is canceled (the test wakes it after a cancel, so it looks at the stop flag again).
struct Gate
{
    // Guards the two fields below. The test's thread and the search thread both touch them, so
    // they are read and written only with it held.
    std::mutex mutex;
    std::condition_variable changed;
    // Counts searchers, not hits: a GatedSearcher adds one after it has handed over all its hits.
    // It is never reset, so with a shared gate the second search brings it to 2.
    int32 reported = 0;
    bool released = false;

    // The flag stays up, so a searcher that reaches the gate later passes without waiting. Use
    // wake() where a later search has to stop at the gate as well.
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Changes nothing, but still needs the lock. A searcher holds the mutex from its look at the
    // stop flag until it sleeps, so a cancel set in between cannot be missed: this notify has to
    // wait until the searcher is able to hear it.
    void wake()
    {
        std::lock_guard<std::mutex> lock(mutex);
        changed.notify_all();
    }
    // There is no time limit here: if no search reaches the gate, the test hangs instead of
    // failing.
    void waitReported(int32 count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return reported >= count; });
    }
};

// Hands over all its hits at once and then blocks the search thread inside find(), which keeps the
// component in its searching or stopping state for as long as the test wants to look at it.
class GatedSearcher final : public Unknown, public ISearcher
{
public:
    // The gate is shared and not borrowed because a searcher may still be on the search thread
    // when the provider that made it is gone.
    GatedSearcher(std::shared_ptr<Gate> gate, int32 hits) : gate(std::move(gate)), hits(hits) {}

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(ISearcher, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    tresult find(ISearchResultSink& sink, IProgressNotify* progress) override
    {
        // Each new Url goes to the sink with its first reference, and the sink has to release it,
        // as NullSink below does. The names count from 0, so 60 hits end at 59.txt.
        for (int32 i = 0; i < hits; ++i)
            sink.addResult(static_cast<IUrl*>(
                new Url(String::fromUTF8(("file:///hits/" + std::to_string(i) + ".txt").c_str()))));
        std::unique_lock<std::mutex> lock(gate->mutex);
        // Raised only after the loop, so when waitReported() returns every hit has been handed to
        // the sink. The viewer need not have seen them yet, since that takes a pump of the main
        // loop.
        ++gate->reported;
        gate->changed.notify_all();
        // While the gate is closed the stop flag is looked at only when something notifies the
        // gate. A cancel alone does not end this wait; the test has to call wake() after it.
        gate->changed.wait(lock, [&] { return gate->released || progress->isCanceled(); });
        // Reports success even after a cancel, so the canceled flag the viewer receives has to
        // come from the component and not from this result.
        return kResultOk;
    }

private:
    std::shared_ptr<Gate> gate;
    int32 hits;
};

class GatedProvider final : public SearchProvider
{
public:
    explicit GatedProvider(int32 hits)
        : SearchProvider(Url(String("file:///hits/"), IUrl::kFolder), String("Hits")), hits(hits)
    {
    }

    // Terms are noted when the searcher is made, not when it runs, so the tests can tell a search
    // that was only asked for from one that really started.
    ISearcher* createSearcher(ISearchDescription& description) override
    {
        terms.push_back(text(description.getTerms()));
        return new GatedSearcher(gate, hits);
    }

    // One gate serves every searcher of this provider, so its count and its released flag carry
    // over from one search to the next.
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::vector<std::string> terms; // of every searcher made
    // Copied into each searcher as it is made, so a test that changes it has to do so before it
    // starts the search.
    int32 hits;
};

// A searcher that never looks at its stop flag: it reports one hit, waits until the test lets
// it go, reports another and ends; the gate hears when the searcher itself goes.
struct DeafGate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;
    bool released = false;
    bool gone = false;

    // The condition runs with the mutex held, so it reads the flags directly. Calling isGone() or
    // set() inside it would lock the same mutex twice on one thread.
    template <class Condition>
    void waitFor(Condition&& condition)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, condition);
    }
    // Takes a pointer to member so that one function raises any of the three flags under the lock.
    // The flags only go up, so a waiter that comes late still sees them.
    void set(bool DeafGate::*flag)
    {
        std::lock_guard<std::mutex> lock(mutex);
        this->*flag = true;
        changed.notify_all();
    }
    // Looks without waiting, for the check that the searcher is still alive at a given moment.
    bool isGone()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return gone;
    }
};

class DeafSearcher final : public Unknown, public ISearcher
{
public:
    explicit DeafSearcher(std::shared_ptr<DeafGate> gate) : gate(std::move(gate)) {}
    // Runs on whichever thread drops the last reference. The member pointer is destroyed only
    // after this body, so the gate outlives the notify even if the woken test gives up its own
    // reference at once.
    ~DeafSearcher() override { gate->set(&DeafGate::gone); }

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(ISearcher, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    tresult find(ISearchResultSink& sink, IProgressNotify*) override
    {
        sink.addResult(static_cast<IUrl*>(new Url(String("file:///hits/first.txt"))));
        // Raised after the first hit, so a test that waits for it knows that find() is under way
        // on the search thread and has already used the sink.
        gate->set(&DeafGate::running);
        gate->waitFor([&] { return gate->released; });
        // By now the test has closed the browser, so this call checks that the sink still takes a
        // hit when nobody is left to show it.
        sink.addResult(static_cast<IUrl*>(new Url(String("file:///hits/late.txt"))));
        return kResultOk;
    }

private:
    std::shared_ptr<DeafGate> gate;
};

class DeafProvider final : public SearchProvider
{
public:
    DeafProvider() : SearchProvider(Url(String("file:///hits/"), IUrl::kFolder), String("Hits")) {}
    ISearcher* createSearcher(ISearchDescription&) override { return new DeafSearcher(gate); }

    std::shared_ptr<DeafGate> gate = std::make_shared<DeafGate>();
};

// Writes down what the component tells its viewer: terms at each begin, the canceled flag at each
// end, and the size of each delivery. Keeping sizes apart is what lets a test tell 49 single calls
// from one call with 49 hits.
class RecordingViewer final : public Object, public ISearchResultViewer
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(ISearchResultViewer, iid, object)
        return Object::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    bool isViewFocused() override { return false; }
    IView* createView(const CString&, const Variant&) override { return nullptr; }
    void beginSearch(ISearchDescription& description, ISearchProvider*) override
    {
        begun.push_back(text(description.getTerms()));
    }
    void endSearch(bool canceled) override { ended.push_back(canceled); }
    void addResults(IUnknownList& results) override
    {
        int32 count = 0;
        // The iterator arrives with a reference that belongs to the caller, so it is adopted and
        // not retained once more. Null entries are stepped over without being counted.
        auto iterator = SharedPtr<IUnknownIterator>::adopt(results.createIterator());
        while (!iterator->done())
            count += iterator->nextUnknown() ? 1 : 0;
        batches.push_back(count);
    }

    // Adds up the deliveries: 49 batches of 1 and one of 11 give 60.
    int32 delivered() const
    {
        int32 total = 0;
        for (int32 batch : batches)
            total += batch;
        return total;
    }

    std::vector<std::string> begun;
    std::vector<bool> ended;
    std::vector<int32> batches;
};

class SearchComponentTest : public testing::Test
{
protected:
    // Puts the fake clock in before any terms are typed, so every delay a test causes is measured
    // on it. One test also calls this by hand after it has replaced the provider, viewer and
    // component.
    void SetUp() override
    {
        GetMainLoop().setTickSource(&clock);
        search->setResultViewer(viewer.get());
        search->setSearchProvider(provider.get());
    }
    // The order matters. The gate opens first so that a searcher still waiting can end, then the
    // component goes, then a pump handles what it left in the queue while the fake clock is still
    // in place. The clock is a member of the fixture, so the loop must let go of it last.
    void TearDown() override
    {
        provider->gate->release();
        search = nullptr;
        GetMainLoop().pump(0);
        GetMainLoop().setTickSource(nullptr);
    }

    // The true makes this a change the component hears, as a keystroke would be, and so goes
    // through the typing delay. Calling startSearch() directly skips that delay.
    void type(const char* terms)
    {
        search->findParameter("searchTerms")->setValue(Variant::held(String::fromUTF8(terms)), true);
    }
    // A button: pressed (a change the component hears), then up again unheard.
    void press(const char* name)
    {
        IParameter* button = search->findParameter(name);
        button->setValue(Variant(int32(1)), true);
        button->setValue(Variant(int32(0)), false);
    }
    // Moves the clock in one jump and pumps once. With 0 it only gives the loop another turn,
    // which the tests use to show that nothing more is waiting to happen.
    void advance(uint64 milliseconds)
    {
        clock.now += milliseconds;
        GetMainLoop().pump(0);
    }
    // Pumps until the condition holds; the search thread's posts wake the loop.
    template <class Condition>
    bool pumpUntil(Condition&& condition)
    {
        // The fake clock stands still in this loop, so it sees posts from the search thread
        // through but cannot make a delay run out. The bound on the rounds turns a condition that
        // never holds into a failed test and not a hang.
        for (int32 round = 0; round < 1000 && !condition(); ++round)
            GetMainLoop().pump(10);
        return condition();
    }

    // Declared first so that it is destroyed last, after the component that ran on it.
    FakeClock clock;
    SharedPtr<GatedProvider> provider = SharedPtr<GatedProvider>::adopt(new GatedProvider(1));
    SharedPtr<RecordingViewer> viewer = SharedPtr<RecordingViewer>::adopt(new RecordingViewer);
    SharedPtr<SearchComponent> search = SharedPtr<SearchComponent>::adopt(new SearchComponent);
};

} // namespace

//------------------------------------------------------------------------------------------------
// Descriptions
//------------------------------------------------------------------------------------------------

TEST(SearchDescription,
     WildcardsBecomeAnExpressionOtherExpressionCharactersKeepTheirMeaningAndABrokenOneMatchesLiterally)
{
    // Each star becomes ".*", and one more is put at both ends so that the terms may stand
    // anywhere in the name.
    EXPECT_EQ(text(WildcardSearchDescription::makeExpression(String("a*b"))), ".*a.*b.*");
    struct Case
    {
        const char* terms;
        int32 flags;
        const char* name;
        bool matches;
        bool wildcard;
    };
    // In the first two rows the order decides: "xaxxbx" has a b after its a, while in "xbxxax" the
    // only b comes before the a. An anchor still works behind the leading ".*", because that part
    // can match nothing and leave "^" at the start of the name.
    const Case cases[] = {
        {"a*b", 0, "xaxxbx", true, true},
        {"a*b", 0, "xbxxax", false, true},
        {"A*B", 0, "xaxxbx", false, true}, // without the case bit the case counts
        {"A*B", ISearchDescription::kIgnoreCase, "xaxxbx", true, true},
        {"[ks]n*e", ISearchDescription::kIgnoreCase, "Snare", true, true}, // a class keeps its meaning
        {"[ks]n*e", 0, "Dnare", false, true},
        {"^kick*", 0, "kick.wav", true, true}, // so does an anchor
        {"k.ck*", 0, "kick", true, true},      // and the dot
        {"(ab*", 0, "x(abx", false, false},    // does not compile: the literal text, star and all
        {"(ab*", 0, "x(ab*y", true, false},
        {"abc", 0, "xABCx", false, false}, // plain, without the case bit: the case counts
        {"abc", ISearchDescription::kIgnoreCase, "xABCx", true, false},
        {"abc", ISearchDescription::kMatchWhole, "ABC", false, false},
        {"abc", ISearchDescription::kMatchWhole | ISearchDescription::kIgnoreCase, "ABC", true, false},
        {"abc", ISearchDescription::kMatchWhole, "xabcx", false, false},
    };
    const Url location(String("file:///music/"), IUrl::kFolder);
    for (const Case& c : cases)
    {
        auto description = SharedPtr<SearchDescription>::adopt(
            createSearchDescription(location, String::fromUTF8(c.terms), c.flags));
        // The chosen class is checked apart from the match, because the wrong kind of description
        // could still give the right answer for a single name.
        const bool isWildcard = dynamic_cast<WildcardSearchDescription*>(description.get()) != nullptr;
        EXPECT_EQ(isWildcard, c.wildcard) << c.terms;
        EXPECT_EQ(description->matches(String::fromUTF8(c.name)), c.matches) << c.terms << " on " << c.name;
    }
}

// Plain terms that ignore case: names in plain ASCII and short take a quicker way than the rest,
// and both must fold case alike, at the edges of that way too.
TEST(SearchDescription, PlainTermsIgnoreCaseInNamesOfEveryLengthAndScript)
{
    // 251 and the 5 letters of "SNARE" make 256. The rows with one more "x" in between make 257,
    // so together they stand on both sides of the limit.
    const std::string padding(251, 'x'); // with "SNARE", a name of 256 letters
    struct Case
    {
        const char* terms;
        std::string name;
        bool matches;
    };
    // "@" and "`" differ in the same single bit as "A" and "a", so folding that flips this bit
    // without first checking for a letter would take them as equal. In "aaab" the try at the first
    // letter fails on the third; the match starts at the second, so a failed try may move on by
    // one letter only.
    const Case cases[] = {
        {"snare", "Kick SNARE take 1.wav", true},
        {"snare", "Kick Snar take 1.wav", false},
        {"snare", "SNAR", false},
        {"", "kick.wav", true},
        {"", "", true},
        {"[a]", "X[A]Y", true},              // not an expression: the letters as they are
        {"@", "`", false},                   // no letter: no case
        {"äbc", "xÄBCx", true},              // a name beyond ASCII
        {"abc", "Ä ABC", true},              // ASCII terms in such a name
        {"äbc", "xabcx", false},             // terms beyond ASCII in a plain name
        {"snare", padding + "SNARE", true},  // the longest name the quick way takes
        {"snare", padding + "xSNARE", true}, // one letter longer
        {"snare", padding + "xSNAR", false},
        {"snare", "SNARE", true},                  // the whole name
        {"kick", "Kick take 1.wav", true},         // at the start
        {"wav", "Kick take 1.WAV", true},          // at the end
        {"snare", "Kick SXARE sNARx snarE", true}, // first and last letters in place, twice before the terms
        {"snare", "Kick SXARE sNARx", false},
        {"aab", "aaab", true},           // a start that fails just before one that holds
        {"k", "xxxxxxxxxxxxxxxK", true}, // one letter, in the last place
        {"take 1", "take take 1", true},
    };
    const Url location(String("file:///music/"), IUrl::kFolder);
    for (const Case& c : cases)
    {
        auto description = SharedPtr<SearchDescription>::adopt(
            createSearchDescription(location, String::fromUTF8(c.terms), ISearchDescription::kIgnoreCase));
        // The length is printed in bytes and the name cut to 20 of them, since the padded names
        // would fill the output. An "Ä" counts as two bytes here.
        EXPECT_EQ(description->matches(String::fromUTF8(c.name.c_str())), c.matches)
            << c.terms << " on " << c.name.size() << " bytes " << c.name.substr(0, 20);
    }
}

TEST(SearchDescription, AHostileExpressionOrAnOverlongNameGivesNoMatchInsteadOfAnError)
{
    auto description = SharedPtr<SearchDescription>::adopt(
        createSearchDescription(Url(String("file:///x/"), IUrl::kFolder), String("(a+)+*"), 0));
    // One unit over the limit, and made of nothing but "a", which the expression would accept at a
    // shorter length. The refusal below can therefore come only from the length.
    std::string longName(size_t(IRegularExpression::kMaxMatchTextUnits) + 1, 'a');
    EXPECT_FALSE(description->matches(String::fromUTF8(longName.c_str())));
    // Taken literally, the terms would not occur in "aaab", so this match shows that they did
    // compile as an expression.
    EXPECT_TRUE(description->matches(String("aaab")));
}

// Forty letters can be cut into non-empty runs in 2 to the power of 39 ways, so a matcher that
// tried them all would not come back in any useful time. The test has no time check of its own: it
// would simply not end.
TEST(SearchDescription, ANestedRepeatOverAFortyLetterNameAnswersAtOnce)
{
    // The search makes .*(a+)+c.*.* of it: a backtracking matcher would try every split of the
    // forty letters before it gave up.
    auto description = SharedPtr<SearchDescription>::adopt(createSearchDescription(
        Url(String("file:///x/"), IUrl::kFolder), String("(a+)+c*"), ISearchDescription::kIgnoreCase));
    // Without this the first expectation would prove nothing, because a literal search for the
    // terms finds nothing in forty letters "a" either.
    ASSERT_NE(dynamic_cast<WildcardSearchDescription*>(description.get()), nullptr);
    const std::string name(40, 'a');
    // The expression needs a "c" and the name has none, which is the costly case: no split can
    // succeed. The next name adds a "C", which matches because case is ignored.
    EXPECT_FALSE(description->matches(String::fromUTF8(name.c_str())));
    EXPECT_TRUE(description->matches(String::fromUTF8((name + "C.wav").c_str())));
}

//------------------------------------------------------------------------------------------------
// The search component on the fake clock
//------------------------------------------------------------------------------------------------

TEST_F(SearchComponentTest, ThreeKeystrokesWithinTheFirstDelayStartOneSearchTheFirstDelayAfterTheLast)
{
    // Counted from the first keystroke, the three fall at 0, 300 and 600, so the search is due at
    // 600 plus the first delay.
    type("k");
    advance(300);
    type("ki");
    advance(300);
    type("kic");
    advance(SearchComponent::kFirstSearchDelayMilliseconds - 1);
    // One millisecond before that, the first two keystrokes are already past a first delay of
    // their own. An empty list shows that each new keystroke put the start off and did not merely
    // add a search.
    EXPECT_TRUE(provider->terms.empty());
    EXPECT_EQ(search->getState(), SearchComponent::kIdle);

    advance(1);
    ASSERT_EQ(provider->terms, std::vector<std::string>{"kic"});
    EXPECT_EQ(search->getState(), SearchComponent::kSearching);
    EXPECT_TRUE(search->isShowingResult());
    // The earlier keystrokes' messages chase the last due time and find the same terms running.
    for (int32 i = 0; i < 3; ++i)
        advance(0);
    EXPECT_EQ(provider->terms.size(), 1u);

    // The gate stays open from here on, so the search for "kick" further down runs through without
    // stopping at it.
    provider->gate->release();
    ASSERT_TRUE(pumpUntil([&] { return search->getState() == SearchComponent::kIdle; }));
    EXPECT_EQ(viewer->ended, std::vector<bool>{false});
    EXPECT_EQ(viewer->delivered(), 1);
    EXPECT_TRUE(search->isShowingResult()); // a finished search keeps its list

    // While results show, typing waits the shorter delay.
    type("kick");
    advance(SearchComponent::kRefineSearchDelayMilliseconds);
    EXPECT_EQ(provider->terms, (std::vector<std::string>{"kic", "kick"}));
}

// Hits before the fiftieth reach the viewer one by one as they come, and later ones are gathered.
// Of 60 hits that leaves 49 single calls and 60 - 49 = 11 for the batch, which goes out at the
// timer's tick or, if the search ends first, at the end.
TEST_F(SearchComponentTest, SixtyQuickHitsArriveAsFortyNineSingleCallsThenOneBatchAtTheNextTickOrAtTheEnd)
{
    for (const bool atTick : {true, false})
    {
        SCOPED_TRACE(atTick ? "at the tick" : "at the end");
        // Each round needs a component that has shown nothing yet and a closed gate, so all three
        // objects are replaced and the fixture's SetUp and TearDown are called by hand.
        provider = SharedPtr<GatedProvider>::adopt(new GatedProvider(60));
        viewer = SharedPtr<RecordingViewer>::adopt(new RecordingViewer);
        search = SharedPtr<SearchComponent>::adopt(new SearchComponent);
        SetUp();

        search->startSearch(String("hit"));
        // All sixty hits are with the sink before the first pump, so the split between single
        // calls and batch does not depend on how fast the search thread runs.
        provider->gate->waitReported(1);
        ASSERT_TRUE(
            pumpUntil([&] { return viewer->delivered() == SearchComponent::kImmediateResultLimit - 1; }));
        advance(0);
        // The round brackets pick the vector constructor with count and value: 49 elements, each
        // 1. The extra pump before this would have brought out a gathered hit that did not wait
        // for the tick.
        EXPECT_EQ(viewer->batches, std::vector<int32>(SearchComponent::kImmediateResultLimit - 1, 1));
        if (atTick)
        {
            // Stops one millisecond short of the period, where the eleven hits must still be held
            // back.
            advance(SearchComponent::kTimerPeriodMilliseconds - 1);
            EXPECT_EQ(viewer->batches.size(), size_t(SearchComponent::kImmediateResultLimit - 1));
            // The next tick of the GUI's idle timer.
            advance(uint64(GetGUI().getTimerPeriod()));
            EXPECT_EQ(viewer->batches.size(), size_t(SearchComponent::kImmediateResultLimit));
        }
        provider->gate->release();
        ASSERT_TRUE(pumpUntil([&] { return search->getState() == SearchComponent::kIdle; }));
        // Fifty calls in both rounds. After a tick has sent the eleven, the end of the search must
        // not add an empty or repeated batch.
        ASSERT_EQ(viewer->batches.size(), size_t(SearchComponent::kImmediateResultLimit));
        EXPECT_EQ(viewer->batches.back(), 11);
        EXPECT_EQ(viewer->ended, std::vector<bool>{false});
        // The test framework calls TearDown once more after the last round. That works because the
        // provider is kept, opening an open gate changes nothing, and the component is already
        // null.
        TearDown();
    }
}

TEST_F(SearchComponentTest, NewTermsAfterACancelWaitAndStartOnceThreadDoneIsHandledWithoutTheOldPendingHits)
{
    // With 55 hits, 49 go out singly and 6 stay pending, which gives the cancel something to drop.
    provider->hits = 55;
    search->startSearch(String("one"));
    provider->gate->waitReported(1);
    ASSERT_TRUE(pumpUntil([&] { return viewer->delivered() == SearchComponent::kImmediateResultLimit - 1; }));
    advance(0); // hits 50 to 55 wait for the tick

    // The searcher sleeps at the gate and has not looked at its stop flag, so the component cannot
    // get past the stopping state until the test wakes it.
    press("cancel");
    EXPECT_EQ(search->getState(), SearchComponent::kStopping);
    // A start during the stop is only remembered. The next two checks show that the state stays
    // and that no second searcher is made beside the one still running.
    search->startSearch(String("two"));
    EXPECT_EQ(search->getState(), SearchComponent::kStopping);
    EXPECT_EQ(provider->terms, std::vector<std::string>{"one"});

    // wake() and not release(): the first searcher has to end through its stop flag, and the gate
    // has to stay closed so that the second search is still running at the last check.
    provider->gate->wake();
    ASSERT_TRUE(pumpUntil([&] { return provider->terms.size() == 2; }));
    EXPECT_EQ(provider->terms, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(viewer->ended, std::vector<bool>{true});
    EXPECT_EQ(viewer->begun, (std::vector<std::string>{"one", "two"}));
    // No pump follows the moment the second searcher was made, so its own hits do not enter this
    // count. A total of 55 would mean that the six old ones had been let through.
    EXPECT_EQ(viewer->delivered(), SearchComponent::kImmediateResultLimit - 1); // the six were dropped
    EXPECT_EQ(search->getState(), SearchComponent::kSearching);
}

TEST_F(SearchComponentTest, ClearingOrHidingTheFieldEmptiesTheTermsEndsTheSearchAndHidesTheResults)
{
    // Both rounds use the same component, so the second also shows that a search can start again
    // after the field was emptied.
    for (const char* control : {"clear", "visible"})
    {
        SCOPED_TRACE(control);
        search->startSearch(String("one"));
        // The gate's count runs on over the rounds: the first waits for one report and the second
        // for two. A fixed 1 would let the second round go on before its searcher had reached the
        // gate.
        provider->gate->waitReported(int32(provider->terms.size()));
        // Turns to page 1 so that the index of 0 expected at the end proves a reset and not merely
        // an untouched value.
        press("paginationNext");
        EXPECT_EQ(search->getPageIndex(), 1);
        if (std::string(control) == "clear")
            press(control);
        else
        {
            // The field starts hidden, so it is shown first to make the hiding that follows a real
            // change.
            search->findParameter(control)->setValue(Variant(int32(1)), true);
            search->findParameter(control)->setValue(Variant(int32(0)), true);
        }
        // The empty terms' start asks the running search to stop.
        ASSERT_TRUE(pumpUntil([&] { return search->getState() == SearchComponent::kStopping; }));
        // The clock has not moved since the field was emptied, so empty terms act without the
        // typing delay. The gate is woken but stays closed, ready to hold the next round's
        // searcher.
        provider->gate->wake();
        ASSERT_TRUE(pumpUntil(
            [&] { return search->getState() == SearchComponent::kIdle && !search->isShowingResult(); }));
        String terms;
        search->findParameter("searchTerms")->getString(terms);
        EXPECT_TRUE(terms.isEmpty());
        EXPECT_EQ(search->getPageIndex(), 0);
    }
}

TEST_F(SearchComponentTest, TheSearchCommandAnswersACheckWithoutChangingAnythingAndOtherwiseShowsTheField)
{
    IParameter* visible = search->findParameter("visible");
    CommandMsg check{CString("Edit"), CString("Search"), nullptr, CommandMsg::kCheckOnly};
    // A check asks only whether the command could run. The answer has to be yes while "visible"
    // keeps its 0, since otherwise drawing a menu could open the field.
    EXPECT_TRUE(search->interpretCommand(check));
    Variant value;
    visible->getValue(value);
    EXPECT_EQ(value.asInt(), 0);
    CommandMsg run{CString("Edit"), CString("Search"), nullptr, 0};
    EXPECT_TRUE(search->interpretCommand(run));
    visible->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
}

//------------------------------------------------------------------------------------------------
// Providers and the multi-searcher
//------------------------------------------------------------------------------------------------

namespace
{

class CountingSearcher final : public Unknown, public ISearcher
{
public:
    // Counts in the provider's own field through a reference, so the provider has to outlive its
    // searchers. The test declares the providers before the searcher, which destroys them after
    // it.
    explicit CountingSearcher(int32& runs) : runs(runs) {}
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(ISearcher, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)
    tresult find(ISearchResultSink&, IProgressNotify*) override
    {
        ++runs;
        return kResultOk;
    }

private:
    int32& runs;
};

class CountingProvider final : public SearchProvider
{
public:
    explicit CountingProvider(const char* location) : SearchProvider(Url(String(location), IUrl::kFolder)) {}
    ISearcher* createSearcher(ISearchDescription& description) override
    {
        locations.push_back(text(description.getLocation()->getPath()));
        return new CountingSearcher(runs);
    }
    std::vector<std::string> locations;
    int32 runs = 0;
};

// Canceled from the second question on.
class CancelAfterFirst final : public Uncounted<IProgressNotify>
{
public:
    void setTitle(const String&) override {}
    void setProgressText(const String&) override {}
    void updateProgress(double, int32) override {}
    // Compares before it counts up: the first question sees 0 and gets false, each later one gets
    // true.
    bool isCanceled() override { return asked++ > 0; }
    void beginProgress() override {}
    void endProgress() override {}
    IProgressNotify* createSubProgress() override { return nullptr; }
    int32 asked = 0;
};

class NullSink final : public Uncounted<ISearchResultSink>
{
public:
    // The sink owns what it is handed, so even a sink that wants nothing has to release it.
    void addResult(IUnknown* result) override { result->release(); }
    void addResults(IUnknownList&) override {}
    void setPaginationNeeded(bool) override {}
};

} // namespace

TEST(MultiSearchProvider, SearchesEachChildsOwnLocationInOrderAndACancelStopsBeforeTheNextChildWithAbort)
{
    auto first = SharedPtr<CountingProvider>::adopt(new CountingProvider("file:///a/"));
    auto second = SharedPtr<CountingProvider>::adopt(new CountingProvider("file:///b/"));
    auto multi = SharedPtr<MultiSearchProvider>::adopt(new MultiSearchProvider);
    multi->addProvider(static_cast<ISearchProvider*>(first.get()));
    multi->addProvider(static_cast<ISearchProvider*>(second.get()));
    // The location here is the common root, not that of either child, so the recorded "a" and "b"
    // show that each child was given a description with its own place.
    auto description = SharedPtr<SearchDescription>::adopt(
        createSearchDescription(Url(String("file:///"), IUrl::kFolder), String("kick"), 0));
    auto searcher = SharedPtr<ISearcher>::adopt(multi->createSearcher(*description));
    ASSERT_TRUE(searcher);
    // Both children have been asked already, before any find(), so the multi-searcher gathers its
    // searchers when it is made and can run them more than once.
    EXPECT_EQ(first->locations, std::vector<std::string>{"a"});
    EXPECT_EQ(second->locations, std::vector<std::string>{"b"});

    NullSink sink;
    // A null progress is accepted and means that nothing can cancel the run.
    EXPECT_EQ(searcher->find(sink, nullptr), kResultOk);
    EXPECT_EQ(first->runs + second->runs, 2);
    CancelAfterFirst progress;
    // The children never ask the progress themselves, so both questions come from the
    // multi-searcher: the first lets child one run, the second stops it before child two. That
    // leaves 2 runs for the first and 1 for the second.
    EXPECT_EQ(searcher->find(sink, &progress), kResultAborted);
    EXPECT_EQ(first->runs, 2);
    EXPECT_EQ(second->runs, 1);
}

//------------------------------------------------------------------------------------------------
// The result list
//------------------------------------------------------------------------------------------------

namespace
{

// Files ending in ".aif" belong to a category it names itself, in its own case.
class CategoryProvider final : public SearchProvider
{
public:
    // Leaves the category untouched for every other name, so the list has to find one by itself,
    // from the folder type or the registered file type.
    Image* describeResult(IUnknown*, String& category, IUnknown* result) override
    {
        UnknownPtr<IUrl> url{result};
        String name;
        url->getName(name, true);
        if (name.index(String(".aif")) >= 0)
            category = String("sound FILE");
        return nullptr;
    }
};

class ContextList final : public SearchResultList
{
public:
    // Answers what the test set beforehand and notes each question, with " check" added when
    // nothing was meant to happen. A question that should never be asked shows up as an extra
    // entry.
    bool showUrlInContext(const IUrl& url, bool checkOnly) override
    {
        asked.push_back(text(url.getPath()) + (checkOnly ? " check" : ""));
        return answer;
    }
    bool answer = false;
    std::vector<std::string> asked;
};

// Counts "closeViewer" from the list.
class CloseCounter final : public Uncounted<IObserver>
{
public:
    void notify(ISubject*, IMessage& message) override
    {
        closes += isMessage(message, "closeViewer") ? 1 : 0;
    }
    int32 closes = 0;
};

// Puts "# " before category rows, so one list of strings shows the grouping, the order and the
// titles together.
std::vector<std::string> rowTitles(SearchResultList& list)
{
    std::vector<std::string> titles;
    for (int32 i = 0; i < list.countItems(); ++i)
        titles.push_back((list.getItemAt(i)->isKindOf(ResultCategoryNode::kClass) ? "# " : "") +
                         text(list.getItemAt(i)->getTitle()));
    return titles;
}

// Each call makes exactly one delivery to the list, so calling it twice stands for hits that come
// in at different times.
void addUrls(SearchResultList& list, std::initializer_list<std::pair<const char*, int32>> urls)
{
    UnknownList results;
    for (const auto& [path, type] : urls)
        results.add(static_cast<IUrl*>(new Url(String(path), type)), false);
    list.addResults(results);
}

} // namespace

TEST(SearchResultList, HitsGroupUnderCategoryRowsInOrderOfTheirFirstHitAndACategoryInOtherCaseJoinsItsRow)
{
    // Registered before any hit is added, because the row for "kick.wav" takes its title from this
    // description.
    FileTypeInfo sound;
    sound.description = "Sound File";
    sound.extension = "wav";
    sound.mimeType = "audio/wav";
    GetFileTypeRegistry().registerFileType(sound);

    ContextList list;
    auto provider = SharedPtr<CategoryProvider>::adopt(new CategoryProvider);
    auto description = SharedPtr<SearchDescription>::adopt(
        createSearchDescription(Url(String("file:///m/"), IUrl::kFolder), String("x"), 0));
    list.beginSearch(*description, provider.get());
    addUrls(list, {{"file:///m/Drums", IUrl::kFolder},
                   {"file:///m/kick.wav", IUrl::kFile},
                   {"file:///m/Loops", IUrl::kFolder},
                   {"file:///m/notes.txt", IUrl::kFile}});
    // Comes in a second delivery and must still land in the middle, above the "Text File" row. The
    // provider calls the category "sound FILE", yet no fourth row appears and the title keeps the
    // spelling of the first hit.
    addUrls(list, {{"file:///m/snare.aif", IUrl::kFile}});
    EXPECT_EQ(rowTitles(list),
              (std::vector<std::string>{"# Folders", "Drums", "Loops", "# Sound File", "kick.wav",
                                        "snare.aif", "# Text File", "notes.txt"}));
    EXPECT_EQ(list.countCategories(), 3);

    // A result that is no URL is dropped; a new search starts empty.
    UnknownList notUrls;
    // An ObjectArray is an object but no URL. The count has to stay at 8: three category rows and
    // five hits.
    notUrls.add(static_cast<IObject*>(new ObjectArray), false);
    list.addResults(notUrls);
    EXPECT_EQ(list.countItems(), 8);
    list.endSearch(false);
    list.beginSearch(*description, provider.get());
    EXPECT_EQ(list.countItems(), 0);
    EXPECT_EQ(list.countCategories(), 0);
}

// Hits that come in while the list is shown are painted: its view is repainted for them, not
// only when something else repaints the window.
TEST(SearchResultList, HitsThatComeInWhileTheListIsShownRepaintItsView)
{
    ContextList list;
    auto provider = SharedPtr<CategoryProvider>::adopt(new CategoryProvider);
    auto description = SharedPtr<SearchDescription>::adopt(
        createSearchDescription(Url(String("file:///m/"), IUrl::kFolder), String("x"), 0));
    auto shown = SharedPtr<IView>::adopt(list.createView(CString("SearchResult"), Variant()));
    View* view = View::fromIView(shown.get());
    ASSERT_TRUE(view);
    view->setRect({0, 0, 200, 300});
    HeadlessWindow window(200, 300);
    window.setContent(view);
    // The search begins before the window is rendered, so whatever repaint an emptied list asks
    // for is used up there. After that only the new hit can make the window dirty.
    list.beginSearch(*description, provider.get());
    window.render();
    ASSERT_FALSE(window.isDirty());

    addUrls(list, {{"file:///m/notes.txt", IUrl::kFile}});
    EXPECT_TRUE(window.isDirty()) << "the hit is not painted until something else repaints";
    // Takes the view out while window and view both still exist, so neither is left pointing at
    // the other as the locals go.
    window.setContent(nullptr);
}

TEST(SearchResultList, ShowInContextAsksTheBrowserOnlyForHitsAndClosesTheViewerOnlyAfterARealSuccess)
{
    ContextList list;
    CloseCounter observer;
    list.addObserver(&observer);
    auto provider = SharedPtr<SearchProvider>::adopt(new SearchProvider);
    auto description = SharedPtr<SearchDescription>::adopt(
        createSearchDescription(Url(String("file:///m/"), IUrl::kFolder), String("x"), 0));
    list.beginSearch(*description, provider.get());
    addUrls(list, {{"file:///m/kick.wav", IUrl::kFile}});
    ASSERT_EQ(list.countItems(), 2); // the category row, then the hit

    struct Case
    {
        int32 row;
        bool answer;
        bool checkOnly;
        bool result;
        int32 closes;
    };
    // The first row sets the answer to true and still expects false, so a category row that did
    // reach the browser would fail here. The last two rows differ only in the check flag, and only
    // the real run may close the viewer.
    const Case cases[] = {
        {0, true, false, false, 0}, // a category row is not asked
        {1, false, false, false, 0},
        {1, true, true, true, 0},
        {1, true, false, true, 1},
    };
    for (const Case& c : cases)
    {
        list.answer = c.answer;
        // Reset for each case, so the count belongs to that command alone.
        observer.closes = 0;
        CommandMsg command{CString("Search"), CString("Show Result in Context"), nullptr,
                           c.checkOnly ? uint32(CommandMsg::kCheckOnly) : 0u};
        EXPECT_EQ(list.interpretCommand(command, ItemIndex::fromRow(c.row), nullptr), c.result) << c.row;
        EXPECT_EQ(observer.closes, c.closes) << c.row;
    }
    // Four commands but three questions: the category row never got as far as the browser.
    EXPECT_EQ(list.asked, (std::vector<std::string>{"m/kick.wav", "m/kick.wav check", "m/kick.wav"}));
    // The observer is declared after the list and so is destroyed before it. Without this the list
    // would keep a pointer to an object that is gone.
    list.removeObserver(&observer);
}

//------------------------------------------------------------------------------------------------
// The browser extender
//------------------------------------------------------------------------------------------------

namespace
{

class RecordingMenu final : public Uncounted<IContextMenu>
{
public:
    const char* getContextId() const override { return ""; }
    void setContextId(const char*) override {}
    tresult addCommandItem(const uchar16* title, const char*, const char*, ICommandHandler*) override
    {
        items.push_back(String(title).toUtf8());
        return kResultOk;
    }
    // Separators go into the same list as the commands, so one added by the extender would show in
    // the comparison.
    void addSeparator() override { items.push_back("-"); }
    IContextMenu* addSubMenu(const uchar16*) override { return nullptr; }
    std::vector<std::string> items;
};

class Extension final : public Object, public IBrowserExtension
{
public:
    explicit Extension(const char* entry) : entry(entry) {}
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IBrowserExtension, iid, object)
        return Object::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    int32 extendBrowserNodeMenu(IBrowserNode* node, IContextMenu* menu, IUnknownList* selection) override
    {
        menu->addCommandItem(String(entry).getChars(), "Test", entry, nullptr);
        heard.push_back(text(node->getTitle()) + (selection ? " with selection" : " alone"));
        return 0;
    }
    // Only the pointer is kept, so the text has to outlive the extension; the tests pass literals.
    const char* entry;
    std::vector<std::string> heard;
};

} // namespace

TEST(BrowserExtender, AsksEveryExtensionInOrderWithoutResettingTheMenuAndPassesNoListWithoutASelection)
{
    auto extender = SharedPtr<BrowserExtender>::adopt(new BrowserExtender);
    auto node = SharedPtr<BrowserNode>::adopt(new BrowserNode(String("Kick")));
    RecordingMenu menu;
    ObjectArray selection;
    EXPECT_FALSE(extender->extendMenu(node.get(), menu, &selection)); // nothing registered

    auto first = SharedPtr<Extension>::adopt(new Extension("First"));
    auto second = SharedPtr<Extension>::adopt(new Extension("Second"));
    extender->addExtension(first.get());
    extender->addExtension(second.get());
    EXPECT_TRUE(extender->extendMenu(node.get(), menu, &selection));
    EXPECT_TRUE(extender->extendMenu(node.get(), menu, nullptr));
    // The second call adds to the same menu, so four entries in this order show that the extender
    // neither clears the menu nor changes the order of registration.
    EXPECT_EQ(menu.items, (std::vector<std::string>{"First", "Second", "First", "Second"}));
    EXPECT_EQ(first->heard, (std::vector<std::string>{"Kick with selection", "Kick alone"}));

    // Termination gives the extensions up.
    extender->terminate();
    EXPECT_EQ(extender->countExtensions(), 0);
    // release() returns the references that remain. The test's own and this extra one make 2, so 1
    // afterwards means the extender holds none.
    first->retain();
    EXPECT_EQ(first->release(), 1);
}

//------------------------------------------------------------------------------------------------
// Closing a browser while it searches
//------------------------------------------------------------------------------------------------

TEST(SearchClosing, ABrowserClosedWhileItsSearcherIgnoresTheStopGoesAndTheSearchFinishesAlone)
{
    FakeClock clock;
    GetMainLoop().setTickSource(&clock);
    // Held outside the browser, so the test can still reach the gate after the browser has gone.
    auto provider = SharedPtr<DeafProvider>::adopt(new DeafProvider);
    auto browser = makeShared<Browser>(String("Closing"));
    browser->enableSearch();
    SearchComponent* search = browser->getSearch();
    ASSERT_NE(search, nullptr);
    search->setSearchProvider(provider.get());
    search->findParameter("searchTerms")->setValue(Variant::held(String("(a+)+c*")), true);
    clock.now += SearchComponent::kFirstSearchDelayMilliseconds;
    GetMainLoop().pump(0);
    ASSERT_EQ(search->getState(), SearchComponent::kSearching);
    // Waits until the searcher is really inside find(). Closing any earlier could meet a search
    // that has not begun, and then there would be nothing that ignores the stop.
    provider->gate->waitFor([&] { return provider->gate->running; });

    // The browser goes although its searcher goes on, and says so.
    DebugClearWarnings();
    // Destroys the browser while its searcher is blocked, which is why the close gives up after
    // its time limit and logs a warning. The plain search pointer above must not be used from here
    // on.
    browser = nullptr;
    // Still alive: the searcher was left to the search thread and not destroyed under it.
    EXPECT_FALSE(provider->gate->isGone());
    char warning[256] = {};
    // Index 0 is this warning because the list was cleared just before the close.
    ASSERT_EQ(DebugGetWarning(0, warning, sizeof(warning), nullptr), kResultOk);
    EXPECT_STREQ(warning, "The search did not stop within 1000 ms; it is left to finish");

    // The searcher ends on the thread that holds it; what it posts then reaches no one.
    provider->gate->set(&DeafGate::released);
    // Raised by the searcher's destructor, so once this returns find() has ended and the last
    // reference is dropped.
    provider->gate->waitFor([&] { return provider->gate->gone; });
    // Handles whatever the late hit and the end of the search may have posted. With the browser
    // gone, such a message must find no receiver and do nothing.
    GetMainLoop().pump(0);
    // The clock is a local of this test, so the loop has to stop using it before the function
    // returns.
    GetMainLoop().setTickSource(nullptr);
}
