// ClientImplementation: the client end of one component-tree session. It registers itself with
// the network manager as the handler of a client id, sorts the packets that arrive by code into
// hooks, stamps and sends outgoing packets, sends the keep-alive and remembers which parameters
// the user edited last, so that a late echo from the device does not overwrite them.
//
// It holds no tree: the client root component embeds it and supplies the hooks. Packets from
// any peer but the server this client subscribed to are dropped before a hook sees them; file
// packets ('FA', 'FD') still go to the file-transfer manager, which checks its own transfers.
//
// The network library delivers every packet on the main thread (in its periodic processing),
// where edits end and the idle call runs too: nothing here is shared between threads.
#pragma once

#include "platform/qxnet/qxnet.h"

#include <array>

namespace Zyk
{
struct IParameter;
}

namespace Vantorin::QX
{

class ClientImplementation : public IEventHandler
{
public:
    // A user edit that ended this recently holds off the echoes of a float parameter.
    static constexpr Zyk::int64 kEditHoldOffMs = 1000;
    static constexpr Zyk::int64 kKeepAliveIntervalMs = 1500;
    static constexpr int kRecentEdits = 5;

    // Registers the handler with the network manager (addClient fills the client id).
    ClientImplementation();
    // Copies the session state as it stands and registers the copy under an id of its own.
    ClientImplementation(const ClientImplementation& other);
    ClientImplementation& operator=(const ClientImplementation&) = delete;
    // Unregisters.
    virtual ~ClientImplementation();

    // IEventHandler: the dispatch by code. 'FA' and 'FD' give the file-transfer manager's
    // result; everything else 0.
    tresult handleEvent(void* context, const Packet* packet) override;

    // Stamps the client id as source and the server id as destination, then sends.
    tresult sendPacket(Packet& packet);
    void noteEdited(Zyk::IParameter* parameter);
    bool isRecentlyEdited(Zyk::IParameter* parameter);
    // Forgets the recent edits: every echo is applied at once again.
    void clearRecentEdits() { recentCount = 0; }
    // Sends 'KA' when 1500 ms or more passed since the last one (whether subscribed or not).
    void sendKeepAlive();

    int32 getClientId() const { return clientId; }
    int32 getServerId() const { return serverId; }
    bool isSubscribed() const { return subscribed; }
    void suspendSends(bool state) { sendsSuspended = state; }
    bool areSendsSuspended() const { return sendsSuspended; }

protected:
    // Milliseconds; the main loop's clock, which tests replace.
    virtual Zyk::int64 getTicks();
    virtual void onMeterPacket(const Packet&) {}
    virtual void onDataPacket(const Packet&) {}
    virtual void onBinaryPacket(const Packet&) {}
    virtual void onMessagePacket(const Packet& packet) = 0;
    virtual void onParamPacket(const ParamPacket& packet) = 0;
    virtual void onTimecodePacket(const Packet&) {}
    virtual void sendSynchronize() = 0;

    // Packets of the session that is (or was last) subscribed.
    void setSession(int32 newServerId, bool isSubscribed)
    {
        serverId = newServerId;
        subscribed = isSubscribed;
    }
    INetworkManager& network() const { return *networkManager; }
    IFileTransferManager& fileTransfers() const { return *fileTransferManager; }

private:
    struct Edit
    {
        Zyk::IParameter* parameter = nullptr; // not counted: only compared
        Zyk::int64 endedAt = 0;
    };

    int32 serverId = 0;
    int32 clientId = 0;
    bool sendsSuspended = false;
    INetworkManager* networkManager;
    IFileTransferManager* fileTransferManager;
    Zyk::int64 lastKeepAlive = 0;
    bool subscribed = false;
    std::array<Edit, kRecentEdits> recentEdits{};
    int recentCount = 0;

    bool isFromServer(const Packet& packet) const;
    void dispatch(const Packet& packet);
};

} // namespace Vantorin::QX
