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

const void* targetOf(ISubject* subject, IObserver* observer)
{
    return subject ? static_cast<const void*>(subject) : static_cast<const void*>(observer);
}

template <class T>
bool eraseValue(std::vector<T>& list, T value)
{
    auto at = std::find(list.begin(), list.end(), value);
    if (at == list.end())
        return false;
    list.erase(at);
    return true;
}

template <class Queue, class Match>
void removeFrom(Queue& queue, Match match)
{
    queue.erase(std::remove_if(queue.begin(), queue.end(), match), queue.end());
}

} // namespace

tresult SignalHandler::addObserver(ISubject* subject, IObserver* observer)
{
    if (!subject || !observer)
        return kResultFailed;
    Guard guard(lock);
    auto& list = observers[subject];
    if (!list)
        list = std::make_shared<ObserverList>();
    if (list->add(observer))
        observed[observer].push_back(subject);
    return kResultOk;
}

void SignalHandler::detach(ISubject* subject, IObserver* observer)
{
    auto it = observers.find(subject);
    if (it == observers.end() || !it->second->remove(observer))
        return;
    if (it->second->empty())
        observers.erase(it);
}

tresult SignalHandler::removeObserver(ISubject* subject, IObserver* observer)
{
    Guard guard(lock);
    auto back = observed.find(observer);
    if (back == observed.end() || !eraseValue(back->second, subject))
        return kResultFalse;
    if (back->second.empty())
        observed.erase(back);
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
    enqueue(ready, entry);
    return kResultOk;
}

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
        Guard guard(lock);
        if (pendingChanges.insert(subject).second)
        {
            Pending entry;
            entry.subject = subject;
            entry.message = message;
            entry.change = true;
            enqueue(ready, entry);
            return kResultOk;
        }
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
    if (delay < 0)
        enqueue(urgent, entry);
    else if (delay == 0)
        enqueue(ready, entry);
    else
        enqueueTimed(MainLoop::instance().getTicks() + uint64(delay), entry);
    return kResultOk;
}

void SignalHandler::enqueue(std::deque<Pending>& queue, Pending entry)
{
    {
        Guard guard(lock);
        entry.sequence = nextSequence++;
        ++queuedPerTarget[targetOf(entry.subject, entry.observer)];
        queue.push_back(entry);
    }
    MainLoop::instance().wakeUp();
}

void SignalHandler::enqueueTimed(uint64 due, Pending entry)
{
    {
        Guard guard(lock);
        entry.sequence = nextSequence++;
        ++queuedPerTarget[targetOf(entry.subject, entry.observer)];
        timed.emplace(TimedKey(due, entry.sequence), entry);
    }
    MainLoop::instance().wakeUp();
}

void SignalHandler::forgetEntry(const Pending& entry)
{
    auto it = queuedPerTarget.find(targetOf(entry.subject, entry.observer));
    // Every queued entry is counted under its target; purge trusts the count to find them all,
    // so a lost count would leave messages for a destroyed object in the queues.
    ZYK_ASSERT(it != queuedPerTarget.end() && it->second > 0);
    if (it != queuedPerTarget.end() && --it->second <= 0)
        queuedPerTarget.erase(it);
    if (entry.change)
        pendingChanges.erase(entry.subject);
}

void SignalHandler::purge(const void* target, std::vector<IMessage*>& dropped)
{
    if (queuedPerTarget.find(target) == queuedPerTarget.end())
        return;
    auto match = [&](const Pending& p)
    {
        if (targetOf(p.subject, p.observer) != target)
            return false;
        dropped.push_back(p.message);
        return true;
    };
    removeFrom(urgent, match);
    removeFrom(ready, match);
    std::erase_if(timed, [&](const auto& item) { return match(item.second); });
    queuedPerTarget.erase(target);
}

tresult SignalHandler::cancelSignals(ISubject* subject)
{
    std::vector<IMessage*> dropped;
    {
        Guard guard(lock);
        auto it = observers.find(subject);
        if (it != observers.end())
        {
            std::shared_ptr<ObserverList> list = std::move(it->second);
            observers.erase(it);
            list->forEach(
                [&](IObserver* observer)
                {
                    auto back = observed.find(observer);
                    if (back != observed.end() && eraseValue(back->second, subject) && back->second.empty())
                        observed.erase(back);
                });
            // A signal of the subject that is still running calls no one else.
            list->clear();
        }
        pendingChanges.erase(subject);
        purge(subject, dropped);
    }
    // Releasing may run destructors that call back into the handler.
    releaseAll(dropped);
    return kResultOk;
}

tresult SignalHandler::cancelMessages(IObserver* observer)
{
    std::vector<IMessage*> dropped;
    {
        Guard guard(lock);
        auto back = observed.find(observer);
        if (back != observed.end())
        {
            std::vector<ISubject*> subjects = std::move(back->second);
            observed.erase(back);
            for (ISubject* subject : subjects)
                detach(subject, observer);
        }
        purge(observer, dropped);
    }
    releaseAll(dropped);
    return kResultOk;
}

bool SignalHandler::takeDue(uint64 nowTicks, uint64 limit, Pending& out)
{
    Guard guard(lock);
    std::deque<Pending>* queue = nullptr;
    if (!urgent.empty() && urgent.front().sequence < limit)
        queue = &urgent;
    else if (!ready.empty() && ready.front().sequence < limit)
        queue = &ready;
    if (queue)
    {
        out = queue->front();
        queue->pop_front();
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
        entry.message->release();
        ++delivered;
    }
    return delivered;
}

bool SignalHandler::getNextDue(uint64& due)
{
    Guard guard(lock);
    if (!urgent.empty() || !ready.empty())
    {
        due = 0;
        return true;
    }
    if (timed.empty())
        return false;
    due = timed.begin()->first.first;
    return true;
}

} // namespace Zyk
