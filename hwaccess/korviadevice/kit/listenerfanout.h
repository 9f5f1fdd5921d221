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
// counted reference under the lock, and a call marks itself in its thread's record of calls
// (listener_calls) with plain stores, a removal paying for the ordering with a process-wide
// barrier, instead of a lock, an atomic count or a condition per call.
#pragma once

#include "hwaccess/korviadevice/kit/listenercalls.h"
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
        void wait_for_calls() const { listener_calls::wait_for_calls(this); }

    private:
        friend class listener_fanout;

        std::atomic<bool> removed{false};

        template <class Call>
        void call(listener_calls& thread, Call& notify) const
        {
            struct Ended
            {
                const entry& owner;
                listener_calls& thread;
                listener_calls::slot& marked;
                ~Ended()
                {
                    thread.end(marked);
                    if (owner.removed.load(std::memory_order_relaxed))
                        marked.notify_all();
                }
            } ended{*this, thread, thread.begin(this)};
            if (removed.load(std::memory_order_relaxed))
                return;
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
        listener_calls& thread = listener_calls::mine();
        for (const entry_ref& each : *snapshot)
            each->call(thread, notify);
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
