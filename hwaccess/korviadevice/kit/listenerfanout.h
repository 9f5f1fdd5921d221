// The listeners of one kit bus or device, in attach order, and the fan-out of a notification to
// them.
//
// The list changes only under the kit's lock. A fan-out copies the list's counted entries under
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
#pragma once

#include "platform/firewire/kit/reference.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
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
            const auto self = std::this_thread::get_id();
            std::unique_lock guard(lock);
            idle.wait(
                guard, [&]
                { return std::all_of(callers.begin(), callers.end(), [&](auto id) { return id == self; }); });
        }

    private:
        friend class listener_fanout;

        std::mutex lock;
        std::condition_variable idle;
        bool removed = false;
        std::vector<std::thread::id> callers; // one per call in progress

        template <class Call>
        void call(Call& notify)
        {
            const auto self = std::this_thread::get_id();
            {
                std::lock_guard guard(lock);
                if (removed)
                    return;
                callers.push_back(self);
            }
            struct Returned
            {
                entry& owner;
                std::thread::id self;
                ~Returned()
                {
                    std::lock_guard guard(owner.lock);
                    owner.callers.erase(std::find(owner.callers.begin(), owner.callers.end(), self));
                    owner.idle.notify_all();
                }
            } returned{*this, self};
            notify(*listener);
        }
        void mark_removed()
        {
            std::lock_guard guard(lock);
            removed = true;
        }
    };
    using entry_ref = tcat::dice::reference<entry>;

    // The caller holds the kit's lock for these three.
    void append(Listener* listener) { entries.push_back(Zyk::makeShared<entry>(listener)); }
    bool contains(Listener* listener) const { return find(listener) != entries.end(); }
    // Takes the listener out; the caller waits for its calls with entry_ref::wait_for_calls
    // after letting the lock go. Empty when the listener was not in the list.
    entry_ref take_out(Listener* listener)
    {
        auto found = find(listener);
        if (found == entries.end())
            return {};
        entry_ref taken = *found;
        entries.erase(found);
        taken->mark_removed();
        return taken;
    }

    // Calls notify(listener) for each listener as described above; takes the kit's lock only
    // to copy the list.
    template <class Call>
    void for_each(Call&& notify)
    {
        std::vector<entry_ref> snapshot;
        {
            std::lock_guard guard(tcat::dice::kit_lock());
            snapshot = entries;
        }
        for (auto& each : snapshot)
            each->call(notify);
    }

private:
    std::vector<entry_ref> entries;

    auto find(Listener* listener) const
    {
        return std::find_if(entries.begin(), entries.end(),
                            [listener](const entry_ref& each) { return each->listener == listener; });
    }
};

} // namespace Vantorin::QX
