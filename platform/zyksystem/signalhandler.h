// The system library's ISignalHandler. Internal; reached through GetSignalHandler.
//
// Queues: urgent posts (delay -1), the ready queue (deferred signals, change notices, posts
// with delay 0) and the timed posts ordered by due time. Every entry is indexed under its
// target, so forgetting an object removes its entries without scanning the queues: a cancelled
// entry of the urgent or ready queue stays behind as a gap (no message) that is skipped, and the
// gaps are swept once they outnumber the entries.
//
// Every object's destructor forgets it, and most objects never had an observer or a queued
// message; most signals, too, go to subjects no one observes. A counting filter of the
// addresses the maps hold answers that without the lock: an address whose slot counts nothing
// cannot be in them. The maps change only under the lock;
// an object's own registrations and queued entries happen before its destruction, so its
// destructor sees their counts.
//
// Each subject's observers are a listener list held through a shared holder: a signal keeps
// the list alive while it calls out, so an observer may remove others, forget the subject or
// destroy it, and the observers removed meanwhile are not called.
#pragma once

#include "platform/base/listenerlist.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/isignalhandler.h"

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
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
    // A queued signal or change notice has a subject; a posted message has an observer. A
    // cancelled entry has no message.
    struct Pending
    {
        ISubject* subject = nullptr;
        IObserver* observer = nullptr;
        IMessage* message = nullptr;
        uint64 sequence = 0;
        bool change = false;
    };
    // Sequences rise from front to back, so an entry is found by binary search.
    struct Queue
    {
        std::deque<Pending> entries;
        size_t gaps = 0;
    };
    enum class QueueKind : uint8
    {
        urgent,
        ready,
        timed
    };
    // Where one queued entry of a target waits.
    struct Place
    {
        uint64 sequence = 0;
        uint64 due = 0; // timed entries only
        QueueKind queue = QueueKind::ready;
    };
    // The queued entries of one target in the order queued; the ones before head were taken.
    struct TargetEntries
    {
        std::vector<Place> places;
        size_t head = 0;
        bool changePending = false;
    };
    using TimedKey = std::pair<uint64, uint64>; // due, sequence
    using ObserverList = ListenerList<IObserver>;
    // A tree of thousands of parameters, each observed or with a change queued, fills a few
    // thousand slots; at four times that many the destruction of an unknown object rarely
    // meets a full slot and takes the lock. Small enough to stay mostly in the cache.
    static constexpr int kPresenceBits = 16;
    static constexpr size_t kPresenceSlots = size_t(1) << kPresenceBits;

    // Guards the maps and queues; a list's own lock is taken inside it, never the other way.
    std::recursive_mutex lock;
    std::unordered_map<ISubject*, std::shared_ptr<ObserverList>> observers;
    std::unordered_map<IObserver*, std::vector<ISubject*>> observed;
    Queue urgent;
    Queue ready;
    std::map<TimedKey, Pending> timed;
    std::unordered_map<const void*, TargetEntries> targets;
    uint64 nextSequence = 0;
    // How many keys of observers, observed and targets fall in each slot; changed under the
    // lock. A slot that reaches kPresenceFull stays full: its addresses always take the lock.
    static constexpr uint8 kPresenceFull = 255;
    std::array<std::atomic<uint8>, kPresenceSlots> presence{};

    static size_t slotOf(const void* address);
    void mark(const void* address);
    void unmark(const void* address);
    // False when address is surely not a key of the maps; needs no lock.
    bool mayBeKnown(const void* address) const;

    bool isObserving(ISubject* subject, IObserver* observer);
    // Takes observer off subject's list, and the list off the map once it is empty.
    void detach(ISubject* subject, IObserver* observer);
    void forgetObserved(std::unordered_map<IObserver*, std::vector<ISubject*>>::iterator back);
    // Adds an entry under the lock; due counts for timed entries only. Returns the entries of
    // its target, valid while the lock is held and the targets are not changed.
    TargetEntries& enqueue(QueueKind kind, uint64 due, Pending entry);
    Queue& queueOf(QueueKind kind) { return kind == QueueKind::urgent ? urgent : ready; }
    // Drops the gaps at both ends, and all of them once they are more than the entries.
    static void trim(Queue& queue);
    // Takes the next entry queued before sequence limit that is due at nowTicks.
    bool takeDue(uint64 nowTicks, uint64 limit, Pending& out);
    void forgetEntry(const Pending& entry);
    // Removes the entries of one target from every queue; their messages go to dropped.
    void purge(const void* target, std::vector<IMessage*>& dropped);
};

} // namespace Zyk
