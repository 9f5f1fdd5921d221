// ServerImplementation: the server end of the component-tree protocol. It is the handler the
// network library calls for every packet addressed to one server: it sorts the packets by code
// into the server's hooks, keeps one ClientSubscription per subscribed client with the time it
// was last heard from, runs the "Subscribe" / "SubscriptionReply" handshake, drops clients that
// fall silent for 6000 ms and sends packets to one client or to all of them.
//
// A client is heard from through 'KA', 'FA' and 'FD', every parameter packet the server applies
// and every "Synchronize" it sends. File packets ('FA', 'FD') from a peer that is not subscribed
// are dropped, like everything else such a peer sends but "Subscribe".
//
// The server root embeds it and supplies the hooks. The network library delivers packets on the
// main thread, where the idle tick checks the time-outs and parameter changes are broadcast:
// the client list is never walked and changed by two threads at once.
#pragma once

#include "platform/qxnet/qxnet.h"

#include <memory>
#include <vector>

namespace Vantorin::QX
{

class MessageAttributes;
class RemoteFileService;

// One subscribed client and the five names of its "Subscribe" (UTF-8, cut to at most 63 bytes
// between two characters).
struct ClientSubscription
{
    static constexpr int kNameBytes = 64;

    int32 clientId = 0; // never 0
    Zyk::int64 lastSeen = 0;
    char clientName[kNameBytes] = {};
    char clientInternalName[kNameBytes] = {};
    char clientType[kNameBytes] = {};
    char clientIdentifier[kNameBytes] = {};
    char clientDescription[kNameBytes] = {};

    // Takes the five names of a "Subscribe"; an absent one leaves its field empty.
    void takeNames(const MessageAttributes& message);
};

class ServerImplementation : public IEventHandler
{
public:
    static constexpr Zyk::int64 kTimeoutCheckIntervalMs = 1500;
    static constexpr Zyk::int64 kClientTimeoutMs = 6000;

    ServerImplementation();
    // Takes over the server id and the managers; starts without clients.
    ServerImplementation(const ServerImplementation& other);
    ServerImplementation& operator=(const ServerImplementation&) = delete;
    // Frees every record, without reports or messages.
    virtual ~ServerImplementation();

    // IEventHandler: the dispatch by code; 'FA' and 'FD' give the file-transfer manager's
    // result (kResultUnknownId, unhandled, from a peer that is not subscribed), everything
    // else 0.
    tresult handleEvent(void* context, const Packet* packet) override;

    // Serves through another network than the process's; before the server registers.
    void setNetworkManager(INetworkManager& manager) { networkManager = &manager; }
    int32 getServerId() const { return serverId; }
    void setServerId(int32 id) { serverId = id; }
    int32 countClients() const { return int32(clients.size()); }
    ClientSubscription* getClientAt(int32 index) const;
    ClientSubscription* findClient(int32 clientId) const;
    // A new record (last seen now) appended; null for id 0 or a client already known.
    ClientSubscription* addClient(int32 clientId);
    bool removeClient(int32 clientId);
    // Sets the sender's last-seen time when it is subscribed; false when it is not.
    bool touchClient(const Packet& packet);

    // Stamps the server id as source (the caller sets the destination) and sends.
    tresult sendToClient(Packet& packet);
    // Sends to every subscribed client in subscription order; the last send's result (0
    // without clients).
    tresult broadcast(Packet& packet);
    // Sends a message to one client, stamped, compressed as its name asks.
    tresult sendMessageTo(MessageAttributes& message, int32 clientId);
    // Drops the clients not heard from for 6000 ms; runs at most every 1500 ms.
    void checkClientTimeouts();

    // The files this server serves to its subscribed clients (not owned; null serves none):
    // their requests and blocks go to the service, which learns the server's id here.
    void setFileService(RemoteFileService* service);
    RemoteFileService* getFileService() const { return fileService; }
    // Sends the next blocks of the service's downloads (the idle tick); true while some remain.
    bool serviceFiles();

    // "Subscribe" and "Unsubscribe" from the message's sender.
    void onSubscribe(MessageAttributes& message);
    void onUnsubscribe(MessageAttributes& message);
    // Whether a subscribing client is served; a refused one gets "forbidden" and no record.
    virtual bool acceptClient(ClientSubscription&) { return true; }

protected:
    // Milliseconds; the main loop's clock, which tests replace.
    virtual Zyk::int64 getTime();
    virtual void onMusicInput(const Packet&) {}
    virtual void onTimecode(const Packet&) {}
    // A subscribed client's request goes to the file service; without one, or from a peer
    // that is not subscribed, it is answered with 'FD' status 3 (subscribed) or 4 (not
    // subscribed).
    virtual void onFileRequest(const Packet& packet);
    virtual void onBinary(const Packet&) {}
    virtual void onMessage(const Packet& packet) = 0;
    virtual void onParamPacket(const ParamPacket& packet) = 0;
    virtual void sendSynchronize(ClientSubscription& client) = 0;
    virtual void sendSubscriptionLost(ClientSubscription& client);
    virtual void clientsChanged() {}
    virtual void afterPacket() {}

    INetworkManager& network() const { return *networkManager; }
    IFileTransferManager& fileTransfers() const { return *fileTransferManager; }

private:
    int32 serverId = 0;
    Zyk::int64 lastTimeoutCheck = 0;
    INetworkManager* networkManager;
    IFileTransferManager* fileTransferManager;
    RemoteFileService* fileService = nullptr;
    std::vector<std::unique_ptr<ClientSubscription>> clients;

    tresult handleFilePacket(void* context, const Packet& packet);
    void forgetClient(int32 clientId, bool timedOut);
    void dispatch(const Packet& packet);
};

} // namespace Vantorin::QX
