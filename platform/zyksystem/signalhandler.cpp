/*
 * Carries messages from subjects to observers, either at once through performSignal or later from
 * queues that dispatchPending drains. The map observers leads from a subject to its list and
 * observed leads back, so registering and cancelling must change both together; targets indexes
 * the queued entries in the same spirit. Queuing goes through enqueue, which stamps a rising
 * sequence, and then wakes the main loop. takeDue hands entries back one at a time under the lock,
 * and observers are called after it is released. A key entering or leaving one of the three maps
 * is paired with mark or unmark, because the lock-free test in mayBeKnown relies on those counts.
 */
#include "platform/zyksystem/signalhandler.h"

#include "platform/base/zykassert.h"
#include "platform/zyksystem/mainloop.h"

#include <algorithm>

namespace Zyk
{

namespace
{

using Guard = std::lock_guard<std::recursive_mutex>;

void releaseAll(std::vector<IMessage*>& messages)
{
    for (IMessage* message : messages)
        message->release();
}

// The subject wins if both are set, matching dispatchPending, which also tests the subject first.
// The key is the address of the interface pointer, so an object that is both subject and observer
// can have two entries in targets, one cleared by cancelSignals and the other by cancelMessages.
const void* targetOf(ISubject* subject, IObserver* observer)
{
    return subject ? static_cast<const void*>(subject) : static_cast<const void*>(observer);
}

// Removes the first match and keeps the order of the rest. False means the value was not there,
// which removeObserver uses to detect an unknown pair.
template <class T>
bool eraseValue(std::vector<T>& list, T value)
{
    auto at = std::find(list.begin(), list.end(), value);
    if (at == list.end())
        return false;
    list.erase(at);
    return true;
}

} // namespace

// Addresses 0x1000 and 0x1030 both become 0x40 after the shift by 6 and share a slot, while 0x1040
// becomes 0x41. With 16 presence bits the final shift is 48, which leaves an index from 0 to
// 65535.
size_t SignalHandler::slotOf(const void* address)
{
    // Fibonacci hashing: the upper bits of the product mix every bit of the address. By its
    // 64-byte line, so that an object's subject and observer interfaces, a few bytes apart,
    // mostly share a slot: an object's destruction then looks up one cache line, not two.
    uint64 bits = uint64(reinterpret_cast<uintptr_t>(address) >> 6) * 0x9E3779B97F4A7C15ull;
    return size_t(bits >> (64 - kPresenceBits));
}

// Callers hold the lock, so a separate load and store cannot lose another writer's count; the
// atomic serves the readers in mayBeKnown. A slot at 254 becomes 255 with one more key and is not
// counted any further.
void SignalHandler::mark(const void* address)
{
    std::atomic<uint8>& slot = presence[slotOf(address)];
    uint8 count = slot.load(std::memory_order_relaxed);
    if (count != kPresenceFull)
        slot.store(uint8(count + 1), std::memory_order_release);
}

// A full slot is left alone because keys added beyond 255 were not counted. If 300 keys shared a
// slot, 255 removals would bring it to zero with 45 still in the maps, and the cancel methods
// would then skip their cleanup.
void SignalHandler::unmark(const void* address)
{
    std::atomic<uint8>& slot = presence[slotOf(address)];
    uint8 count = slot.load(std::memory_order_relaxed);
    ZYK_ASSERT(count > 0);
    if (count != kPresenceFull && count > 0)
        slot.store(uint8(count - 1), std::memory_order_release);
}

// The acquire load pairs with the release stores in mark and unmark. True is only a maybe, since
// different addresses can share a slot, so callers still look in the maps under the lock.
bool SignalHandler::mayBeKnown(const void* address) const
{
    return presence[slotOf(address)].load(std::memory_order_acquire) != 0;
}

tresult SignalHandler::addObserver(ISubject* subject, IObserver* observer)
{
    if (!subject || !observer)
        return kResultFailed;
    Guard guard(lock);
    auto [list, newSubject] = observers.try_emplace(subject);
    if (newSubject)
    {
        list->second = std::make_shared<ObserverList>();
        mark(subject);
    }
    // The reverse index grows only when the list took the observer. A pair it turned down must not
    // enter back->second again, or one removeObserver would no longer undo the registration.
    if (list->second->add(observer))
    {
        auto [back, newObserver] = observed.try_emplace(observer);
        if (newObserver)
            mark(observer);
        back->second.push_back(subject);
    }
    return kResultOk;
}

// Changes the observers side only; both callers have updated observed beforehand. A pair that is
// not listed is ignored.
void SignalHandler::detach(ISubject* subject, IObserver* observer)
{
    auto it = observers.find(subject);
    if (it == observers.end() || !it->second->remove(observer))
        return;
    if (it->second->empty())
    {
        observers.erase(it);
        unmark(subject);
    }
}

void SignalHandler::forgetObserved(std::unordered_map<IObserver*, std::vector<ISubject*>>::iterator back)
{
    // The key is read through the iterator, so this has to come before the erase that invalidates
    // it.
    unmark(back->first);
    observed.erase(back);
}

tresult SignalHandler::removeObserver(ISubject* subject, IObserver* observer)
{
    Guard guard(lock);
    // The reverse index decides whether the pair exists; with kResultFalse both maps are left as
    // they were.
    auto back = observed.find(observer);
    if (back == observed.end() || !eraseValue(back->second, subject))
        return kResultFalse;
    if (back->second.empty())
        forgetObserved(back);
    detach(subject, observer);
    return kResultOk;
}

bool SignalHandler::isObserving(ISubject* subject, IObserver* observer)
{
    Guard guard(lock);
    auto it = observers.find(subject);
    return it != observers.end() && it->second->contains(observer);
}

tresult SignalHandler::performSignal(ISubject* subject, IMessage& message)
{
    // Most signals reach no one (every parameter says it is destroyed, mostly to nobody);
    // those need no lock.
    if (!mayBeKnown(subject))
        return kResultOk;
    std::shared_ptr<ObserverList> list;
    {
        Guard guard(lock);
        auto it = observers.find(subject);
        if (it == observers.end())
            return kResultOk;
        list = it->second;
    }
    // Observers may add or remove observers (themselves included) while being told, and may
    // forget or destroy the subject or each other; the list outlives this call through list.
    list->forEach([&](IObserver* observer) { observer->notify(subject, message); });
    return kResultOk;
}

// Takes over the caller's reference to message: it is released here when the subject is null,
// otherwise after delivery or by the cancel that purges the entry. Observers are looked up at
// delivery, so one added after the queuing is still told.
tresult SignalHandler::queueSignal(ISubject* subject, IMessage* message)
{
    if (!message)
        return kResultFailed;
    if (!subject)
    {
        message->release();
        return kResultFailed;
    }
    Pending entry;
    entry.subject = subject;
    entry.message = message;
    enqueue(QueueKind::ready, 0, entry);
    MainLoop::instance().wakeUp();
    return kResultOk;
}

// Keeps at most one change notice per subject waiting. If two changes arrive before a dispatch,
// the first message is queued with kResultOk, and the second is released with kResultFalse.
tresult SignalHandler::signalChange(ISubject* subject, IMessage* message)
{
    if (!message)
        return kResultFailed;
    if (!subject)
    {
        message->release();
        return kResultFailed;
    }
    {
        // One guard spans the test and the insertion, so two threads cannot both find no notice
        // pending. It also keeps the reference returned by enqueue valid; enqueue locks again,
        // which the recursive mutex allows.
        Guard guard(lock);
        auto it = targets.find(subject);
        if (it == targets.end() || !it->second.changePending)
        {
            Pending entry;
            entry.subject = subject;
            entry.message = message;
            entry.change = true;
            enqueue(QueueKind::ready, 0, entry).changePending = true;
            // Null records that the queue now owns the reference; otherwise it is released below,
            // after the guard has ended.
            message = nullptr;
        }
    }
    if (!message)
    {
        MainLoop::instance().wakeUp();
        return kResultOk;
    }
    message->release();
    return kResultFalse;
}

tresult SignalHandler::postMessage(IObserver* observer, IMessage* message, int32 delay)
{
    if (!message)
        return kResultFailed;
    if (!observer)
    {
        message->release();
        return kResultFailed;
    }
    Pending entry;
    entry.observer = observer;
    entry.message = message;
    // At tick 1000 a delay of 20 falls due at 1020. A delay of 0 joins the ready queue behind
    // earlier entries, and any negative value goes to the urgent queue, which takeDue empties
    // first.
    if (delay < 0)
        enqueue(QueueKind::urgent, 0, entry);
    else if (delay == 0)
        enqueue(QueueKind::ready, 0, entry);
    else
        enqueue(QueueKind::timed, MainLoop::instance().getTicks() + uint64(delay), entry);
    MainLoop::instance().wakeUp();
    return kResultOk;
}

SignalHandler::TargetEntries& SignalHandler::enqueue(QueueKind kind, uint64 due, Pending entry)
{
    Guard guard(lock);
    // Numbering and insertion happen under the same lock, which keeps each deque sorted by
    // sequence. The binary search in purge and the limit in dispatchPending depend on that order.
    entry.sequence = nextSequence++;
    const void* target = targetOf(entry.subject, entry.observer);
    auto [it, newTarget] = targets.try_emplace(target);
    if (newTarget)
        mark(target);
    it->second.places.push_back(Place{entry.sequence, due, kind});
    if (kind == QueueKind::timed)
        timed.emplace(TimedKey(due, entry.sequence), entry);
    else
        queueOf(kind).entries.push_back(entry);
    return it->second;
}

void SignalHandler::trim(Queue& queue)
{
    auto& entries = queue.entries;
    while (!entries.empty() && !entries.front().message)
    {
        entries.pop_front();
        --queue.gaps;
    }
    while (!entries.empty() && !entries.back().message)
    {
        entries.pop_back();
        --queue.gaps;
    }
    // The size includes the gaps. One live entry, three gaps and one live entry give 6 > 5 and are
    // swept; two gaps among four entries give 4 > 4 and stay. The sweep keeps the order, so the
    // sequences still rise.
    if (queue.gaps > 0 && queue.gaps * 2 > entries.size())
    {
        std::erase_if(entries, [](const Pending& p) { return !p.message; });
        queue.gaps = 0;
    }
}

void SignalHandler::forgetEntry(const Pending& entry)
{
    const void* target = targetOf(entry.subject, entry.observer);
    auto it = targets.find(target);
    // Every queued entry is indexed under its target; purge trusts the index to find them all,
    // so a lost place would leave messages for a destroyed object in the queues.
    ZYK_ASSERT(it != targets.end());
    if (it == targets.end())
        return;
    TargetEntries& entries = it->second;
    auto& places = entries.places;
    // Urgent and ready entries leave in the order queued, so the place is mostly at head.
    auto at = std::find_if(places.begin() + std::ptrdiff_t(entries.head), places.end(),
                           [&](const Place& place) { return place.sequence == entry.sequence; });
    ZYK_ASSERT(at != places.end());
    if (at != places.end())
    {
        // Moving head spares shifting the vector. A place further back is erased instead, as when
        // a post with delay 0 is taken before an earlier one with delay 50.
        if (at == places.begin() + std::ptrdiff_t(entries.head))
            ++entries.head;
        else
            places.erase(at);
    }
    // Cleared when the notice is taken, before its observers are told, so a change they cause
    // queues a new notice instead of being dropped.
    if (entry.change)
        entries.changePending = false;
    if (entries.head == places.size())
    {
        targets.erase(it);
        unmark(target);
    }
    else if (entries.head > 16 && entries.head * 2 > places.size())
    {
        // Drops the taken places once they are more than half: head 17 of 32 gives 34 > 32, so 17
        // go and 15 remain. Resetting head keeps it pointing at the first waiting place.
        places.erase(places.begin(), places.begin() + std::ptrdiff_t(entries.head));
        entries.head = 0;
    }
}

void SignalHandler::purge(const void* target, std::vector<IMessage*>& dropped)
{
    auto it = targets.find(target);
    if (it == targets.end())
        return;
    const TargetEntries& entries = it->second;
    for (size_t i = entries.head; i < entries.places.size(); ++i)
    {
        const Place& place = entries.places[i];
        if (place.queue == QueueKind::timed)
        {
            auto item = timed.find(TimedKey(place.due, place.sequence));
            ZYK_ASSERT(item != timed.end());
            if (item == timed.end())
                continue;
            dropped.push_back(item->second.message);
            timed.erase(item);
            continue;
        }
        Queue& queue = queueOf(place.queue);
        // A gap keeps its sequence, so the deque stays sorted and searchable with cancelled
        // entries in it.
        auto at = std::lower_bound(queue.entries.begin(), queue.entries.end(), place.sequence,
                                   [](const Pending& p, uint64 sequence) { return p.sequence < sequence; });
        ZYK_ASSERT(at != queue.entries.end() && at->sequence == place.sequence && at->message);
        if (at == queue.entries.end() || at->sequence != place.sequence || !at->message)
            continue;
        dropped.push_back(at->message);
        at->message = nullptr;
        ++queue.gaps;
    }
    // The reference entries points into this map element, so the erase waits until the loop is
    // done. The trims then restore the live front that takeDue and getNextDue count on.
    targets.erase(it);
    unmark(target);
    trim(urgent);
    trim(ready);
}

tresult SignalHandler::cancelSignals(ISubject* subject)
{
    if (!mayBeKnown(subject))
        return kResultOk;
    std::vector<IMessage*> dropped;
    {
        Guard guard(lock);
        auto it = observers.find(subject);
        if (it != observers.end())
        {
            // The holder is moved out first so that the list survives the erase and can still be
            // walked to clean up observed.
            std::shared_ptr<ObserverList> list = std::move(it->second);
            observers.erase(it);
            unmark(subject);
            list->forEach(
                [&](IObserver* observer)
                {
                    auto back = observed.find(observer);
                    if (back != observed.end() && eraseValue(back->second, subject) && back->second.empty())
                        forgetObserved(back);
                });
            // A signal of the subject that is still running calls no one else.
            list->clear();
        }
        purge(subject, dropped);
    }
    // Releasing may run destructors that call back into the handler.
    releaseAll(dropped);
    return kResultOk;
}

tresult SignalHandler::cancelMessages(IObserver* observer)
{
    if (!mayBeKnown(observer))
        return kResultOk;
    std::vector<IMessage*> dropped;
    {
        Guard guard(lock);
        auto back = observed.find(observer);
        if (back != observed.end())
        {
            // Moved out because forgetObserved destroys the vector; detach leaves observed alone,
            // so the loop can run over this local one.
            std::vector<ISubject*> subjects = std::move(back->second);
            forgetObserved(back);
            for (ISubject* subject : subjects)
                detach(subject, observer);
        }
        purge(observer, dropped);
    }
    releaseAll(dropped);
    return kResultOk;
}

// Hands out one entry per call, urgent before ready before timed, and removes it from its queue
// and from targets. The message reference passes to the caller with out.
bool SignalHandler::takeDue(uint64 nowTicks, uint64 limit, Pending& out)
{
    Guard guard(lock);
    // Both queues begin with a live entry: purge and this trim their ends.
    Queue* queue = nullptr;
    // Testing the front is enough: sequences rise, so once the front has reached limit, the
    // entries behind it have too.
    if (!urgent.entries.empty() && urgent.entries.front().sequence < limit)
        queue = &urgent;
    else if (!ready.entries.empty() && ready.entries.front().sequence < limit)
        queue = &ready;
    if (queue)
    {
        out = queue->entries.front();
        queue->entries.pop_front();
        trim(*queue);
        forgetEntry(out);
        return true;
    }
    // Timed entries that fell due are few per pump: the first one due and queued before the
    // limit is taken; later ones are looked at on the next take.
    for (auto it = timed.begin(); it != timed.end() && it->first.first <= nowTicks; ++it)
        if (it->second.sequence < limit)
        {
            out = it->second;
            timed.erase(it);
            forgetEntry(out);
            return true;
        }
    return false;
}

int32 SignalHandler::dispatchPending(uint64 nowTicks)
{
    if (!MainLoop::instance().claimMainThread())
        return 0;
    uint64 limit;
    {
        Guard guard(lock);
        // Entries queued during the loop get this sequence or a higher one and wait for the next
        // call. With limit 8, entries 0 to 7 can be delivered; without it, an observer that
        // reposts to itself with delay 0 would keep the loop running forever.
        limit = nextSequence;
    }
    int32 delivered = 0;
    Pending entry;
    while (takeDue(nowTicks, limit, entry))
    {
        if (entry.subject)
            performSignal(entry.subject, *entry.message);
        else
            entry.observer->notify(nullptr, *entry.message);
        // takeDue already took the entry out of the queues, so a cancel made during the
        // notification cannot find and release this reference as well.
        entry.message->release();
        ++delivered;
    }
    return delivered;
}

bool SignalHandler::getNextDue(uint64& due)
{
    Guard guard(lock);
    if (!urgent.entries.empty() || !ready.entries.empty())
    {
        due = 0;
        return true;
    }
    if (timed.empty())
        return false;
    // Keys sort by due time first, so the first key holds the earliest one; it may already lie in
    // the past.
    due = timed.begin()->first.first;
    return true;
}

} // namespace Zyk
