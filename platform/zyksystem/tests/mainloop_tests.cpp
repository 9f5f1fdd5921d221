/*
 * Tests the main loop with its signal handler, and the tables that find atoms and objects by name.
 * Work comes in as posted messages, queued signals, change notices, timer tasks or process
 * signals, and pump() delivers it on the main thread and returns how many items it handled. The
 * fixture makes the test's thread the main thread and swaps the tick source for a clock moved by
 * hand, so delays are tested without waiting. The loop, the handler and the tables are shared, so
 * a test has to take back what it registered before its own objects go.
 */
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/iatomtable.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/objecttable.h"
#include "platform/zyksystem/processsignals.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Zyk;

namespace
{

// Time stands still until a test raises the value, which makes a delay exact to the tick.
struct FakeClock final : Uncounted<ITickSource>
{
    uint64 now = 1000;

    uint64 getTicks() override { return now; }
};

// A heap message that names itself and tells when it is released.
struct Note final : RefCounted<IMessage>
{
    std::string name;
    // Not owned, and null if nobody asks. The list has to outlive the message, which writes to it
    // from its destructor.
    std::vector<std::string>* released;

    Note(std::string name, std::vector<std::string>* released = nullptr)
        : name(std::move(name)), released(released)
    {
    }
    ~Note()
    {
        if (released)
            released->push_back(name);
    }
    const CString& getID() const override
    {
        // Static because the method returns a reference, which has to stay valid after the call.
        static CString none;
        return none;
    }
    int32 getArgCount() const override { return 0; }
    const Variant& getArg(int32) const override
    {
        static Variant none;
        return none;
    }
};

// Keeps no list of observers: the handler does that, with this object's address as the key.
struct Subject final : Uncounted<ISubject>
{
    void addObserver(IObserver* observer) override { GetSignalHandler().addObserver(this, observer); }
    void removeObserver(IObserver* observer) override { GetSignalHandler().removeObserver(this, observer); }
    void signal(IMessage& message) override { GetSignalHandler().performSignal(this, message); }
    void deferSignal(IMessage* message) override { GetSignalHandler().queueSignal(this, message); }
};

struct Observer final : Uncounted<IObserver>
{
    std::vector<std::string> heard;
    std::vector<std::thread::id> threads;
    // Runs after the message has been recorded, so it can look at the list to decide what to do.
    std::function<void()> onNotify;

    // Drops what is still queued for this address, so that nothing is delivered to an observer
    // that is gone.
    ~Observer() { GetSignalHandler().cancelMessages(this); }
    void notify(ISubject*, IMessage& message) override
    {
        // The cast is unchecked, so these observers may be sent nothing but Note messages.
        heard.push_back(static_cast<Note&>(message).name);
        threads.push_back(std::this_thread::get_id());
        if (onNotify)
            onNotify();
    }
};

struct Task final : Uncounted<ITimerTask>
{
    int32 calls = 0;
    std::function<void()> onCall;

    void onTimer() override
    {
        ++calls;
        if (onCall)
            onCall();
    }
};

// A time-out of 0 makes poll() answer at once with the number of ready handles. Nothing is read,
// so asking does not change the state of the handle.
bool isReadable(int32 handle)
{
    pollfd watch{handle, POLLIN, 0};
    return ::poll(&watch, 1, 0) == 1;
}

// A pump waits this long for a signal's wake-up, at most this often.
constexpr int32 kSignalWaitMs = 100;
// Together with the wait above this allows 100 * 100 ms, or ten seconds, before a test gives up.
constexpr int kSignalWaits = 100;

class MainLoopTest : public ::testing::Test
{
protected:
    IMainLoop& loop = GetMainLoop();
    ISignalHandler& handler = GetSignalHandler();
    FakeClock clock;
    Subject subject;
    Observer first, second;

