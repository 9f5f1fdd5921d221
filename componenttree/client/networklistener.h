// NetworkListener: turns the device network library's discovery and error callbacks into work
// on the main thread. Each callback builds what it carries (a ServerDescription for a new
// server, the id of a gone one, an error report's code, text and key) into a message posted to
// the listener itself; the message is delivered on the main thread to the abstract hooks that
// derived classes implement (the network presentation manager, the measurement client).
//
// The listener never registers itself with the network manager: the derived class adds and
// removes it as listener and error reporter, and removes it before it is destroyed. The
// callbacks may come on any thread and touch only the new description, the manager's
// information query and the post; destroying the listener drops the messages still queued.
#pragma once

#include "framework/components/component.h"
#include "platform/qxnet/qxnet.h"

namespace Vantorin::QX
{

class ServerDescription;

class NetworkListener : public Zyk::Component, public INetworkListener, public INetworkErrorReporter
{
    ZYK_DECLARE_CLASS(NetworkListener, Zyk::Component)

    static constexpr const char* kServerAvailable = "serverAvailable";
    static constexpr const char* kServerUnavailable = "serverUnavailable";
    static constexpr const char* kErrorReported = "errorReported";

    explicit NetworkListener(const Zyk::String& name = Zyk::String());
    // Shares the original's network manager.
    NetworkListener(const NetworkListener& other);
    ~NetworkListener() override;

    INetworkManager* getNetworkManager() const { return networkManager; }

    // INetworkListener, INetworkErrorReporter: any thread.
    void serverAvailable(Zyk::int32 serverId, const ServerDescriptor* descriptor) override;
    void serverUnavailable(Zyk::int32 serverId) override;
    void reportError(const NetworkErrorReport* report) override;

    // IObserver: the three messages above go to the hooks; any other is ignored.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

protected:
    // Main thread. A description that did not survive its message is null.
    virtual void onServerAvailable(ServerDescription* description) = 0;
    virtual void onServerUnavailable(Zyk::int32 serverId) = 0;
    virtual void onErrorReported(Zyk::int32 code, const Zyk::String& text, Zyk::uint16 key) = 0;

private:
    INetworkManager* networkManager; // process-wide, not counted
};

} // namespace Vantorin::QX
