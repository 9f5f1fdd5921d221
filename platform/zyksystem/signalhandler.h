// The system library's ISignalHandler. Internal; reached through GetSignalHandler.
//
// Queues: urgent posts (delay -1), the ready queue (deferred signals, change notices, posts
// with delay 0) and the timed posts ordered by due time. Every entry is counted under its
// target, and observers are indexed by the subjects they watch, so forgetting an object that
// has no traffic (every object's destructor does it) costs two hash lookups.
//
// Each subject's observers are a listener list held through a shared holder: a signal keeps
// the list alive while it calls out, so an observer may remove others, forget the subject or
// destroy it, and the observers removed meanwhile are not called.
#pragma once

#include "platform/base/listenerlist.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/isignalhandler.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Zyk
{

class SignalHandler final : public Uncounted<ISignalHandler>
{
public:
    tresult addObserver(ISubject* subject, IObserver* observer) override;
    tresult removeObserver(ISubject* subject, IObserver* observer) override;
    bool hasObserver(ISubject* subject, IObserver* observer) override
    {
        return isObserving(subject, observer);
    }
    tresult performSignal(ISubject* subject, IMessage& message) override;
    tresult queueSignal(ISubject* subject, IMessage* message) override;
    tresult signalChange(ISubject* subject, IMessage* message) override;
    tresult cancelSignals(ISubject* subject) override;
    tresult cancelMessages(IObserver* observer) override;
    tresult postMessage(IObserver* observer, IMessage* message, int32 delay) override;
    int32 dispatchPending(uint64 nowTicks) override;

    // The earliest due time of a queued entry (0 when one is ready now); false when the
    // queues are empty.
    bool getNextDue(uint64& due);

private:
    // A queued signal or change notice has a subject; a posted message has an observer.
    struct Pending
    {
        ISubject* subject = nullptr;
        IObserver* observer = nullptr;
        IMessage* message = nullptr;
        uint64 sequence = 0;
        bool change = false;
    };
    using TimedKey = std::pair<uint64, uint64>; // due, sequence
    using ObserverList = ListenerList<IObserver>;

    // Guards the maps and queues; a list's own lock is taken inside it, never the other way.
    std::recursive_mutex lock;
    std::unordered_map<ISubject*, std::shared_ptr<ObserverList>> observers;
    std::unordered_map<IObserver*, std::vector<ISubject*>> observed;
    std::deque<Pending> urgent;
    std::deque<Pending> ready;
    std::map<TimedKey, Pending> timed;
    std::unordered_map<const void*, int32> queuedPerTarget;
    std::unordered_set<ISubject*> pendingChanges;
    uint64 nextSequence = 0;

    bool isObserving(ISubject* subject, IObserver* observer);
    // Takes observer off subject's list, and the list off the map once it is empty.
    void detach(ISubject* subject, IObserver* observer);
    void enqueue(std::deque<Pending>& queue, Pending entry);
    void enqueueTimed(uint64 due, Pending entry);
    // Takes the next entry queued before sequence limit that is due at nowTicks.
    bool takeDue(uint64 nowTicks, uint64 limit, Pending& out);
    void forgetEntry(const Pending& entry);
    // Removes the entries of one target from every queue; their messages go to dropped.
    void purge(const void* target, std::vector<IMessage*>& dropped);
};

} // namespace Zyk
