// The calls that the network manager owes its listeners, error reporters and event handlers:
// queued in order under the manager's lock, run by processPeriodic on the main thread without
// it. A listener may add or remove listeners (itself too) from inside its call.
#pragma once

#include "platform/base/listenerlist.h"
#include "platform/qxnet/serverdiscovery.h"

#include <functional>
#include <mutex>
#include <vector>

namespace Vantorin::QX
{

class Notifications
{
public:
    // lock is the manager's: it guards the queue.
    explicit Notifications(std::mutex& lock) : lock(lock) {}

    bool addListener(INetworkListener* listener) { return listeners.add(listener); }
    bool removeListener(INetworkListener* listener) { return listeners.remove(listener); }
    void addReporter(INetworkErrorReporter* reporter) { reporters.add(reporter); }
    bool removeReporter(INetworkErrorReporter* reporter) { return reporters.remove(reporter); }

    // Under the lock. isKnown is asked under the lock when the call runs: a server gone by then
    // is not announced. only, when set, is the one listener to hear it.
    void serverAvailable(int32 id, const ServerText& text, INetworkListener* only,
                         std::function<bool(int32)> isKnown);
    void serverUnavailable(int32 id);
    void error(int32 code, const std::string& serverName, uint16 key);
    void post(std::function<void()> call);
    bool pending() const { return !calls.empty(); }

    // Main thread, without the lock.
    void run();

private:
    std::mutex& lock;
    Zyk::ListenerList<INetworkListener> listeners;
    Zyk::ListenerList<INetworkErrorReporter> reporters;
    std::vector<std::function<void()>> calls; // under the lock
};

} // namespace Vantorin::QX
