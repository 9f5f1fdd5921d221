// The listeners of one kit bus or device, in attach order, and the fan-out of a notification to
// them.
//
// The list changes only under the kit's lock. A fan-out takes the list's counted entries under
// that lock and calls the listeners without it, so a listener may call the kit (add or remove
// listeners, look devices up) from inside its call, on any thread. A listener added during a
// fan-out is first called by the next one; every other listener is called once, in attach
// order. A removal marks its entry under the lock, so fan-outs that copied it earlier skip it,
// and then waits until calls of that listener on other threads have returned: once removal
// returns the listener is not called again and may be destroyed. A listener may remove itself
// or another one from inside its call. The wait holds no lock of the fan-out's, but it does hold
// the kit's lock when the remover's caller holds it, so a listener whose calls take the kit's
// lock is removed without it held; and two listeners that remove each other from inside calls
// on two threads at once wait for each other for ever.
//
// A fan-out is the hot path (every bus and device notification, to every listener), changes of
// the list are rare: the list is replaced whole on a change, so a fan-out takes it with one
// counted reference under the lock, and a call marks itself in flight with one atomic count, a
// removal waiting on that count, instead of a lock, a vector of callers and a condition per call.
#pragma once

#include "platform/firewire/kit/reference.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Vantorin::QX
{

template <class Listener>
class listener_fanout
{
public:
    class entry : public tcat::dice::counted
    {
    public:
        explicit entry(Listener* listener) : listener(listener) {}

        Listener* const listener;

        // Waits until no thread but this one is inside a call of the listener.
        void wait_for_calls()
        {
            int own = 0;
            for (const frame* each = innermost; each; each = each->outer)
                own += each->called == this ? 1 : 0;
            for (int now = calls.load(); now != own; now = calls.load())
                calls.wait(now);
        }

    private:
        friend class listener_fanout;

        // Calls in progress on every thread. A call counts itself before it reads removed, a
        // removal sets removed before it reads the count (both sequentially consistent), so
        // either the call sees the removal or the removal waits for the call.
        std::atomic<int> calls{0};
        std::atomic<bool> removed{false};
        // The calls this thread is inside, innermost first, each frame on its caller's stack: a
        // removal from inside a call does not wait for the calls it is itself part of. A plain
        // pointer, so that reaching it costs no check that a thread's copy was made.
        struct frame
        {
            const entry* called;
            const frame* outer;
        };
        static inline thread_local const frame* innermost = nullptr;

        template <class Call>
        void call(Call& notify)
        {
            calls.fetch_add(1);
            struct Returned
            {
                entry& owner;
                // Only a removal waits on the count, and it sets removed before it reads the
                // count: a call that finds removed unset here was counted out before that read.
                ~Returned()
                {
                    owner.calls.fetch_sub(1);
                    if (owner.removed.load())
                        owner.calls.notify_all();
                }
            } returned{*this};
            if (removed.load())
                return;
            const frame here{this, innermost};
            innermost = &here;
            struct Left
            {
                const frame& here;
                ~Left() { innermost = here.outer; }
            } left{here};
            notify(*listener);
        }
        void mark_removed() { removed.store(true); }
    };
    using entry_ref = tcat::dice::reference<entry>;
    using entry_list = std::vector<entry_ref>;

    // The caller holds the kit's lock for these three.
    void append(Listener* listener)
    {
        auto changed = std::make_shared<entry_list>(*entries);
        changed->push_back(Zyk::makeShared<entry>(listener));
        entries = std::move(changed);
    }
    bool contains(Listener* listener) const { return find(listener) != entries->end(); }
    // Takes the listener out; the caller waits for its calls with entry_ref::wait_for_calls
    // after letting the lock go. Empty when the listener was not in the list.
    entry_ref take_out(Listener* listener)
    {
        auto found = find(listener);
        if (found == entries->end())
            return {};
        entry_ref taken = *found;
        auto changed = std::make_shared<entry_list>(*entries);
        changed->erase(changed->begin() + (found - entries->begin()));
        entries = std::move(changed);
        taken->mark_removed();
        return taken;
    }

    // Calls notify(listener) for each listener as described above; takes the kit's lock only
    // to take the list.
    template <class Call>
    void for_each(Call&& notify)
    {
        std::shared_ptr<const entry_list> snapshot;
        {
            std::lock_guard guard(tcat::dice::kit_lock());
            snapshot = entries;
        }
        for (const entry_ref& each : *snapshot)
            each->call(notify);
    }

private:
    // Never changed in place once a fan-out may hold it.
    std::shared_ptr<const entry_list> entries = std::make_shared<const entry_list>();

    auto find(Listener* listener) const
    {
        return std::find_if(entries->begin(), entries->end(),
                            [listener](const entry_ref& each) { return each->listener == listener; });
    }
};

} // namespace Vantorin::QX
