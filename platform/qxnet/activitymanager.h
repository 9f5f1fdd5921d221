// Counts the bytes and packets of every connection kind and hands each packet sent and received
// to the activity listeners. The I/O thread and send record; processPeriodic delivers the
// recorded packets to the listeners on the main thread. Counters may be read from any thread.
#pragma once

#include "platform/base/listenerlist.h"
#include "platform/qxnet/packetcopy.h"
#include "platform/qxnet/qxnet.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Vantorin::QX
{

class ActivityManager : public INetworkActivityManager
{
public:
    // Never destroyed: the I/O thread records into it until it is stopped, which a program
    // may forget.
    static ActivityManager& instance();

    const NetworkStatistics* getStatistics() override;
    void reset() override;
    tresult addListener(INetworkActivityListener* listener) override;
    tresult removeListener(INetworkActivityListener* listener) override;

    // Counts a packet of wireBytes; keeps a copy for the listeners when there are any.
    void record(int32 kind, bool sent, const std::shared_ptr<const PacketCopy>& packet, std::size_t wireBytes,
                const std::string& host);
    // Main thread: hands the recorded packets to the listeners.
    void deliver();

private:
    struct Event
    {
        int32 kind;
        bool sent;
        std::shared_ptr<const PacketCopy> packet;
        int32 size;
        std::string host;
    };
    static constexpr std::size_t kMaxQueuedEvents = 65536;

    std::mutex lock; // guards the counters and the queue
    NetworkStatistics counters;
    NetworkStatistics snapshot;
    Zyk::ListenerList<INetworkActivityListener> listeners;
    std::vector<Event> queue;
    bool listening = false;
};

} // namespace Vantorin::QX
