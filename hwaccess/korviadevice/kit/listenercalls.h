// The listener calls in progress on each thread, so that a listener's removal can wait for its
// calls on other threads to return while a fan-out pays no atomic read-modify-write per call.
//
// A call marks itself in a slot of its thread's record with a plain store and then reads
// whether its entry was removed; a removal marks the entry removed, makes every running thread
// of the process pass a full memory barrier (the kernel's expedited membarrier) and then reads
// the slots. That barrier orders each call's store before its read wherever the call runs, so
// either the call sees the removal or the removal sees the call: the price of the ordering moves
// from every call to the rare removal. Where the kernel refuses membarrier, every call fences
// itself instead. Ending a call works the same way: the slot is cleared before the removed mark
// is read, and a call that finds its entry removed wakes the removals waiting on its slot.
//
// Owner: process-wide. A thread's record is made on its first call and handed back when the
// thread ends, for a later thread to reuse; records are never freed, so a removal may read any
// of them at any time. Threads: a record's slots are written by its own thread only.
#pragma once

#include <atomic>

namespace Vantorin::QX
{

class listener_calls
{
public:
    using slot = std::atomic<const void*>;

    // The calling thread's record.
    static listener_calls& mine()
    {
        listener_calls* record = current;
        return record ? *record : claim();
    }

    // Marks a call of what (an entry of a listener list) as the thread's innermost; the caller
    // then reads whether what was removed, and calls end when the call returns.
    slot& begin(const void* what)
    {
        slot& marked = at(depth++);
        marked.store(what, std::memory_order_relaxed);
        order();
        return marked;
    }
    // Ends the innermost call; the caller then reads whether its entry was removed meanwhile and,
    // when it was, wakes the removals with marked.notify_all().
    void end(slot& marked)
    {
        marked.store(nullptr, std::memory_order_release);
        depth--;
        order();
    }

    // For a removal, once what is marked removed (sequentially consistent): returns when no
    // thread but the caller's is inside a call of what.
    static void wait_for_calls(const void* what);

private:
    static constexpr int kSlots = 8;
    // kSlots nested calls; a thread that nests deeper adds a block, kept for its later calls.
    struct block
    {
        slot slots[kSlots] = {};
        std::atomic<block*> deeper{nullptr};
    };

    block first;
    int depth = 0; // the owner's calls in progress
    std::atomic<bool> in_use{true};
    listener_calls* next = nullptr; // in the list of every record; set before it is published

    // A plain pointer, so that reaching it costs no check that a thread's copy was made.
    static inline thread_local listener_calls* current = nullptr;
    // Set once, before any thread's first call, when membarrier is refused.
    static inline std::atomic<bool> fence_each_call{false};

    static void prepare();
    static listener_calls& claim();
    slot& at(int index)
    {
        block* holding = &first;
        for (; index >= kSlots; index -= kSlots)
            holding = grow(*holding);
        return holding->slots[index];
    }
    static block* grow(block& full);
    static void order()
    {
        if (fence_each_call.load(std::memory_order_relaxed))
            std::atomic_thread_fence(std::memory_order_seq_cst);
        else
            std::atomic_signal_fence(std::memory_order_seq_cst);
    }
};

} // namespace Vantorin::QX
