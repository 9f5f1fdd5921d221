/*
 * Checks the system services as callers see them: ticks, identifiers, hashing, allocation, locks,
 * signal delivery, debug warnings and process exit. The signal tests work on the handler from
 * GetSignalHandler, which keeps plain addresses, so subjects and observers must be cancelled there
 * before they die; the fixture does it in TearDown, the heap types in their destructors.
 * performSignal reaches an observer's notify at once, while queueSignal, signalChange and
 * postMessage wait for dispatchPending. Message destructors write their names to a list, which
 * shows when a message was let go.
 */
#include "platform/base/gccstringwarnings.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/imemoryallocator.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/isyncprimitive.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istring.h"
#include "platform/zyktext/variant.h"
#include "platform/zyktext/zyktext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Zyk;

namespace
{

// A heap message that counts its references and records its release.
struct TestMessage final : RefCounted<IMessage>
{
    std::string name;
    // Not owned, and must outlive the message. Null turns the recording off, as for the stack
    // messages given to performSignal.
    std::vector<std::string>* released;

    TestMessage(std::string name, std::vector<std::string>* released)
        : name(std::move(name)), released(released)
    {
    }
    ~TestMessage()
    {
        if (released)
            released->push_back(name);
    }
    const CString& getID() const override
    {
        // Static because the method returns a reference, which must stay valid after the call.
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

struct TestSubject : Uncounted<ISubject>
{
    // The tests register and signal through the handler directly, so these can stay empty.
    void addObserver(IObserver*) override {}
    void removeObserver(IObserver*) override {}
    void signal(IMessage&) override {}
    void deferSignal(IMessage*) override {}
};

struct TestObserver : Uncounted<IObserver>
{
    // Holds copies of the names, since a message may be destroyed as soon as its delivery ends.
    std::vector<std::string> heard;
    std::function<void()> onNotify;

    void notify(ISubject*, IMessage& message) override
    {
        // The cast is unchecked, so these observers may be sent nothing but TestMessage objects.
        heard.push_back(static_cast<TestMessage&>(message).name);
        // Runs after the name is recorded, so a hook can count the present message: heard.size()
        // == 1 means the first delivery.
        if (onNotify)
            onNotify();
    }
};

// Heap objects that forget themselves when destroyed, as the framework's objects do.
struct HeapSubject final : TestSubject
{
    ~HeapSubject() { GetSignalHandler().cancelSignals(this); }
};
struct HeapObserver final : TestObserver
{
    ~HeapObserver() { GetSignalHandler().cancelMessages(this); }
};

// Logs what it hears as "<id>:<message>" into a log shared by several observers.
struct LoggingObserver final : Uncounted<IObserver>
{
    int id;
    std::vector<std::string>* log;

    LoggingObserver(int id, std::vector<std::string>* log) : id(id), log(log) {}
    ~LoggingObserver() { GetSignalHandler().cancelMessages(this); }
    void notify(ISubject*, IMessage& message) override
    {
        // Observer 2 hearing u2 logs "2:u2".
        log->push_back(std::to_string(id) + ":" + static_cast<TestMessage&>(message).name);
    }
};

// count subjects and count observers, each with traffic of every kind, and one busy observer
// with count posts; a third of them is destroyed and a third cancelled before delivery.
struct TrafficCase
{
    const char* name;
    int count;
};

class ForgettingWithTraffic : public ::testing::TestWithParam<TrafficCase>
{
};

// count observers on the heap; while observer `actor` is told, it destroys observer `victim`
// (kSubject: the subject).
struct DestructionCase
{
    const char* name;
    int count;
    // actor and victim are positions in registration order, counted from 0. They index the
    // observer vector unchecked, so both must stay below count; victim alone may be kSubject
    // instead.
    int actor;
    int victim;
};
// Negative, so it cannot be mistaken for an observer's position.
constexpr int kSubject = -1;

class DestroyedDuringSignal : public ::testing::TestWithParam<DestructionCase>
{
};

class SignalHandlerTest : public ::testing::Test
{
protected:
    ISignalHandler& handler = GetSignalHandler();
    TestSubject subject;
    TestObserver first, second;
    std::vector<std::string> released;

    void TearDown() override
    {
        // The subject and observers are members about to die. Dropping their pending messages here
        // also runs the message destructors while the released list still exists.
        handler.cancelSignals(&subject);
        handler.cancelMessages(&first);
        handler.cancelMessages(&second);
    }
    // The new reference passes to the handler, which releases it after delivery, on cancelling, or
    // when a post is refused. A test must not release it again.
    TestMessage* heapMessage(const char* name) { return new TestMessage(name, &released); }
};

} // namespace

TEST(SystemTicks, AreMonotonic)
{
    uint64 a = GetSystemTicks();
    uint64 b = GetSystemTicks();
    // Equal values are allowed, because both calls can fall within one tick.
    EXPECT_GE(b, a);
    EXPECT_GT(a, 0u);
}

TEST(CreateUID, GivesDistinctVersionFourIdentifiers)
{
    UIDBytes a, b;
    ASSERT_EQ(CreateUID(a), kResultOk);
    ASSERT_EQ(CreateUID(b), kResultOk);
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.isNull());
    EXPECT_EQ(a.data3 >> 12, 4);
    // The two top bits must be binary 10: 0x80 to 0xBF pass, while 0x7F leaves 0x40 and 0xC0
    // leaves 0xC0.
    EXPECT_EQ(a.data4[0] & 0xC0, 0x80);
}

TEST(Hash, IsMurmur3AndDependsOnTheSeed)
{
    EXPECT_EQ(Hash(0, "", 0), 0u);
    EXPECT_EQ(Hash(0, "hello", 5), 0x248BFA47u);
    EXPECT_EQ(Hash(1, "", 0), 0x514E28B7u);
    EXPECT_NE(Hash(0, "abcd", 4), Hash(1, "abcd", 4));
    // A null pointer gives 0 despite the length of 4, instead of being read.
    EXPECT_EQ(Hash(0, nullptr, 4), 0u);
}

TEST(MemoryAllocator, GivesAlignedBlocksAndFailsOnRequest)
{
    IMemoryAllocator& allocator = GetMemoryAllocator();
    EXPECT_EQ(allocator.allocate(0), nullptr);
    // Null is accepted, so a caller can free the result of a failed allocation without testing it.
    allocator.free(nullptr);
    for (size_t size : {size_t(1), size_t(33), size_t(864), size_t(1) << 20})
    {
        auto* block = static_cast<unsigned char*>(allocator.allocate(size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % IMemoryAllocator::kBlockAlignmentBytes, 0u) << size;
        std::fill(block, block + size, 0xA5); // the whole block is the caller's
        allocator.free(block);
    }

    // The count runs down by one with each failed request: two fail and the third succeeds.
    allocator.failNextAllocations(2);
    EXPECT_EQ(allocator.allocate(64), nullptr);
    EXPECT_EQ(allocator.allocate(64), nullptr);
    void* block = allocator.allocate(64);
    EXPECT_NE(block, nullptr);
    allocator.free(block);

    // A new count replaces the old one, so 0 calls off the five failures. A count left pending
    // would fail allocations made after this test.
    allocator.failNextAllocations(5);
    allocator.failNextAllocations(0);
    block = allocator.allocate(64);
    EXPECT_NE(block, nullptr);
    allocator.free(block);
}

TEST(SyncPrimitive, ExcludesOtherThreadsAndIsRecursive)
{
    void* object = nullptr;
    EXPECT_EQ(CreateSyncPrimitive(IUnknown::iid, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(CreateSyncPrimitive(ISyncPrimitive::iid, &object), kResultOk);
    // adopt takes over the reference the call handed out and adds none of its own.
    auto lock = SharedPtr<ISyncPrimitive>::adopt(static_cast<ISyncPrimitive*>(object));

    lock->enter();
    lock->enter(); // the holder may enter again
    lock->leave();
    lock->leave();

    // A plain long, so unlocked increments from two threads could overwrite each other. With the
    // lock none is lost and 2 x 20000 gives 40000.
    long counter = 0;
    auto work = [&]
    {
        for (int i = 0; i < 20000; ++i)
        {
            lock->enter();
            ++counter;
            lock->leave();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
}

TEST(AdvancedLock, TheReadWriteLockLetsReadersInTogetherAndAWriterAlone)
{
    void* object = nullptr;
    // IUnknown::iid serves as a class UID that names no lock. An unknown class and, below, a known
    // class asked for a wrong interface fail with different codes.
    EXPECT_EQ(CreateAdvancedLock(IUnknown::iid, IAdvancedLock::iid, &object), kClassNotRegistered);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CreateAdvancedLock(kReadWriteLockClass, ISyncPrimitive::iid, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(CreateAdvancedLock(kReadWriteLockClass, IAdvancedLock::iid, &object), kResultOk);
    auto lock = SharedPtr<IAdvancedLock>::adopt(static_cast<IAdvancedLock*>(object));

    {
        // A second reader on another thread gets in while the first reads.
        AdvancedLockGuard reading(*lock, IAdvancedLock::kShared);
        // Needs no atomic: join puts the reader's write before the check.
        bool entered = false;
        std::thread reader(
            [&]
            {
                AdvancedLockGuard alsoReading(*lock, IAdvancedLock::kShared);
                entered = true;
            });
        // This thread keeps its shared hold while it waits, so a lock admitting a single reader
        // would hang here rather than fail an expectation.
        reader.join();
        EXPECT_TRUE(entered);
    }

    long counter = 0;
    auto write = [&]
    {
        for (int i = 0; i < 20000; ++i)
        {
            // The guard lasts for one pass of the loop, so the lock is given up after each
            // increment and the writers can take turns.
            AdvancedLockGuard writing(*lock, IAdvancedLock::kExclusive);
            ++counter;
        }
    };
    std::thread a(write), b(write);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
}

TEST_F(SignalHandlerTest, ImmediateSignalReachesEachObserverOnce)
{
    handler.addObserver(&subject, &first);
    // Registering twice counts once: first hears one message, and a single removeObserver takes it
    // off, so the next one returns kResultFalse.
    handler.addObserver(&subject, &first);
    handler.addObserver(&subject, &second);
    TestMessage message("changed", nullptr);
    handler.performSignal(&subject, message);
    EXPECT_EQ(first.heard, std::vector<std::string>{"changed"});
    EXPECT_EQ(second.heard, std::vector<std::string>{"changed"});

    EXPECT_EQ(handler.removeObserver(&subject, &first), kResultOk);
    EXPECT_EQ(handler.removeObserver(&subject, &first), kResultFalse);
    handler.performSignal(&subject, message);
    EXPECT_EQ(first.heard.size(), 1u);
    EXPECT_EQ(second.heard.size(), 2u);
}

TEST_F(SignalHandlerTest, ObserverRemovedDuringDeliveryIsNotCalled)
{
    handler.addObserver(&subject, &first);
    handler.addObserver(&subject, &second);
    // first is told before second, so the removal comes while second still waits its turn.
    // Delivery has to notice it midway and not work from the list as it stood at the start.
    first.onNotify = [&] { handler.removeObserver(&subject, &second); };
    TestMessage message("changed", nullptr);
    handler.performSignal(&subject, message);
    EXPECT_EQ(first.heard.size(), 1u);
    EXPECT_TRUE(second.heard.empty());
}

TEST_P(DestroyedDuringSignal, NoOneDestroyedIsCalledOrTouched)
{
    const DestructionCase& c = GetParam();
    ISignalHandler& handler = GetSignalHandler();
    HeapSubject* subject = new HeapSubject;
    std::vector<HeapObserver*> observers;
    for (int i = 0; i < c.count; i++)
    {
        observers.push_back(new HeapObserver);
        handler.addObserver(subject, observers.back());
    }
    bool done = false;
    observers[c.actor]->onNotify = [&]
    {
        // Keeps a repeated call from deleting the victim twice.
        if (done)
            return;
        done = true;
        if (c.victim == kSubject)
        {
            delete subject;
            // Deleting null does nothing, so the cleanup at the end of the test can delete every
            // pointer, whoever died during delivery.
            subject = nullptr;
            return;
        }
        delete observers[c.victim]; // the sanitizer catches a later call
        observers[c.victim] = nullptr;
    };
    TestMessage message("changed", nullptr);
    // performSignal works on its own copy of the pointer, so nulling subject in the hook tells it
    // nothing. It learns of a death through the cancel call in the destructor.
    handler.performSignal(subject, message);

    EXPECT_TRUE(done);
    for (int i = 0; i < c.count; i++)
    {
        if (!observers[i])
            continue;
        // Once the subject is gone, the observers after the one that destroyed it hear nothing.
        std::size_t expected = (c.victim == kSubject && i > c.actor) ? 0 : 1;
        // In SubjectOfTwelve, observers 0 to 5 heard one message and 6 to 11 none. When an
        // observer is the victim, all the survivors hear it once.
        EXPECT_EQ(observers[i]->heard.size(), expected) << "observer " << i;
    }
    for (HeapObserver* observer : observers)
        delete observer;
    delete subject;
}

INSTANTIATE_TEST_SUITE_P(ShortAndLongLists, DestroyedDuringSignal,
                         ::testing::Values(DestructionCase{"NextObserverOfThree", 3, 0, 1},
                                           DestructionCase{"LastObserverOfThree", 3, 0, 2},
                                           DestructionCase{"EarlierObserverOfThree", 3, 2, 0},
                                           DestructionCase{"SubjectOfThree", 3, 0, kSubject},
                                           DestructionCase{"NextObserverOfTwelve", 12, 3, 4},
                                           DestructionCase{"LastObserverOfTwelve", 12, 0, 11},
                                           DestructionCase{"SubjectOfTwelve", 12, 5, kSubject}),
                         [](const ::testing::TestParamInfo<DestructionCase>& info)
                         { return std::string(info.param.name); });

TEST_F(SignalHandlerTest, QueuedSignalsWaitForDispatchAndAreReleased)
{
    handler.addObserver(&subject, &first);
    handler.queueSignal(&subject, heapMessage("a"));
    handler.queueSignal(&subject, heapMessage("b"));
    EXPECT_TRUE(first.heard.empty());
    // A signal queued while dispatching waits for the next dispatch.
    first.onNotify = [&]
    {
        // Limits the queueing to the first delivery: "a" queues "c", while "b" finds two names in
        // heard and queues nothing.
        if (first.heard.size() == 1)
            handler.queueSignal(&subject, heapMessage("c"));
    };
    // The result counts deliveries: "a" and "b" now, "c" in the next call.
    EXPECT_EQ(handler.dispatchPending(GetSystemTicks()), 2);
    EXPECT_EQ(first.heard, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(handler.dispatchPending(GetSystemTicks()), 1);
    EXPECT_EQ(released, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(SignalHandlerTest, ForgettingDropsPendingMessages)
{
    handler.addObserver(&subject, &first);
    handler.queueSignal(&subject, heapMessage("queued"));
    handler.postMessage(&second, heapMessage("posted"), 0);
    handler.cancelSignals(&subject);
    handler.cancelMessages(&second);
    // Cancelling releases the messages itself, without waiting for a dispatch.
    EXPECT_EQ(released, (std::vector<std::string>{"queued", "posted"}));
    EXPECT_EQ(handler.dispatchPending(GetSystemTicks()), 0);
    TestMessage message("after", nullptr);
    // cancelSignals removed the registration of first as well, so even an immediate signal finds
    // no observer.
    handler.performSignal(&subject, message);
    EXPECT_TRUE(first.heard.empty());
}

TEST_F(SignalHandlerTest, PostedMessageIsDeliveredWhenDue)
{
    // The test passes the time to dispatchPending itself, so it can move past the delay of 500
    // without sleeping.
    uint64 now = GetSystemTicks();
    handler.postMessage(&first, heapMessage("late"), 500);
    // Posted after now was read, yet due at now: a delay of 0 must not depend on ticks that pass
    // in between.
    handler.postMessage(&first, heapMessage("soon"), 0);
    EXPECT_EQ(handler.dispatchPending(now), 1);
    EXPECT_EQ(first.heard, std::vector<std::string>{"soon"});
    EXPECT_EQ(handler.dispatchPending(now + 10000), 1);
    EXPECT_EQ(first.heard, (std::vector<std::string>{"soon", "late"}));
    // A post without a receiver fails but still consumes the message, so the caller has nothing to
    // release.
    EXPECT_EQ(handler.postMessage(nullptr, heapMessage("nobody"), 0), kResultFailed);
    EXPECT_EQ(released.back(), "nobody");
}

ZYK_BEGIN_GCC12_STRING_BUILDING
TEST_P(ForgettingWithTraffic, OnlyLiveObjectsHearAndEveryMessageIsReleasedOnce)
{
    const int count = GetParam().count;
    ISignalHandler& handler = GetSignalHandler();
    // Declared before the observers and subjects, so the lists are destroyed after them and can
    // still take entries while those objects cancel their traffic.
    std::vector<std::string> released, created, log;
    auto message = [&](std::string name, int i)
    {
        created.push_back(name + std::to_string(i));
        return new TestMessage(created.back(), &released);
    };
    TestObserver listener;
    std::vector<std::unique_ptr<LoggingObserver>> observers;
    std::vector<std::unique_ptr<HeapSubject>> subjects;
    // Its id is count, one past the ids 0 to count - 1 of the other observers.
    auto busy = std::make_unique<LoggingObserver>(count, &log);
    const uint64 now = GetSystemTicks();
    for (int i = 0; i < count; ++i)
    {
        observers.push_back(std::make_unique<LoggingObserver>(i, &log));
        subjects.push_back(std::make_unique<HeapSubject>());
        handler.addObserver(subjects[i].get(), &listener);
        handler.postMessage(observers[i].get(), message("p", i), 0);
        // Not yet due at the first dispatch, so no "t" message may appear in the log.
        if (i % 2)
            handler.postMessage(observers[i].get(), message("t", i), 1000);
        // A delay of -1 goes ahead of everything posted with 0: u2 is heard before b0, which was
        // posted earlier.
        if (i % 3 == 2)
            handler.postMessage(observers[i].get(), message("u", i), -1);
        handler.queueSignal(subjects[i].get(), message("s", i));
        EXPECT_EQ(handler.signalChange(subjects[i].get(), message("c", i)), kResultOk);
        // The notice "c" is still waiting, so a second one for the same subject is turned down
        // with kResultFalse. Its message is released all the same.
        EXPECT_EQ(handler.signalChange(subjects[i].get(), message("x", i)), kResultFalse);
        handler.postMessage(busy.get(), message("b", i), 0);
    }
    handler.postMessage(busy.get(), message("late", count), 1000);

    // The remainder by 3 decides the fate. With count 16, the six pairs 0, 3 to 15 are destroyed,
    // the five pairs 1, 4 to 13 are cancelled and the five pairs 2, 5 to 14 are left alone.
    for (int i = 0; i < count; ++i)
        if (i % 3 == 0)
        {
            observers[i].reset();
            subjects[i].reset();
        }
        else if (i % 3 == 1)
        {
            // Forgotten but alive: a new change notice is taken and the new registration heard.
            handler.cancelMessages(observers[i].get());
            // This clears the waiting "c" and the listener's registration, so the listener is
            // added again and the next signalChange is no repeat.
            handler.cancelSignals(subjects[i].get());
            handler.addObserver(subjects[i].get(), &listener);
            EXPECT_EQ(handler.signalChange(subjects[i].get(), message("again", i)), kResultOk);
        }
    handler.dispatchPending(now);

    std::vector<std::string> expectedLog, expectedHeard, expectedLater;
    // The -1 posts come first, the others in posting order. With count 16 the log runs 2:u2, 5:u5
    // up to 14:u14, then 16:b0, 16:b1, 2:p2, 16:b2 and so on.
    for (int i = 2; i < count; i += 3)
        expectedLog.push_back(std::to_string(i) + ":u" + std::to_string(i));
    for (int i = 0; i < count; ++i)
    {
        if (i % 3 == 2)
        {
            expectedLog.push_back(std::to_string(i) + ":p" + std::to_string(i));
            expectedHeard.push_back("s" + std::to_string(i));
            expectedHeard.push_back("c" + std::to_string(i));
        }
        expectedLog.push_back(std::to_string(count) + ":b" + std::to_string(i));
    }
    // These notices were given after every "s" and "c", so they close the list: with count 16,
    // again1 to again13 follow s14 and c14.
    for (int i = 1; i < count; i += 3)
        expectedHeard.push_back("again" + std::to_string(i));
    EXPECT_EQ(log, expectedLog);
    EXPECT_EQ(listener.heard, expectedHeard);

    // Destroyed after delivery: their timed messages go with them.
    observers.clear();
    subjects.clear();
    busy.reset();
    // The time is past the delay of 1000, so a timed message left behind would be counted here.
    EXPECT_EQ(handler.dispatchPending(now + 10000), 0);
    EXPECT_EQ(log, expectedLog);
    // Messages die in another order than they were made, so both lists are sorted first. Equal
    // lists mean that delivered, cancelled and refused messages were all released.
    std::sort(created.begin(), created.end());
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, created);
}
ZYK_END_GCC12_STRING_BUILDING

INSTANTIATE_TEST_SUITE_P(FewAndMany, ForgettingWithTraffic,
                         ::testing::Values(TrafficCase{"One", 1}, TrafficCase{"Sixteen", 16},
                                           TrafficCase{"Seventeen", 17}, TrafficCase{"Hundred", 100}),
                         [](const ::testing::TestParamInfo<TrafficCase>& info)
                         { return std::string(info.param.name); });

TEST(DebugWarnings, KeepsTheLastOnesNewestFirst)
{
    // Warnings reported earlier in the process would upset the count.
    DebugClearWarnings();
    static const int moduleMark = 0;
    for (int i = 0; i < 40; ++i)
    {
        // The letters start again after Z: the last report has i = 39, and 39 % 26 = 13 gives N.
        std::u16string text = u"warning " + std::u16string(1, char16_t('A' + i % 26));
        // This reference goes at the end of each pass, so the warning list must keep the text
        // without it.
        auto string = SharedPtr<IString>::adopt(CreateString(text.c_str(), -1));
        DebugReportWarning(&moduleMark, string.get());
    }
    // Of 40 reports the eight oldest have dropped out.
    EXPECT_EQ(DebugCountWarnings(), 32);
    char buffer[64];
    const void* module = nullptr;
    ASSERT_EQ(DebugGetWarning(0, buffer, sizeof(buffer), &module), kResultOk);
    EXPECT_STREQ(buffer, "warning N"); // the 40th
    EXPECT_EQ(module, &moduleMark);
    char small[4];
    // Four bytes hold three characters and the ending zero. The cut text still counts as success,
    // and the module pointer may be null when it is not wanted.
    ASSERT_EQ(DebugGetWarning(1, small, sizeof(small), nullptr), kResultOk);
    EXPECT_STREQ(small, "war");
    // Valid positions are 0 to 31, so 32 is one past the oldest warning.
    EXPECT_EQ(DebugGetWarning(32, buffer, sizeof(buffer), nullptr), kResultFalse);
    DebugClearWarnings();
    EXPECT_EQ(DebugCountWarnings(), 0);
}

TEST(DebugExitProcess, EndsTheProcessWithTheCode)
{
    // The statement runs in a child process, so the exit does not end the test program.
    EXPECT_EXIT(DebugExitProcess(3), ::testing::ExitedWithCode(3), "");
}
