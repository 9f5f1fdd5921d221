/*
 * Holds the local servers and clients and the sessions that join them to other processes, and
 * moves packets between them. send copies a packet, route picks its way under the lock, and the
 * copy is then queued for a handler of this process or framed onto a session. In the other
 * direction processPeriodic takes arrivals from the I/O side, updates the maps through
 * handleArrival and runs the queued notifications with the lock released. Servers of this process,
 * its clients and remote servers draw their ids from one counter, so the destination id alone
 * decides the way. Private steps that take no lock themselves rely on the caller holding it.
 */
#include "platform/qxnet/networkmanager.h"

#include "platform/qxnet/activitymanager.h"
#include "platform/qxnet/channelsink.h"
#include "platform/qxnet/discoverypacket.h"
#include "platform/qxnet/filetransfermanager.h"
#include "platform/qxnet/sessionrecords.h"

namespace Vantorin::QX
{

namespace
{
constexpr int32 kMaxId = 0x7FFFFFFF;
} // namespace

NetworkManager& NetworkManager::instance()
{
    // The object is never deleted, so calls made while the process shuts down still find it alive.
    static NetworkManager* manager = new NetworkManager;
    return *manager;
}

int32 NetworkManager::allocateId()
{
    // Going back to 1 after the largest id avoids a signed overflow and skips 0, which send
    // rejects as a destination.
    int32 id = nextId;
    nextId = nextId >= kMaxId ? 1 : nextId + 1;
    return id;
}

void NetworkManager::setSettings(const Settings& newSettings)
{
    std::lock_guard guard(lock);
    // The manager keeps its own text, because the caller's strings may die after this call. The
    // struct assignment brings in the caller's pointers, so settings is pointed at the copies only
    // after it. A null address becomes an empty one.
    discoveryAddress = newSettings.discoveryAddress ? newSettings.discoveryAddress : "";
    bindAddress = newSettings.bindAddress ? newSettings.bindAddress : "";
    settings = newSettings;
    settings.discoveryAddress = discoveryAddress.c_str();
    settings.bindAddress = bindAddress.c_str();
}

void NetworkManager::setLocalName(const char* name)
{
    std::lock_guard guard(lock);
    discovery.setLocalName(name);
}

tresult NetworkManager::start()
{
    std::lock_guard guard(lock);
    if (running)
        return Zyk::kResultOk;
    uint16 tcpPort = 0;
    if (!io.start(settings, tcpPort))
        return Zyk::kResultFailed;
    // The order matters: the port that discovery announces comes from io.start, and running has to
    // be true before refreshAnnouncements, which otherwise returns at once.
    running = true;
    discovery.start(tcpPort, settings.maxRemoteInstances, settings.maxServersPerInstance);
    refreshAnnouncements();
    discovery.sendQuery();
    return Zyk::kResultOk;
}

uint16 NetworkManager::sessionPort()
{
    std::lock_guard guard(lock);
    return running ? discovery.getTcpPort() : 0;
}

tresult NetworkManager::stop()
{
    std::lock_guard guard(lock);
    if (!running)
        return Zyk::kResultOk;
    // Server id 0 withdraws all servers of this instance with one record, queued while the I/O
    // side still runs.
    discovery.sendGone(0);
    io.stop();
    running = false;
    clientSessions.clear();
    serverSessions.clear();
    proxies.clear();
    discovery.forgetAll();
    // The servers stay registered, so a later start announces them again. Only their session ids,
    // which ended with io, are reset, and a channel has to be attached anew.
    for (auto& [id, server] : servers)
        server.channelSession = 0;
    return Zyk::kResultOk;
}

tresult NetworkManager::addListener(INetworkListener* listener)
{
    if (!listener)
        return Zyk::kResultFailed;
    std::lock_guard guard(lock);
    if (!notifications.addListener(listener))
        return Zyk::kResultOk;
    // A listener that joins late still hears of every server known so far.
    for (const auto& [id, server] : servers)
        queueServerAvailable(id, server.text, listener);
    for (const auto& [id, server] : discovery.getRemoteServers())
        queueServerAvailable(id, server.text, listener);
    return Zyk::kResultOk;
}

tresult NetworkManager::removeListener(INetworkListener* listener)
{
    return notifications.removeListener(listener) ? Zyk::kResultOk : Zyk::kResultFalse;
}

tresult NetworkManager::addErrorReporter(INetworkErrorReporter* reporter)
{
    if (!reporter)
        return Zyk::kResultFailed;
    notifications.addReporter(reporter);
    return Zyk::kResultOk;
}

tresult NetworkManager::removeErrorReporter(INetworkErrorReporter* reporter)
{
    return notifications.removeReporter(reporter) ? Zyk::kResultOk : Zyk::kResultFalse;
}

void NetworkManager::queueServerAvailable(int32 id, const ServerText& text, INetworkListener* only)
{
    // The last argument lets the queue ask, whenever it calls it, whether the id still names a
    // local or a remote server.
    notifications.serverAvailable(id, text, only,
                                  [this](int32 server)
                                  { return servers.count(server) || discovery.isRemoteServer(server); });
}

void NetworkManager::queueError(int32 code, int32 serverId)
{
    // Reports name a server as its ServerInfo does: a server of this process by this process.
    std::string name;
    if (servers.count(serverId))
        name = discovery.getLocalName();
    else if (const ServerDiscovery::RemoteServer* remote = discovery.findRemoteServer(serverId))
        name = remote->text.name;
    // The report carries the low 16 bits of the id, the same key that getServerInfo writes: id
    // 65538 gives 2.
    notifications.error(code, name, uint16(serverId & 0xFFFF));
    QXReportMessage(0, "Connection error %d with server %d (%s)", int(code), int(serverId), name.c_str());
}

void NetworkManager::queueDelivery(int32 targetId, bool toServer, std::shared_ptr<PacketCopy> packet,
                                   int32 serverId)
{
    // The handler is looked up when the notification runs, not when it is queued, so a server or
    // client removed in between gets nothing.
    notifications.post(
        [this, targetId, toServer, packet = std::move(packet), serverId]
        {
            IEventHandler* handler = nullptr;
            {
                std::lock_guard guard(lock);
                if (toServer)
                {
                    auto it = servers.find(targetId);
                    if (it != servers.end())
                        handler = it->second.handler;
                }
                else
                {
                    auto it = clients.find(targetId);
                    // A client that has dropped this server since the packet was queued no longer
                    // gets it.
                    if (it != clients.end() && it->second.connected.count(packet->get()->sourceId))
                        handler = it->second.handler;
                }
            }
            if (!handler)
                return;
            // The handler is called with the lock released, so it may use send and the other
            // methods that take the lock. The shared packet stays alive for the whole call, held
            // by the closure and by delivery.
            Delivery delivery{packet, serverId};
            handler->handleEvent(&delivery, packet->get());
        });
}

void NetworkManager::refreshAnnouncements()
{
    if (!running)
        return;
    // The entries point at text inside servers. That holds because the caller keeps the lock until
    // announce returns.
    std::vector<ServerDiscovery::Announced> announced;
    for (const auto& [id, server] : servers)
        if (server.announced)
            announced.push_back({id, &server.text});
    discovery.announce(announced);
}

tresult NetworkManager::addServer(int32* outId, IEventHandler* handler, const ServerDescriptor* descriptor,
                                  int32 flags)
{
    if (!outId || !handler || !descriptor)
        return Zyk::kResultFailed;
    std::lock_guard guard(lock);
    int32 id = allocateId();
    LocalServer& server = servers[id];
    server.handler = handler;
    server.announced = flags == kServerAnnounced;
    server.text.title = descriptor->title ? descriptor->title : "";
    server.text.type = descriptor->type ? descriptor->type : "";
    server.text.modelClassId = descriptor->modelClassId ? descriptor->modelClassId : "";
    server.text.identifier = descriptor->identifier ? descriptor->identifier : "";
    server.text.flags = descriptor->flags;
    server.text.infoFlags = kInfoFlagLocal;
    *outId = id;
    queueServerAvailable(id, server.text, nullptr);
    if (server.announced)
        refreshAnnouncements();
    return Zyk::kResultOk;
}

// Needs the lock held. serverId comes by value, since a caller may pass the key of the very entry
// that is erased here. The sessions of remote clients to this server are closed and their proxy
// ids dropped, so route no longer finds those proxies.
void NetworkManager::removeServerLocked(int32 serverId)
{
    auto it = servers.find(serverId);
    if (it == servers.end())
        return;
    bool announced = it->second.announced;
    if (it->second.channelSession)
        io.closeSession(it->second.channelSession, true);
    servers.erase(it);
    for (auto session = serverSessions.begin(); session != serverSessions.end();)
    {
        if (session->second.serverId == serverId)
        {
            proxies.erase(session->second.proxyId);
            io.closeSession(session->first, false);
            session = serverSessions.erase(session);
        }
        else
            ++session;
    }
    notifications.serverUnavailable(serverId);
    if (announced && running)
    {
        // The server is already out of the map, so the announcements refreshed after this farewell
        // no longer carry it.
        discovery.sendGone(serverId);
        refreshAnnouncements();
    }
}

tresult NetworkManager::removeServer(IEventHandler* handler)
{
    std::lock_guard guard(lock);
    for (const auto& [id, server] : servers)
    {
        if (server.handler == handler)
        {
            // The loop must end here, because the entry it stands on has been erased.
            removeServerLocked(id);
            return Zyk::kResultOk;
        }
    }
    return kResultUnknownId;
}

tresult NetworkManager::removeServer(int32 serverId)
{
    std::lock_guard guard(lock);
    if (!servers.count(serverId))
        return kResultUnknownId;
    removeServerLocked(serverId);
    return Zyk::kResultOk;
}

tresult NetworkManager::addClient(int32* outId, IEventHandler* handler)
{
    if (!outId || !handler)
        return Zyk::kResultFailed;
    std::lock_guard guard(lock);
    int32 id = allocateId();
    clients[id].handler = handler;
    *outId = id;
    return Zyk::kResultOk;
}

tresult NetworkManager::removeClient(IEventHandler* handler)
{
    std::lock_guard guard(lock);
    for (auto it = clients.begin(); it != clients.end(); ++it)
    {
        if (it->second.handler != handler)
            continue;
        int32 clientId = it->first;
        clients.erase(it);
        // The key pairs client and server id, so the sessions of this client are found by its
        // first half. An entry with session 0 has no connection to close and is just erased.
        for (auto session = clientSessions.begin(); session != clientSessions.end();)
        {
            if (session->first.first == clientId)
            {
                if (session->second.session)
                    io.closeSession(session->second.session, false);
                session = clientSessions.erase(session);
            }
            else
                ++session;
        }
        return Zyk::kResultOk;
    }
    return kResultUnknownId;
}

tresult NetworkManager::forwardToChannel(int32 serverId, const Delivery& delivery)
{
    // A delivery tied to another server is refused, so that one server's channel does not carry
    // another's packets.
    if (!delivery.packet || delivery.serverId != serverId)
        return Zyk::kResultFailed;
    int32 session = 0;
    {
        std::lock_guard guard(lock);
        auto it = servers.find(serverId);
        if (it != servers.end())
            session = it->second.channelSession;
    }
    if (session == 0)
        return Zyk::kResultFailed;
    return sendOnSession(session, kConnectionExternal, delivery.packet) ? Zyk::kResultOk : Zyk::kResultFailed;
}

bool NetworkManager::sendOnSession(int32 session, int32 kind, const std::shared_ptr<PacketCopy>& packet,
                                   SendMode mode)
{
    std::string host;
    if (!io.sendFrame(session, packet, mode, host))
        return false;
    // Reached only for a frame that io accepted. The recorded size includes the frame's length
    // prefix.
    ActivityManager::instance().record(kind, true, packet, packet->wireBytes() + kFrameLengthBytes, host);
    return true;
}

bool NetworkManager::openClientSession(int32 clientId, int32 serverId, ClientSession& session, int64 now)
{
    const ServerDiscovery::RemoteServer* remote = discovery.findRemoteServer(serverId);
    if (!remote || !running)
        return false;
    session.refused = false;
    // Set before the attempt, so that a failed one has to wait as well: with an interval of 2000
    // ms and an attempt at 10000, sessionToRemoteServer refuses packets until 12000.
    session.nextAttempt = now + settings.reconnectIntervalMs;
    session.session = io.openSession(remote->text.host, remote->port);
    if (session.session == 0)
        return false;
    // The hello is the first frame given to the new session. It names the server by the id that
    // its own process uses, not by the local one.
    auto hello = std::make_shared<PacketCopy>();
    HelloPacket record;
    record.init();
    record.sourceId = clientId;
    record.destinationId = remote->remoteId;
    hello->fromMemory(&record);
    sendOnSession(session.session, kConnectionClient, hello);
    return true;
}

tresult NetworkManager::sessionToRemoteServer(int32 clientId, int32 serverId,
                                              const std::shared_ptr<PacketCopy>& packet, int32& sessionId)
{
    if (!clients.count(clientId))
        return kResultUnknownId; // only a client of this process talks to a remote server
    const ServerDiscovery::RemoteServer* remote = discovery.findRemoteServer(serverId);
    if (!remote)
        return kResultUnknownId;
    // This makes the entry on the client's first packet to the server. handleSessionDown leaves it
    // in place with its retry time, so session 0 means not connected at present.
    ClientSession& session = clientSessions[{clientId, serverId}];
    if (session.session == 0)
    {
        int64 now = monotonicMs();
        if (now < session.nextAttempt || !openClientSession(clientId, serverId, session, now))
            return Zyk::kResultFailed;
    }
    // Local ids mean nothing to the other process, so the copy gets the id the server has there.
    // The caller's packet stays as it was.
    packet->get()->destinationId = remote->remoteId;
    sessionId = session.session;
    return Zyk::kResultOk;
}

tresult NetworkManager::send(const Packet* packet, int32 flags)
{
    auto copy = std::make_shared<PacketCopy>();
    if (!copy->fromMemory(packet))
        return kResultBadPacket;
    int32 destination = packet->destinationId;
    int32 source = packet->sourceId;
    if (destination == 0)
        return kResultUnknownId;
    const SendMode mode = flags == kSendDroppable ? SendMode::kDroppable
                          : flags == kSendBulk    ? SendMode::kBulk
                                                  : SendMode::kReliable;

    // The frame is written outside the manager's lock, under the session's own.
    int32 session = 0;
    int32 kind = kConnectionServer;
    // route moves copy away when it queues a local delivery, so this second pointer keeps the
    // packet for the activity records below.
    const std::shared_ptr<const PacketCopy> sent = copy;
    tresult result = route(copy, source, destination, session, kind);
    if (result != Zyk::kResultOk)
        return result;
    if (session == 0)
    {
        // Between a client and a server of this process: no wire, but both ends took part, so the
        // activity shows the packet leaving one and reaching the other, as framed on a session.
        const std::size_t bytes = sent->wireBytes() + kFrameLengthBytes;
        // kind names the receiving end. For a client's packet to a local server that is
        // kConnectionServer, so the record of the sender carries kConnectionClient.
        const int32 senderKind = kind == kConnectionServer ? kConnectionClient : kConnectionServer;
        ActivityManager::instance().record(senderKind, true, sent, bytes, std::string());
        ActivityManager::instance().record(kind, false, sent, bytes, std::string());
        return result;
    }
    return sendOnSession(session, kind, copy, mode) ? Zyk::kResultOk : Zyk::kResultFailed;
}

// Tries local servers, local clients, proxies and remote servers, in that order. For a local
// target it queues the delivery and leaves session at the caller's 0. Otherwise it sets session
// and rewrites the destination in copy for the far side, and the caller sends the frame after the
// lock is released.
tresult NetworkManager::route(std::shared_ptr<PacketCopy>& copy, int32 source, int32 destination,
                              int32& session, int32& kind)
{
    std::lock_guard guard(lock);
    if (servers.count(destination))
    {
        queueDelivery(destination, true, std::move(copy), destination);
        kind = kConnectionServer;
        return Zyk::kResultOk;
    }
    auto client = clients.find(destination);
    if (client != clients.end())
    {
        if (!client->second.connected.count(source))
            return Zyk::kResultFailed; // the client does not take this server's packets
        queueDelivery(destination, false, std::move(copy), source);
        kind = kConnectionClient;
        return Zyk::kResultOk;
    }
    auto proxy = proxies.find(destination);
    if (proxy != proxies.end())
    {
        // A proxy id stands in this process for the client at the far end of an accepted session,
        // and proxies maps it to that session's id.
        ServerSession& proxied = serverSessions[proxy->second];
        if (source != proxied.serverId)
            return Zyk::kResultFailed; // a server speaks only to the clients of its own sessions
        copy->get()->destinationId = proxied.remoteClientId;
        session = proxy->second;
        kind = kConnectionServer;
        return Zyk::kResultOk;
    }
    if (discovery.isRemoteServer(destination))
    {
        kind = kConnectionClient;
        return sessionToRemoteServer(source, destination, copy, session);
    }
    return kResultUnknownId;
}

tresult NetworkManager::setClientConnection(int32 clientId, int32 serverId, bool on, bool /*wasSubscribed*/)
{
    std::lock_guard guard(lock);
    auto client = clients.find(clientId);
    if (client == clients.end())
        return kResultUnknownId;
    if (!on)
    {
        // Only the subscription ends here. The session stays open, but checkTimeouts will not
        // reopen it for this client once it is down.
        client->second.connected.erase(serverId);
        return Zyk::kResultOk;
    }
    if (!servers.count(serverId) && !discovery.isRemoteServer(serverId))
        return kResultUnknownId;
    client->second.connected.insert(serverId);
    if (discovery.isRemoteServer(serverId))
    {
        // Connects right away instead of at the first packet, and without looking at nextAttempt.
        ClientSession& session = clientSessions[{clientId, serverId}];
        if (session.session == 0)
            openClientSession(clientId, serverId, session, monotonicMs());
    }
    return Zyk::kResultOk;
}

tresult NetworkManager::getServerInfo(ServerInfo* info, int32 serverId)
{
    // The caller states the size of its struct; writing into a smaller one would run past its end.
    if (!info || info->size < sizeof(ServerInfo))
        return Zyk::kResultFailed;
    std::lock_guard guard(lock);
    const ServerText* text = nullptr;
    // These hold for a local server, whose text gets no name or host in addServer. A remote server
    // replaces both below.
    std::string name = discovery.getLocalName();
    std::string host = discovery.getHostName();
    if (auto local = servers.find(serverId); local != servers.end())
        text = &local->second.text;
    else if (const ServerDiscovery::RemoteServer* remote = discovery.findRemoteServer(serverId))
    {
        text = &remote->text;
        name = text->name;
        host = text->host;
    }
    if (!text)
        return kResultUnknownId;
    info->infoFlags = text->infoFlags;
    writeTextField(info->name, sizeof(info->name), name.c_str());
    writeTextField(info->hostName, sizeof(info->hostName), host.c_str());
    info->serverKey = uint16(serverId & 0xFFFF);
    return Zyk::kResultOk;
}

tresult NetworkManager::attachChannel(IChannelSink** outSink, IDataChannel* channel, int32 serverId,
                                      int32 /*flags*/)
{
    if (!outSink || !channel)
        return Zyk::kResultFailed;
    std::lock_guard guard(lock);
    auto it = servers.find(serverId);
    if (it == servers.end())
        return kResultUnknownId;
    if (!running)
        return kResultNotStarted;
    LocalServer& server = it->second;
    if (server.channelSession)
    {
        // The stream starts afresh, and the far end has forgotten the server's clients, as a
        // server does whose sessions went: they hear of it as of a lost session and subscribe
        // again, rather than send changes the far end would refuse.
        io.closeSession(server.channelSession, true);
        queueError(kErrorConnectivity, serverId);
    }
    server.channel = channel;
    server.channelSession = io.attachChannel(channel);
    // The server owns the sink. The pointer handed out is good until the server is removed or a
    // channel is attached to it again.
    server.sink = std::make_unique<ChannelSink>(*this, serverId);
    *outSink = server.sink.get();
    return Zyk::kResultOk;
}

tresult NetworkManager::detachChannel(IDataChannel* channel)
{
    std::lock_guard guard(lock);
    for (auto& [id, server] : servers)
    {
        if (server.channel != channel)
            continue;
        if (server.channelSession)
            io.closeSession(server.channelSession, true);
        server.channel = nullptr;
        server.channelSession = 0;
        // The sink stays alive with the server: a device may still hold its pointer.
        return Zyk::kResultOk;
    }
    return Zyk::kResultFalse;
}

tresult NetworkManager::rescan(int32 /*flags*/)
{
    std::lock_guard guard(lock);
    if (!running)
        return kResultNotStarted;
    discovery.sendQuery();
    return Zyk::kResultOk;
}

void NetworkManager::simulateErrors()
{
    std::vector<int32> sessions;
    {
        std::lock_guard guard(lock);
        for (auto& [key, session] : clientSessions)
            if (session.session)
                sessions.push_back(session.session);
        // The gathered sessions take the same path as a real loss: closed, reported if the client
        // is subscribed, and left for checkTimeouts to reopen.
        for (int32 session : sessions)
        {
            io.closeSession(session, true);
            handleSessionDown(session);
        }
    }
}

bool NetworkManager::waitForEvents(int32 timeoutMs)
{
    {
        std::lock_guard guard(lock);
        // A notification that is already queued brings no arrival, so waiting would sleep although
        // there is work.
        if (notifications.pending())
            return true;
    }
    // Waits with the lock released, so other threads can go on sending.
    return io.waitForArrivals(timeoutMs);
}

void NetworkManager::forgetRemoteServer(int32 serverId, bool fellSilent)
{
    if (!discovery.isRemoteServer(serverId))
        return;
    // The sessions go first, while discovery still knows the server and the clients are still
    // subscribed: queueError looks the name up there, and connected tells which clients to warn.
    for (auto session = clientSessions.begin(); session != clientSessions.end();)
    {
        if (session->first.second != serverId)
        {
            ++session;
            continue;
        }
        // A server that vanished under a live connection is lost connectivity for its client.
        auto client = clients.find(session->first.first);
        if (fellSilent && !session->second.lost && client != clients.end() &&
            client->second.connected.count(serverId))
            queueError(kErrorConnectivity, serverId);
        if (session->second.session)
            io.closeSession(session->second.session, true);
        session = clientSessions.erase(session);
    }
    discovery.forget(serverId);
    for (auto& [id, client] : clients)
        client.connected.erase(serverId);
    notifications.serverUnavailable(serverId);
}

void NetworkManager::handleDatagram(const Arrival& arrival)
{
    ServerDiscovery::Change change = discovery.handleDatagram(arrival, [this] { return allocateId(); });
    if (const ServerDiscovery::RemoteServer* found = discovery.findRemoteServer(change.found))
        queueServerAvailable(change.found, found->text, nullptr);
    // Passing false keeps these from being reported as lost connectivity; listeners just hear that
    // the servers are unavailable.
    for (int32 id : change.gone)
        forgetRemoteServer(id, false);
}

// Clears the bookkeeping of a session that has ended, whether the I/O side reported it, it timed
// out or simulateErrors closed it. The id is looked for among server sessions, client sessions and
// channels in turn. An id found in none of them, such as that of a session whose entry is already
// erased, changes nothing.
void NetworkManager::handleSessionDown(int32 sessionId)
{
    if (auto it = serverSessions.find(sessionId); it != serverSessions.end())
    {
        proxies.erase(it->second.proxyId);
        serverSessions.erase(it);
        return;
    }
    for (auto& [key, session] : clientSessions)
    {
        if (session.session != sessionId)
            continue;
        session.session = 0;
        bool connected = clients.count(key.first) && clients[key.first].connected.count(key.second);
        // A refusal does not set lost here, and checkTimeouts reopens only sessions marked lost,
        // so a refusal alone starts no retries.
        if (session.refused)
            queueError(kErrorRefused, key.second);
        else if (!session.lost && connected)
        {
            // Keeps it to one report per outage: attempts that fail while lost is set pass through
            // here without another error.
            session.lost = true;
            queueError(kErrorConnectivity, key.second);
        }
        // The wait counts from the end of the session: down at 50000 with an interval of 2000
        // means no reopening before 52000.
        session.nextAttempt = monotonicMs() + settings.reconnectIntervalMs;
        return;
    }
    for (auto& [id, server] : servers)
    {
        if (server.channelSession == sessionId)
        {
            server.channelSession = 0;
            QXReportMessage(0, "Channel of server %d closed", int(id));
        }
    }
}

// Runs under the lock and in the order of arrival, so an accepted session has its entry before its
// records are looked at. A record whose session is in none of the maps is dropped.
void NetworkManager::handleArrival(Arrival& arrival)
{
    switch (arrival.kind)
    {
    case Arrival::kDatagram:
        handleDatagram(arrival);
        return;
    case Arrival::kAccepted:
        serverSessions[arrival.session].host = arrival.host;
        return;
    case Arrival::kSessionDown:
        handleSessionDown(arrival.session);
        return;
    case Arrival::kRecord:
        break;
    }
    if (auto it = serverSessions.find(arrival.session); it != serverSessions.end())
    {
        SessionRecords(*this).onServerSession(arrival, it->second);
        return;
    }
    for (auto& [key, session] : clientSessions)
    {
        if (session.session == arrival.session)
        {
            SessionRecords(*this).onClientSession(arrival, key.first, key.second, session);
            return;
        }
    }
    for (auto& [id, server] : servers)
    {
        if (server.channelSession == arrival.session)
        {
            SessionRecords(*this).onChannel(arrival, id);
            return;
        }
    }
}

void NetworkManager::checkTimeouts(int64 now)
{
    // Gathered first, because handleSessionDown erases from serverSessions. Channel sessions are
    // not judged by silence.
    std::vector<int32> dead;
    // With a limit of 15000, a session last heard at 20000 still counts as alive at 35000 and as
    // dead at 35001.
    for (const auto& [key, session] : clientSessions)
        if (session.session && now - io.lastArrival(session.session) > settings.sessionSilenceMs)
            dead.push_back(session.session);
    for (const auto& [id, session] : serverSessions)
        if (now - io.lastArrival(id) > settings.sessionSilenceMs)
            dead.push_back(id);
    for (int32 session : dead)
    {
        io.closeSession(session, true);
        handleSessionDown(session);
    }

    // Comes after the dead sessions, which are marked lost once reported, so forgetRemoteServer
    // does not report the same loss a second time.
    for (int32 id : discovery.silentServers(now, settings.serverSilenceMs))
    {
        QXReportMessage(0, "Server %d fell silent", int(id));
        forgetRemoteServer(id, true);
    }

    // Connections that stay on come back by themselves once the server answers again.
    for (auto& [key, session] : clientSessions)
    {
        // A session is tried again only when it is down, was reported lost and has waited out its
        // interval. Its client must also still be subscribed.
        if (session.session || !session.lost || now < session.nextAttempt)
            continue;
        auto client = clients.find(key.first);
        if (client != clients.end() && client->second.connected.count(key.second))
            openClientSession(key.first, key.second, session, now);
    }
}

void NetworkManager::processPeriodic()
{
    std::vector<Arrival> arrivals;
    // Each budget is at least 1, so that a setting of 0 still makes progress and a negative one
    // does not turn into a huge unsigned number.
    io.takeArrivals(arrivals, std::size_t(std::max(settings.recordsPerCall, 1)),
                    std::size_t(std::max(settings.datagramsPerCall, 1)));
    {
        std::lock_guard guard(lock);
        for (Arrival& arrival : arrivals)
            handleArrival(arrival);
    }
    // Handlers run here without the lock and before the transfer check below, so file blocks
    // delivered now count as activity before silence is judged.
    notifications.run();
    ActivityManager::instance().deliver();
    // Silence is judged by the I/O thread's arrival stamps, which count the records still
    // waiting behind the budget, so a live peer never looks dead.
    int64 now = monotonicMs();
    // Called outside the lock, since upload blocks and aborts go through send, which takes it.
    FileTransferManager::instance().process(now, settings.transferSilenceMs);
    {
        std::lock_guard guard(lock);
        if (running)
            checkTimeouts(now);
    }
    // Runs what the transfers and the timeouts have just queued, in this call and not the next.
    notifications.run();
}

} // namespace Vantorin::QX
