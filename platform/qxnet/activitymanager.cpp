/*
 * Keeps traffic totals per connection kind and a bounded queue of events, both under one mutex.
 * Recording adds to the totals whether or not anyone listens, but queues an event only while the
 * listening flag is set. Delivery swaps the queue out under the mutex and calls the listeners
 * after releasing it.
 */
#include "platform/qxnet/activitymanager.h"

namespace Vantorin::QX
{

ActivityManager& ActivityManager::instance()
{
    static ActivityManager* manager = new ActivityManager;
    return *manager;
}

const NetworkStatistics* ActivityManager::getStatistics()
{
    std::lock_guard guard(lock);
    // The caller gets a pointer to this one copy, so the figures stand still until the next call
    // overwrites them.
    snapshot = counters;
    return &snapshot;
}

void ActivityManager::reset()
{
    std::lock_guard guard(lock);
    counters = NetworkStatistics();
}

tresult ActivityManager::addListener(INetworkActivityListener* listener)
{
    if (!listener)
        return Zyk::kResultFailed;
    std::lock_guard guard(lock);
    listeners.add(listener);
    listening = true;
    return Zyk::kResultOk;
}

tresult ActivityManager::removeListener(INetworkActivityListener* listener)
{
    std::lock_guard guard(lock);
    if (!listeners.remove(listener))
        return Zyk::kResultFalse;
    listening = !listeners.empty();
    // With nobody left to hear them, queued events are dropped, so a listener added later does not
    // receive them.
    if (!listening)
        queue.clear();
    return Zyk::kResultOk;
}

void ActivityManager::record(int32 kind, bool sent, const std::shared_ptr<const PacketCopy>& packet,
                             std::size_t wireBytes, const std::string& host)
{
    if (kind < 0 || kind >= kConnectionKinds)
        return;
    std::lock_guard guard(lock);
    NetworkStatistics::Counters& c = counters.kinds[kind];
    if (sent)
    {
        c.bytesSent += wireBytes;
        c.eventsSent++;
    }
    else
    {
        c.bytesReceived += wireBytes;
        c.eventsReceived++;
    }
    // An event left out here, for want of a packet or of room, is still in the totals.
    if (listening && packet && queue.size() < kMaxQueuedEvents)
        queue.push_back({kind, sent, packet, int32(wireBytes), host});
}

void ActivityManager::deliver()
{
    // A listener may pump the main loop and so come back here: each call delivers its own batch.
    std::vector<Event> events;
    {
        std::lock_guard guard(lock);
        // The callbacks run with the mutex free, since a listener that adds or removes itself
        // takes it again and std::mutex is not recursive.
        events.swap(queue);
    }
    for (const Event& event : events)
    {
        const char* host = event.host.empty() ? nullptr : event.host.c_str();
        // A listener removed by an earlier callback hears nothing more.
        listeners.forEach(
            [&](INetworkActivityListener* listener)
            {
                if (event.sent)
                    listener->packetSent(event.kind, event.packet->get(), event.size, host);
                else
                    listener->packetReceived(event.kind, event.packet->get(), event.size, host);
            });
    }
}

} // namespace Vantorin::QX
