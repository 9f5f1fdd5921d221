/*
 * Exercises ListenerList with a small Listener that counts its calls and can run a callback from
 * inside one. Through that callback, or the function passed to forEach, the tests remove, delete
 * or add listeners and start further notifications while one is running, then check who was called
 * and how often. The replaced global operator new counts allocations, so one test can compare the
 * counter before and after a notification. Another runs notifications on two threads while the
 * main thread changes the list.
 */
#include "platform/base/listenerlist.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

// Counts the allocations of the calling thread, to show that a notification makes none.
namespace
{
// Per thread, so an allocation on another thread cannot disturb a before-and-after comparison.
thread_local long allocations = 0;
}

// Out of line, so that the compiler does not pair an inlined free with a new expression.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    ++allocations;
    // malloc may answer a size of 0 with null, which operator new must not return, so such a
    // request asks for one byte.
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept
{
    std::free(block);
}
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

using namespace Zyk;

namespace
{

struct Listener
{
    int calls = 0;
    std::function<void()> onCall;
    void hear()
    {
        ++calls;
        // Calling an empty std::function throws, and most listeners have no callback.
        if (onCall)
            onCall();
    }
};

using List = ListenerList<Listener>;

void notify(List& list)
{
    list.forEach([](Listener* listener) { listener->hear(); });
}

// count listeners on the heap; right after listener `remover` is called, listener `victim`
// is removed and deleted (the remover itself in some rows).
struct RemovalCase
{
    const char* name;
    int count;
    // Both are zero-based positions in the order of adding: with 3, 2, 0 the third listener
    // removes the first, which has already been called.
    int remover;
    int victim;
};

class ListenerRemoval : public ::testing::TestWithParam<RemovalCase>
{
};

} // namespace

TEST_P(ListenerRemoval, ARemovedListenerIsNotCalledAfterwards)
{
    const RemovalCase& c = GetParam();
    List list;
    std::vector<Listener*> listeners;
    for (int i = 0; i < c.count; i++)
    {
        listeners.push_back(new Listener);
        ASSERT_TRUE(list.add(listeners.back()));
    }
    bool removed = false;
    list.forEach(
        [&](Listener* listener)
        {
            listener->hear(); // the sanitizer catches a call of the deleted one
            if (removed || listener != listeners[c.remover])
                return;
            removed = true;
            // Taken off the list before it is deleted, so the list never holds a pointer to a dead
            // listener.
            EXPECT_TRUE(list.remove(listeners[c.victim]));
            delete listeners[c.victim];
            // The null makes the final delete loop skip this one, since deleting null does
            // nothing.
            listeners[c.victim] = nullptr;
        });

    EXPECT_TRUE(removed);
    for (int i = 0; i < c.count; i++)
    {
        if (i == c.victim)
            continue;
        EXPECT_EQ(listeners[i]->calls, 1) << "listener " << i;
    }
    EXPECT_EQ(list.size(), std::size_t(c.count - 1));
    notify(list);
    for (Listener* listener : listeners)
        delete listener;
}

