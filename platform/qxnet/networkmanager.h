// The process-wide network manager: local servers and clients, TCP sessions between a local
// client and a remote server or a remote client and a local server, attached byte channels, and
// the delivery of everything on the main thread. Servers of other processes come from its
// ServerDiscovery. Its tables are guarded by one lock so that send works from any thread; no
// callback runs under it.
#pragma once

#include "platform/qxnet/notifications.h"
#include "platform/qxnet/serverdiscovery.h"
#include "platform/qxnet/socketio.h"

#include <set>

namespace Vantorin::QX
{

class ChannelSink;

class NetworkManager : public INetworkManager
{
public:
    // Created on first use and never destroyed: a program that ends without stop leaves the
    // I/O thread running on it until the process is gone.
    static NetworkManager& instance();

    tresult start() override;
    tresult stop() override;
    void setLocalName(const char* name) override;
    tresult addListener(INetworkListener* listener) override;
    tresult removeListener(INetworkListener* listener) override;
    tresult addServer(int32* outId, IEventHandler* handler, const ServerDescriptor* descriptor,
                      int32 flags) override;
    tresult removeServer(IEventHandler* handler) override;
    tresult removeServer(int32 serverId) override;
    tresult addClient(int32* outId, IEventHandler* handler) override;
    tresult removeClient(IEventHandler* handler) override;
    tresult send(const Packet* packet, int32 flags) override;
    tresult setClientConnection(int32 clientId, int32 serverId, bool on, bool wasSubscribed) override;
    void processPeriodic() override;
    tresult getServerInfo(ServerInfo* info, int32 serverId) override;
    tresult attachChannel(IChannelSink** outSink, IDataChannel* channel, int32 serverId,
                          int32 flags) override;
    tresult detachChannel(IDataChannel* channel) override;
    tresult rescan(int32 flags) override;
    tresult addErrorReporter(INetworkErrorReporter* reporter) override;
    tresult removeErrorReporter(INetworkErrorReporter* reporter) override;
    void simulateErrors() override;
    void setSettings(const Settings& settings) override;
    bool waitForEvents(int32 timeoutMs) override;

    SocketIo::LoadStats loadStats() { return io.loadStats(); }
    void resetLoadStats() { io.resetLoadStats(); }
    uint16 sessionPort();

    // What handlers receive as context: the packet being delivered and the server it is for.
    struct Delivery
    {
        std::shared_ptr<PacketCopy> packet;
        int32 serverId = 0;
    };
    // Writes a delivered packet onto the channel attached to the server (an attached channel's
    // sink does this). Main thread, from the server's handler.
    tresult forwardToChannel(int32 serverId, const Delivery& delivery);

private:
    friend class SessionRecords;
    struct LocalServer
    {
        IEventHandler* handler = nullptr;
        ServerText text;
        bool announced = false;
        IDataChannel* channel = nullptr;
        int32 channelSession = 0;
        std::unique_ptr<ChannelSink> sink;
    };
    struct LocalClient
    {
        IEventHandler* handler = nullptr;
        std::set<int32> connected;
    };
    // A local client's session to a remote server.
    struct ClientSession
    {
        int32 session = 0;
        bool refused = false;
        bool lost = false;
        int64 nextAttempt = 0;
    };
    // A remote client's session to a local server.
    struct ServerSession
    {
        int32 proxyId = 0;
        int32 serverId = 0;
        int32 remoteClientId = 0;
        std::string host;
    };

    std::mutex lock;
    Settings settings;
    std::string discoveryAddress = "255.255.255.255";
    std::string bindAddress = "0.0.0.0";
    SocketIo io;
    ServerDiscovery discovery{io};
    bool running = false;
    int32 nextId = 1;

    std::map<int32, LocalServer> servers;
    std::map<int32, LocalClient> clients;
    std::map<std::pair<int32, int32>, ClientSession> clientSessions; // (client id, remote server id)
    std::map<int32, ServerSession> serverSessions;                   // by session
    std::map<int32, int32> proxies;                                  // proxy client id -> session
    Notifications notifications{lock};                               // run in order by processPeriodic

    NetworkManager() = default;
    int32 allocateId();
    void refreshAnnouncements();
    void queueServerAvailable(int32 id, const ServerText& text, INetworkListener* only);
    void queueError(int32 code, int32 serverId);
    void queueDelivery(int32 targetId, bool toServer, std::shared_ptr<PacketCopy> packet, int32 serverId);
    bool sendOnSession(int32 session, int32 kind, const std::shared_ptr<PacketCopy>& packet,
                       SendMode mode = SendMode::kReliable);
    // The session toward a remote server (opened when needed), the packet addressed to it.
    tresult sessionToRemoteServer(int32 clientId, int32 serverId, const std::shared_ptr<PacketCopy>& packet,
                                  int32& sessionId);
    // Under the lock: delivers a local packet, or names the session it leaves on (0 when local).
    // kind: the session's connection kind; for a local packet its destination's (a server of
    // this process kConnectionServer, a client kConnectionClient).
    tresult route(std::shared_ptr<PacketCopy>& copy, int32 source, int32 destination, int32& session,
                  int32& kind);
    bool openClientSession(int32 clientId, int32 serverId, ClientSession& session, int64 now);
    void removeServerLocked(int32 serverId);
    void forgetRemoteServer(int32 serverId, bool fellSilent);
    void handleArrival(Arrival& arrival);
    void handleDatagram(const Arrival& arrival);
    void handleSessionDown(int32 session);
    void checkTimeouts(int64 now);
};

// Diagnostics of the process-wide manager, for tests: how close the bounds came to their caps
// since the last reset, and the TCP port that peers open sessions at (0 before start).
QXNET_API SocketIo::LoadStats networkLoadStats();
QXNET_API void resetNetworkLoadStats();
QXNET_API uint16 networkSessionPort();

} // namespace Vantorin::QX
