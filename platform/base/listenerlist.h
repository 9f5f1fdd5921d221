// The listeners of one source (observers, sinks, idle tasks, network listeners), kept so that
// the list may change while it is being notified: a listener may remove another one, or
// itself, from inside its call, and the removed one is not called afterwards.
//
// Threads: every operation may be called from any thread, also from inside a notification.
// Notifications may run on several threads at once and may nest (a listener may cause another
// notification of the same list). The list's own lock is held only while it copies or looks
// something up, never while a listener runs, so a listener may add, remove and notify freely.
//
// A notification calls the listeners present when it starts, in the order they were added;
// one removed before its turn is skipped, one added meanwhile waits for the next
// notification. Telling the two apart costs one counter comparison per call: only when the
// list changed since the notification started does it look the listener up again under the
// lock. A listener removed on another thread may still be called by a notification running
// at that moment; code that removes a listener on one thread and then destroys it while
// another thread notifies must wait for that notification itself.
//
// Memory: a notification copies the list onto its stack (up to kInlineListeners entries) or
// into a buffer that the list keeps for the purpose, so it allocates nothing once the list
// has been notified at its current size; only a nested or concurrent notification of a long
// list makes a copy of its own.
//
// The list must outlive every notification of it: a listener must not destroy the list's
// owner. An owner that may be destroyed by a listener holds the list through a shared holder
// and notifies through a copy of it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Zyk
{

template <class T, std::size_t kInlineListeners = 8>
class ListenerList
{
public:
    ListenerList() = default;
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;

    // Appends the listener; false for null or when it is in the list already.
    bool add(T* listener) { return insert(listener, false); }
    // Puts the listener first, so it is called before the others.
    bool addFirst(T* listener) { return insert(listener, true); }
    // False when the listener is not in the list.
    bool remove(T* listener)
    {
        std::lock_guard guard(lock);
        auto at = std::find(items.begin(), items.end(), listener);
        if (at == items.end())
            return false;
        items.erase(at);
        changed();
        return true;
    }
    void clear()
    {
        std::lock_guard guard(lock);
        if (items.empty())
            return;
        items.clear();
        changed();
    }

    bool contains(T* listener) const
    {
        std::lock_guard guard(lock);
        return std::find(items.begin(), items.end(), listener) != items.end();
    }
    bool empty() const
    {
        std::lock_guard guard(lock);
        return items.empty();
    }
    std::size_t size() const
    {
        std::lock_guard guard(lock);
        return items.size();
    }

    // Calls call(listener) for each listener, as described above.
    template <class F>
    void forEach(F&& call)
    {
        forEachUntil(
            [&call](T* listener)
            {
                call(listener);
                return false;
            });
    }
    // The same, but stops at the first call that returns true; returns whether one did.
    template <class F>
    bool forEachUntil(F&& call)
    {
        Snapshot snapshot(*this);
        for (std::size_t i = 0; i < snapshot.count; i++)
        {
            T* listener = snapshot.items[i];
            if (changes.load(std::memory_order_acquire) != snapshot.seen && !contains(listener))
                continue;
            if (call(listener))
                return true;
        }
        return false;
    }

private:
    // The listeners at the start of one notification and the change count they belong to.
    class Snapshot
    {
    public:
        explicit Snapshot(ListenerList& list) : list(list)
        {
            std::lock_guard guard(list.lock);
            seen = list.changes.load(std::memory_order_relaxed);
            count = list.items.size();
            if (count <= kInlineListeners)
            {
                std::copy(list.items.begin(), list.items.end(), inlineItems);
                items = inlineItems;
                return;
            }
            borrowed.swap(list.spare); // empty when another notification holds it
            borrowed.assign(list.items.begin(), list.items.end());
            items = borrowed.data();
        }
        ~Snapshot()
        {
            if (borrowed.capacity() == 0)
                return;
            std::lock_guard guard(list.lock);
            if (list.spare.capacity() < borrowed.capacity())
                list.spare.swap(borrowed);
        }
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;

        T* const* items = nullptr;
        std::size_t count = 0;
        std::uint64_t seen = 0;

    private:
        ListenerList& list;
        T* inlineItems[kInlineListeners];
        std::vector<T*> borrowed;
    };

    mutable std::mutex lock;
    std::vector<T*> items;
    std::vector<T*> spare;
    std::atomic<std::uint64_t> changes{0};

    bool insert(T* listener, bool first)
    {
        if (!listener)
            return false;
        std::lock_guard guard(lock);
        if (std::find(items.begin(), items.end(), listener) != items.end())
            return false;
        items.insert(first ? items.begin() : items.end(), listener);
        changed();
        return true;
    }
    // Called under the lock.
    void changed() { changes.fetch_add(1, std::memory_order_release); }
};

} // namespace Zyk
