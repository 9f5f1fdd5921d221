#include "platform/zyksystem/signalhandler.h"

#include "platform/zyksystem/zyksystem.h"

#include <algorithm>

namespace Zyk
{

namespace
{

void releaseAll(std::vector<IMessage*>& messages)
{
    for (IMessage* message : messages)
        message->release();
}

} // namespace

tresult SignalHandler::queryInterface(const UIDBytes& iid, void** object)
{
    if (iid == ISignalHandler::iid || iid == IUnknown::iid)
    {
        *object = static_cast<ISignalHandler*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

tresult SignalHandler::addObserver(ISubject* subject, IObserver* observer)
{
    if (!subject || !observer)
        return kResultFailed;
    std::lock_guard<std::recursive_mutex> guard(lock);
    auto& list = observers[subject];
    if (std::find(list.begin(), list.end(), observer) == list.end())
        list.push_back(observer);
    return kResultOk;
}

tresult SignalHandler::removeObserver(ISubject* subject, IObserver* observer)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    auto it = observers.find(subject);
    if (it == observers.end())
        return kResultFalse;
    auto& list = it->second;
    auto at = std::find(list.begin(), list.end(), observer);
    if (at == list.end())
        return kResultFalse;
    list.erase(at);
    if (list.empty())
        observers.erase(it);
    return kResultOk;
}

bool SignalHandler::isObserving(ISubject* subject, IObserver* observer)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    auto it = observers.find(subject);
    return it != observers.end() &&
           std::find(it->second.begin(), it->second.end(), observer) != it->second.end();
}

tresult SignalHandler::performSignal(ISubject* subject, IMessage& message)
{
    std::vector<IObserver*> snapshot;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        auto it = observers.find(subject);
        if (it == observers.end())
            return kResultOk;
        snapshot = it->second;
    }
    // Observers may add or remove observers (themselves included) while being told.
    for (IObserver* observer : snapshot)
        if (isObserving(subject, observer))
            observer->notify(subject, message);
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
    enqueue(subject, nullptr, message, 0);
    return kResultOk;
}

tresult SignalHandler::signalChange(ISubject*)
{
    return kNotImplemented;
}

tresult SignalHandler::cancelSignals(ISubject* subject)
{
    std::vector<IMessage*> dropped;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        observers.erase(subject);
        auto keep = std::remove_if(pending.begin(), pending.end(),
                                   [&](const Pending& p)
                                   {
                                       if (p.subject != subject)
                                           return false;
                                       dropped.push_back(p.message);
                                       return true;
                                   });
        pending.erase(keep, pending.end());
    }
    // Releasing may run destructors that call back into the handler.
    releaseAll(dropped);
    return kResultOk;
}

tresult SignalHandler::cancelMessages(IObserver* observer)
{
    std::vector<IMessage*> dropped;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        for (auto it = observers.begin(); it != observers.end();)
        {
            auto& list = it->second;
            list.erase(std::remove(list.begin(), list.end(), observer), list.end());
            it = list.empty() ? observers.erase(it) : std::next(it);
        }
        auto keep = std::remove_if(pending.begin(), pending.end(),
                                   [&](const Pending& p)
                                   {
                                       if (p.observer != observer)
                                           return false;
                                       dropped.push_back(p.message);
                                       return true;
                                   });
        pending.erase(keep, pending.end());
    }
    releaseAll(dropped);
    return kResultOk;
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
    uint64 due = 0;
    if (delay > 0)
        due = GetSystemTicks() + uint64(delay);
    enqueue(nullptr, observer, message, due);
    return kResultOk;
}

void SignalHandler::enqueue(ISubject* subject, IObserver* observer, IMessage* message, uint64 due)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    pending.push_back({subject, observer, message, due, nextSequence++});
}

bool SignalHandler::takeDue(uint64 nowTicks, uint64 before, Pending& out)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    for (auto it = pending.begin(); it != pending.end() && it->sequence < before; ++it)
        if (it->due <= nowTicks)
        {
            out = *it;
            pending.erase(it);
            return true;
        }
    return false;
}

int32 SignalHandler::dispatchPending(uint64 nowTicks)
{
    uint64 before;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        before = nextSequence;
    }
    int32 delivered = 0;
    Pending entry{};
    while (takeDue(nowTicks, before, entry))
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

} // namespace Zyk