    void SetUp() override
    {
        // A pump on another thread does nothing, so the thread that runs the test has to be named
        // first.
        loop.setMainThread();
        loop.setTickSource(&clock);
    }
    void TearDown() override
    {
        handler.cancelSignals(&subject);
        handler.cancelMessages(&first);
        handler.cancelMessages(&second);
        // The clock is a member and dies with the fixture, so the loop must not keep its address.
        loop.setTickSource(nullptr);
    }
};

} // namespace

TEST_F(MainLoopTest, DeferredSignalsArriveOnlyWhenTheLoopRuns)
{
    handler.addObserver(&subject, &first);
    // The handler takes over the message, so the test does not release it. Both calls end in the
    // same queue, since the subject forwards to queueSignal().
    subject.deferSignal(new Note("a"));
    handler.queueSignal(&subject, new Note("b"));
    EXPECT_TRUE(first.heard.empty());
    // 0 means that work is waiting now, and -1, as at the end of the test, that there is none.
    EXPECT_EQ(loop.getTimeUntilDue(), 0);
    EXPECT_EQ(loop.pump(0), 2);
    EXPECT_EQ(first.heard, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(loop.pump(0), 0);
    EXPECT_EQ(loop.getTimeUntilDue(), -1);
}

TEST_F(MainLoopTest, DelayedPostArrivesNoEarlierThanItsDelay)
{
    handler.postMessage(&first, new Note("late"), 100);
    EXPECT_EQ(loop.getTimeUntilDue(), 100);
    // Posted at 1000 with a delay of 100, the message is due at 1100. At 1099 nothing is delivered
    // and one tick is left.
    clock.now += 99;
    EXPECT_EQ(loop.pump(0), 0);
    EXPECT_TRUE(first.heard.empty());
    EXPECT_EQ(loop.getTimeUntilDue(), 1);
    clock.now += 1;
    EXPECT_EQ(loop.pump(0), 1);
    EXPECT_EQ(first.heard, std::vector<std::string>{"late"});
}

TEST_F(MainLoopTest, UrgentPostsGoFirstThenQueueOrderThenDueTime)
{
    handler.addObserver(&subject, &first);
    handler.postMessage(&first, new Note("timed 20"), 20);
    handler.postMessage(&first, new Note("timed 10"), 10);
    handler.queueSignal(&subject, new Note("signal"));
    handler.postMessage(&first, new Note("post 0"), 0);
    // A negative delay marks the message as urgent, so it overtakes what was queued before it.
    handler.postMessage(&first, new Note("urgent"), -1);
    // Now everything is due, so the result shows pure ordering: the urgent message, then the
    // signal and "post 0" in the order they were queued, then the timed ones by due time, 1010
    // before 1020, although they were posted the other way round.
    clock.now += 50;
    EXPECT_EQ(loop.pump(0), 5);
    EXPECT_EQ(first.heard, (std::vector<std::string>{"urgent", "signal", "post 0", "timed 10", "timed 20"}));
}

TEST_F(MainLoopTest, WorkQueuedDuringAPumpWaitsForTheNext)
{
    first.onNotify = [&]
    {
        // Posts once; without the check each delivery would post another message.
        if (first.heard.size() == 1)
            handler.postMessage(&first, new Note("urgent while pumping"), -1);
    };
    handler.postMessage(&first, new Note("one"), 0);
    // Even an urgent message is not drawn into the pump that is running, so the count stays at 1.
    EXPECT_EQ(loop.pump(0), 1);
    EXPECT_EQ(loop.pump(0), 1);
    EXPECT_EQ(first.heard, (std::vector<std::string>{"one", "urgent while pumping"}));
}

TEST_F(MainLoopTest, ChangeNoticesAreCoalescedPerSubject)
{
    std::vector<std::string> released;
    handler.addObserver(&subject, &first);
    EXPECT_EQ(handler.signalChange(&subject, new Note("changed 1", &released)), kResultOk);
    // The notice already waiting is kept and the new one is released at once, which the list below
    // confirms.
    EXPECT_EQ(handler.signalChange(&subject, new Note("changed 2", &released)), kResultFalse);
    EXPECT_EQ(released, std::vector<std::string>{"changed 2"});
    EXPECT_EQ(loop.pump(0), 1);
    EXPECT_EQ(first.heard, std::vector<std::string>{"changed 1"});
    // Once delivered, the next change is queued again.
    EXPECT_EQ(handler.signalChange(&subject, new Note("changed 3")), kResultOk);
    EXPECT_EQ(loop.pump(0), 1);
    EXPECT_EQ(first.heard.back(), "changed 3");
}

TEST_F(MainLoopTest, ForgettingAnObserverDuringAPumpDropsItsQueuedMessages)
{
    std::vector<std::string> released;
    handler.postMessage(&first, new Note("first", &released), 0);
    handler.postMessage(&second, new Note("for second", &released), 0);
    handler.addObserver(&subject, &second);
    handler.queueSignal(&subject, new Note("signal", &released));
    handler.signalChange(&subject, new Note("change", &released));
    // As if the first message's delivery destroyed the second observer.
    first.onNotify = [&] { handler.cancelMessages(&second); };
    // Four items were queued. The first delivery cancels the message for the second observer, and
    // a cancelled item is not counted, which leaves 3.
    EXPECT_EQ(loop.pump(0), 3); // the signal and the change reach no observer
    EXPECT_TRUE(second.heard.empty());
    // The second observer's message goes while the first is being told.
    EXPECT_EQ(released, (std::vector<std::string>{"for second", "first", "signal", "change"}));
    // Forgetting the subject lets a new change through.
    handler.cancelSignals(&subject);
    // This notice is not delivered here; TearDown() drops it through cancelSignals().
    EXPECT_EQ(handler.signalChange(&subject, new Note("again")), kResultOk);
}

TEST_F(MainLoopTest, MessagePostedFromAnotherThreadArrivesOnTheMainThread)
{
    // The fake clock stands still, while this test waits for another thread in real time.
    loop.setTickSource(nullptr);
    // Differs from the expected 0, so the check proves that the other thread's pump returned and
    // what it returned.
    int32 pumpedThere = -1;
    std::thread poster(
        [&]
        {
            pumpedThere = loop.pump(0); // not the main thread: does nothing
            handler.postMessage(&first, new Note("from afar"), 0);
        });
    int32 delivered = 0;
    for (int i = 0; i < 100 && delivered == 0; ++i)
        delivered = loop.pump(1000); // woken by the post, not by the time-out
    // Has to come before the thread's result is read, since the join makes its write visible here.
    poster.join();
    EXPECT_EQ(pumpedThere, 0);
    EXPECT_EQ(first.heard, std::vector<std::string>{"from afar"});
    ASSERT_EQ(first.threads.size(), 1u);
    EXPECT_EQ(first.threads[0], std::this_thread::get_id());
    EXPECT_TRUE(loop.isMainThread());
}

TEST_F(MainLoopTest, WakeUpHandleTellsAGuiLoopThatWorkWasQueued)
{
    int32 handle = loop.getWakeUpHandle();
    ASSERT_GE(handle, 0);
    // Clears any wake-up left from before, so that the handle starts out quiet.
    loop.pump(0);
    EXPECT_FALSE(isReadable(handle));
    std::thread poster([&] { handler.postMessage(&first, new Note("wake"), 0); });
    // After the join the post has surely happened, so the handle can be checked without waiting.
    poster.join();
    EXPECT_TRUE(isReadable(handle));
    EXPECT_EQ(loop.pump(0), 1);
    EXPECT_FALSE(isReadable(handle));
}

TEST_F(MainLoopTest, WorkQueuedOnTheMainThreadLeavesTheHandleQuietAndIsDeliveredByTheNextPump)
{
    const int32 handle = loop.getWakeUpHandle();
    ASSERT_GE(handle, 0);
    loop.pump(0);
    handler.postMessage(&first, new Note("posted here"), 0);
    // A post from the main thread needs no wake-up, because the loop cannot be waiting while its
    // own thread runs this code.
    EXPECT_FALSE(isReadable(handle));
    // The loop's driver asks for the time until due work before it waits: none.
    EXPECT_EQ(loop.getTimeUntilDue(), 0);
    EXPECT_EQ(loop.pump(1000), 1);
}

// A process signal wakes the loop and is heard on the main thread from the next pump, once for
// each that arrived; without a listener the signal's earlier action is back.
TEST_F(MainLoopTest, ProcessSignalsAreHeardOnTheMainThreadFromThePump)
{
    class Heard final : public IProcessSignalListener
    {
    public:
        std::vector<int32> signals;
        std::vector<bool> onMainThread;
        void onProcessSignal(int32 signalNumber) override
        {
            signals.push_back(signalNumber);
            onMainThread.push_back(GetMainLoop().isMainThread());
        }
    } heard;
    struct sigaction before = {};
    ::sigaction(SIGHUP, nullptr, &before);
    const int32 handle = loop.getWakeUpHandle();
    loop.pump(0);
    // The listener is a local object, so it has to be taken out again before the test returns.
    SetProcessSignalListener(&heard);
    std::thread sender(
        []
        {
            // The sender keeps the signals blocked so that the process hands them to the main
            // thread: a sanitizer defers a signal that lands on a thread until its next
            // intercepted call, and drops it when that thread ends first.
            sigset_t mask;
            sigemptyset(&mask);
            sigaddset(&mask, SIGTERM);
            sigaddset(&mask, SIGHUP);
            ::pthread_sigmask(SIG_BLOCK, &mask, nullptr);
            ::kill(::getpid(), SIGTERM);
            ::kill(::getpid(), SIGHUP);
        });
    sender.join();
    ::raise(SIGINT);
    // The signals may already have been caught, but the listener is called from pump(), where
    // ordinary code may run, and not from the signal handler.
    EXPECT_TRUE(heard.signals.empty()) << "nothing is done in the handler";
    // A waiting pump wakes for them (a sanitizer may hand a signal over a little later).
    const auto pumpUntilHeard = [&](size_t count)
    {
        for (int i = 0; i < kSignalWaits && heard.signals.size() < count; ++i)
            loop.pump(kSignalWaitMs);
    };
    pumpUntilHeard(3);
    // This is not the order of sending: SIGINT was raised last and is heard before SIGHUP.
    EXPECT_EQ(heard.signals, (std::vector<int32>{SIGTERM, SIGINT, SIGHUP}));
    EXPECT_EQ(heard.onMainThread, (std::vector<bool>{true, true, true}));
    ::raise(SIGTERM);
    ::raise(SIGTERM);
    // raise() returns after the handler has run, so the two signals are caught one after the other
    // and counted separately: 3 + 2 = 5.
    pumpUntilHeard(5);
    EXPECT_EQ(heard.signals.size(), 5u) << "a second signal is heard again";
    EXPECT_FALSE(isReadable(handle));
    SetProcessSignalListener(nullptr);
    struct sigaction after = {};
    ::sigaction(SIGHUP, nullptr, &after);
    // Taking the listener out brings back the action that was in force before, with SIGHUP as the
    // sample.
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(MainLoopTest, TimerTasksRepeatOnTheirIntervalUntilRemoved)
{
    Task fast, slow;
    ASSERT_EQ(loop.addTimerTask(&fast, 50), kResultOk);
    ASSERT_EQ(loop.addTimerTask(&slow, 200), kResultOk);
    // The nearest of the two due times counts: 50, not 200.
    EXPECT_EQ(loop.getTimeUntilDue(), 50);
    clock.now += 49;
    EXPECT_EQ(loop.pump(0), 0);
    clock.now += 1;
    EXPECT_EQ(loop.pump(0), 1);
    clock.now += 50;
    loop.pump(0);
    EXPECT_EQ(fast.calls, 2);
    // Late by much: one call, not a burst.
    clock.now += 1000;
    // The clock stands at 2100. The fast task has been due since 1150 and the slow one since 1200,
    // and both get a single call.
    loop.pump(0);
    EXPECT_EQ(fast.calls, 3);
    EXPECT_EQ(slow.calls, 1);
    // A task removed by another task's call in the same pump is not called.
    fast.onCall = [&] { loop.removeTimerTask(&slow); };
    clock.now += 1000;
    // Both tasks are due again, and the fast one goes first and removes the other, so pump() has
    // to check that a task is still registered before calling it.
    loop.pump(0);
    EXPECT_EQ(fast.calls, 4);
    EXPECT_EQ(slow.calls, 1);
    EXPECT_EQ(loop.removeTimerTask(&slow), kResultFalse);
    EXPECT_EQ(loop.removeTimerTask(&fast), kResultOk);
    clock.now += 1000;
    EXPECT_EQ(loop.pump(0), 0);
    EXPECT_EQ(loop.getTimeUntilDue(), -1);
}

// A timer's posts for now go out in the timer's own pump (a GUI loop would otherwise pass once
// more at once just for them), once: what those deliveries post, and a timer's later posts,
// wait for their turn.
TEST_F(MainLoopTest, WhatATimerPostsForNowIsDeliveredInTheSamePumpOnce)
{
    Task tick;
    tick.onCall = [&]
    {
        handler.postMessage(&first, new Note("now"), 0);
        handler.postMessage(&first, new Note("later"), 5);
    };
    first.onNotify = [&]
    {
        // Answers just the first kind of message; otherwise the deliveries would keep posting for
        // ever.
        if (first.heard.back() == "now")
            handler.postMessage(&first, new Note("posted by a delivery"), 0);
    };
    ASSERT_EQ(loop.addTimerTask(&tick, 10), kResultOk);
    clock.now += 10;
    EXPECT_EQ(loop.pump(0), 2) << "the timer and its post for now";
    EXPECT_EQ(first.heard, (std::vector<std::string>{"now"}));
    // The clock has not moved, so neither the timer nor "later", due at 1015, is ready: the one
    // item is what the delivery posted.
    EXPECT_EQ(loop.pump(0), 1);
    EXPECT_EQ(first.heard, (std::vector<std::string>{"now", "posted by a delivery"}));
    // The task is a local object and the loop outlives it, so it has to be removed before the test
    // ends.
    loop.removeTimerTask(&tick);
    clock.now += 5;
    EXPECT_EQ(loop.pump(0), 1);
    EXPECT_EQ(first.heard.back(), "later");
}

TEST_F(MainLoopTest, ATimerTaskDestroyedByAnotherInTheSamePumpIsNotCalled)
{
    // Hides the fixture's observer of the same name; here it is a timer task.
    Task first;
    Task* second = new Task;
    first.onCall = [&]
    {
        // Removed before it is deleted, so that the loop holds no pointer to freed memory.
        loop.removeTimerTask(second);
        delete second; // the sanitizer catches a later call
        second = nullptr;
    };
    // Both tasks fall due at 1010, and the test relies on the one added first being called first.
    ASSERT_EQ(loop.addTimerTask(&first, 10), kResultOk);
    ASSERT_EQ(loop.addTimerTask(second, 10), kResultOk);
    clock.now += 10;
    EXPECT_EQ(loop.pump(0), 1);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second, nullptr);
    loop.removeTimerTask(&first);
}

TEST(AtomTable, SameNameGivesTheSameSubject)
{
    IAtomTable& table = GetAtomTable();
    auto a = SharedPtr<IAtom>::adopt(table.createAtom("Test.Settings"));
    auto b = SharedPtr<IAtom>::adopt(table.createAtom("Test.Settings"));
    auto c = SharedPtr<IAtom>::adopt(table.createAtom("Test.Other"));
    ASSERT_TRUE(a && c);
    // Compares the objects' addresses: a second request for a name gives the same atom, with a
    // reference of its own.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_STREQ(a->getName(), "Test.Settings");
    EXPECT_EQ(table.createAtom(""), nullptr);
    EXPECT_EQ(table.createAtom(nullptr), nullptr);
    UnknownPtr<ISubject> subject(a.get());
    // The interface has to lead to the same address, because observers are registered under the
    // subject's address.
    EXPECT_EQ(subject.get(), static_cast<ISubject*>(a.get()));
}

TEST(AtomTable, ObserversStayRegisteredWhenNobodyHoldsTheAtom)
{
    Observer observer;
    {
        auto atom = SharedPtr<IAtom>::adopt(GetAtomTable().createAtom("Test.AutoSave"));
        // The only reference held here ends with the block, yet the registration has to survive
        // until the name is asked for again.
        atom->addObserver(&observer);
    }
    auto atom = SharedPtr<IAtom>::adopt(GetAtomTable().createAtom("Test.AutoSave"));
    // Lives on the stack, so it must be signalled directly: a queue would keep the message and
    // release it later.
    Note message("AutoSave");
    atom->signal(message);
    // Heard without a pump, since signal() delivers before it returns.
    EXPECT_EQ(observer.heard, std::vector<std::string>{"AutoSave"});
    atom->removeObserver(&observer);
}

TEST(ObjectTable, FindsObjectsByNameIDAndUrl)
{
    IObjectTable& table = GetObjectTable();
    Subject root, monitor;
    const UIDBytes id{0x5C75B5D8, 0xD2CD, 0x4F40, 0xB1, 0x3D, 0x38, 0x9E, 0x7B, 0x10, 0xCF, 0xB4};
    ASSERT_EQ(table.registerObject(&root, UIDBytes(), "testapp", 1), kResultOk);
    ASSERT_EQ(table.registerObject(&monitor, id, "Test/Monitor", 0), kResultOk);
    // kResultFalse reports that the name is taken, whereas the next call fails because it brings
    // neither a name nor an ID to be found by.
    EXPECT_EQ(table.registerObject(&monitor, UIDBytes(), "testapp", 0), kResultFalse);
    EXPECT_EQ(table.registerObject(&root, UIDBytes(), "", 0), kResultFailed);
    EXPECT_EQ(table.getObjectByName("testapp"), &root);
    EXPECT_EQ(table.getObjectByName("TESTAPP"), nullptr);
    EXPECT_EQ(table.getObjectByID(id), &monitor);

    struct Case
    {
        const char* url;
        IUnknown* expected;
    };
    // The scheme has to be "object" or empty. Slashes at either end and everything from "?" on are
    // dropped, and the rest must be a complete name: "Test/Monitor" is one name, and
    // "testapp/Missing" does not fall back to "testapp".
    const Case cases[] = {
        {"object://testapp", &root},
        {"object://testapp/", &root},
        {"://testapp", &root},
        {"object://Test/Monitor", &monitor},
        {"object:///Test/Monitor?x=1", &monitor},
        {"file://testapp", nullptr},
        {"testapp", nullptr},
        {"object://", nullptr},
        {"object://testapp/Missing", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.getObjectByUrl(c.url), c.expected) << (c.url ? c.url : "null");

    // The objects are local, so they have to leave the shared table before the test returns.
    EXPECT_EQ(table.unregisterObject(&root), kResultOk);
    EXPECT_EQ(table.unregisterObject(&root), kResultFalse);
    EXPECT_EQ(table.getObjectByName("testapp"), nullptr);
    EXPECT_EQ(table.unregisterObject(&monitor), kResultOk);
    EXPECT_EQ(table.getObjectByID(id), nullptr);
}

// Lookups, refusals and removals answer alike whether the table is scanned or indexed.
TEST(ObjectTable, AnswersAlikeOnBothSidesOfTheIndexSize)
{
    IObjectTable& table = GetObjectTable();
    constexpr size_t kIndexFrom = ObjectTable::kIndexFrom;
    auto nameOf = [](size_t i) { return "Test/Indexed" + std::to_string(i); };
    // Every third entry has a name only, every fifth an ID only; the rest have both.
    auto hasName = [](size_t i) { return i % 5 != 4; };
    // The second condition covers entries that both rules would leave empty. Entry 9 is divisible
    // by 3 and 9 % 5 is 4, so it would have neither a name nor an ID and be refused; it gets an
    // ID.
    auto hasID = [&](size_t i) { return i % 3 != 0 || !hasName(i); };
    auto idOf = [&](size_t i)
    { return hasID(i) ? UIDBytes{uint32(0xA11CE000 + i), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10} : UIDBytes(); };
    // Covers a tiny table, the sizes just below, at and just above the change to the index, and
    // one well beyond it.
    for (size_t count : {size_t(2), kIndexFrom - 1, kIndexFrom, kIndexFrom + 1, 4 * kIndexFrom})
    {
        SCOPED_TRACE(count);
        // Created at full size, because the table keeps the objects' addresses and a growing
        // vector would move them.
        std::vector<Subject> objects(count);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(table.registerObject(&objects[i], idOf(i), hasName(i) ? nameOf(i).c_str() : "", 0),
                      kResultOk);
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(table.getObjectByName(nameOf(i).c_str()), hasName(i) ? &objects[i] : nullptr) << i;
            EXPECT_EQ(table.getObjectByUrl(("object://" + nameOf(i)).c_str()),
                      hasName(i) ? &objects[i] : nullptr);
            // For an entry without an ID this asks for the empty ID, which must find nothing
            // although several entries have none.
            EXPECT_EQ(table.getObjectByID(idOf(i)), hasID(i) ? &objects[i] : nullptr) << i;
        }

        // A taken name or ID is refused and changes nothing.
        Subject extra;
        // Picks the last entry that has a name. Nameless entries are five apart, so the one before
        // is named: with a count of 5, entry 4 has none and 3 is taken.
        const size_t named = hasName(count - 1) ? count - 1 : count - 2;
        EXPECT_EQ(table.registerObject(&extra, UIDBytes(), nameOf(named).c_str(), 0), kResultFalse);
        // The name is free but the ID is not, since 1 % 3 is not 0. The lookup that follows shows
        // that the name was not entered before the ID was refused.
        EXPECT_EQ(table.registerObject(&extra, idOf(1), "Test/IndexedExtra", 0), kResultFalse);
        EXPECT_EQ(table.getObjectByName("Test/IndexedExtra"), nullptr);
        EXPECT_EQ(table.getObjectByName(nameOf(named).c_str()), &objects[named]);
        EXPECT_EQ(table.getObjectByID(idOf(1)), &objects[1]);

        // Removing every other entry leaves the rest found, and frees its name and ID.
        for (size_t i = 0; i < count; i += 2)
            EXPECT_EQ(table.unregisterObject(&objects[i]), kResultOk);
        for (size_t i = 0; i < count; ++i)
        {
            const bool kept = i % 2 == 1;
            EXPECT_EQ(table.getObjectByName(nameOf(i).c_str()), kept && hasName(i) ? &objects[i] : nullptr)
                << i;
            EXPECT_EQ(table.getObjectByID(idOf(i)), kept && hasID(i) ? &objects[i] : nullptr) << i;
        }
        // Takes its name and its ID from two different removed entries, so both must have been
        // freed, each on its own.
        EXPECT_EQ(table.registerObject(&extra, idOf(2), nameOf(0).c_str(), 0), kResultOk);
        EXPECT_EQ(table.getObjectByName(nameOf(0).c_str()), &extra);
        EXPECT_EQ(table.getObjectByID(idOf(2)), &extra);

        EXPECT_EQ(table.unregisterObject(&extra), kResultOk);
        // The even entries went earlier, so the odd ones are left. They must go before the vector
        // is destroyed, and the next count uses the same names and IDs again.
        for (size_t i = 1; i < count; i += 2)
            EXPECT_EQ(table.unregisterObject(&objects[i]), kResultOk);
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(table.getObjectByName(nameOf(i).c_str()), nullptr) << i;
            EXPECT_EQ(table.getObjectByID(idOf(i)), nullptr) << i;
        }
    }
}