INSTANTIATE_TEST_SUITE_P(
    ShortAndLongLists, ListenerRemoval,
    ::testing::Values(RemovalCase{"NextOfThree", 3, 0, 1}, RemovalCase{"LastOfThree", 3, 0, 2},
                      RemovalCase{"ItselfOfThree", 3, 1, 1}, RemovalCase{"EarlierOfThree", 3, 2, 0},
                      RemovalCase{"NextOfTwenty", 20, 4, 5}, RemovalCase{"LastOfTwenty", 20, 0, 19},
                      RemovalCase{"ItselfOfTwenty", 20, 11, 11}),
    [](const ::testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

TEST(ListenerList, AListenerAddedDuringANotificationWaitsForTheNext)
{
    List list;
    Listener first, late;
    first.onCall = [&] { list.add(&late); };
    list.add(&first);
    notify(list);
    EXPECT_EQ(late.calls, 0);
    // Without the callback, the second round does not try to add `late` again.
    first.onCall = nullptr;
    notify(list);
    EXPECT_EQ(late.calls, 1);
}

TEST(ListenerList, KeepsOrderRefusesDuplicatesAndStopsWhenAsked)
{
    List list;
    Listener a, b, c;
    EXPECT_FALSE(list.add(nullptr));
    EXPECT_TRUE(list.add(&a));
    EXPECT_FALSE(list.add(&a));
    EXPECT_TRUE(list.add(&b));
    EXPECT_TRUE(list.addFirst(&c));
    std::vector<Listener*> order;
    EXPECT_TRUE(list.forEachUntil(
        [&](Listener* listener)
        {
            order.push_back(listener);
            return listener == &a;
        }));
    // `c` went in front of `a`, and the walk stops at `a`, so `b` is not reached.
    EXPECT_EQ(order, (std::vector<Listener*>{&c, &a}));
    EXPECT_FALSE(list.remove(nullptr));
    EXPECT_TRUE(list.remove(&c));
    EXPECT_FALSE(list.remove(&c));
    EXPECT_FALSE(list.forEachUntil([](Listener*) { return false; }));
}

TEST(ListenerList, NestedNotificationsEachCallEveryListenerOnce)
{
    for (int count : {3, 20})
    {
        List list;
        std::vector<std::unique_ptr<Listener>> listeners;
        for (int i = 0; i < count; i++)
        {
            listeners.push_back(std::make_unique<Listener>());
            list.add(listeners.back().get());
        }
        int depth = 0;
        listeners[1]->onCall = [&]
        {
            // The outer notification raises depth to 1 and starts a second, which raises it to 2
            // and starts a third; there depth is 3 and nesting ends. Three notifications give each
            // listener 3 calls.
            if (++depth < 3)
                notify(list);
        };
        notify(list);
        for (auto& listener : listeners)
            EXPECT_EQ(listener->calls, 3) << count << " listeners";
    }
}

TEST(ListenerList, ANotificationAllocatesNothingOnceTheListWasNotifiedAtItsSize)
{
    for (int count : {3, 40})
    {
        List list;
        // Built at its full size, so the addresses handed to the list stay valid.
        std::vector<Listener> listeners(count);
        for (Listener& listener : listeners)
            list.add(&listener);
        notify(list); // a long list sizes its buffer once
        long before = allocations;
        for (int round = 0; round < 10; round++)
            notify(list);
        EXPECT_EQ(allocations, before) << count << " listeners";
        // Removing during the call still needs no copy.
        listeners[0].onCall = [&] { list.remove(&listeners[1]); };
        // Read again after the callback is set, so an allocation made by that assignment does not
        // count.
        before = allocations;
        notify(list);
        EXPECT_EQ(allocations, before) << count << " listeners";
        // One call from the sizing round and ten from the loop; in the last round listener 0
        // removes it before its turn.
        EXPECT_EQ(listeners[1].calls, 11);
    }
}

TEST(ListenerList, ConcurrentNotificationsAndChangesCallOnlyListedListeners)
{
    List list;
    std::vector<Listener> stable(20);
    Listener coming;
    for (Listener& listener : stable)
        list.add(&listener);
    std::atomic<int> stableCalls{0};
    auto notifier = [&]
    {
        for (int round = 0; round < 200; round++)
            list.forEach(
                [&](Listener* listener)
                {
                    // Whether `coming` is on the list during a round depends on timing, so only
                    // calls of the stable listeners have a predictable total.
                    if (listener != &coming)
                        stableCalls++;
                });
    };
    std::thread a(notifier), b(notifier);
    for (int round = 0; round < 200; round++)
    {
        list.add(&coming);
        list.remove(&coming);
    }
    a.join();
    b.join();
    // Two threads, 200 rounds and 20 stable listeners give 8000 calls; a skipped or repeated
    // listener would change the sum.
    EXPECT_EQ(stableCalls.load(), 2 * 200 * 20);
    EXPECT_EQ(list.size(), 20u);
}
