/*
 * Takes the records that arrive on connections and replaces their source id before queueing them,
 * so that local receivers see ids of this process's numbering: a proxy id for a remote client, the
 * local id for a remote server. The state lives in the manager's maps and the session passed in. A
 * record whose ids do not fit its connection is dropped without an answer; only a failed first
 * record on a server session is refused and closes the session.
 */
#include "platform/qxnet/sessionrecords.h"

#include "platform/qxnet/activitymanager.h"
#include "platform/qxnet/discoverypacket.h"

namespace Vantorin::QX
{

void SessionRecords::onServerSession(Arrival& arrival, NetworkManager::ServerSession& session)
{
    Packet* packet = arrival.packet->get();
    ActivityManager::instance().record(kConnectionServer, false, arrival.packet, arrival.wireBytes,
                                       session.host);
    // proxyId is 0 until a hello is accepted, so it also tells whether the handshake is done.
    if (session.proxyId == 0)
    {
        // The first record must be the hello; it names the server and the peer's client id.
        auto server = manager.servers.find(packet->destinationId);
        // The order matters: the iterator is tested before it is read, and the cast to HelloPacket
        // relies on the code checked first.
        bool accepted = packet->code == kSessionHello && packet->sourceId != 0 &&
                        server != manager.servers.end() && server->second.announced &&
                        static_cast<const HelloPacket*>(packet)->version == kSessionVersion;
        if (!accepted)
        {
            auto refusal = std::make_shared<PacketCopy>();
            RefusedPacket record;
            record.init(1);
            refusal->fromMemory(&record);
            manager.sendOnSession(arrival.session, kConnectionServer, refusal);
            manager.io.closeSession(arrival.session, false);
            // Comes last because session may be the entry removed here; nothing may use it
            // afterwards.
            manager.serverSessions.erase(arrival.session);
            return;
        }
        session.serverId = packet->destinationId;
        session.remoteClientId = packet->sourceId;
        session.proxyId = manager.allocateId();
        // Leads from the proxy id back to the connection.
        manager.proxies[session.proxyId] = arrival.session;
        auto welcome = std::make_shared<PacketCopy>();
        Packet record{kSessionWelcome, sizeof(Packet), session.serverId, session.remoteClientId};
        welcome->fromMemory(&record);
        manager.sendOnSession(arrival.session, kConnectionServer, welcome);
        QXReportMessage(0, "Session %d from %s for server %d", int(session.proxyId), session.host.c_str(),
                        int(session.serverId));
        return;
    }
    // A peer speaks only as the client it named in its hello, only to the server it named.
    if (packet->sourceId != session.remoteClientId || packet->destinationId != session.serverId)
        return;
    // Two peers may both name client 5; their proxy ids keep them apart for the server.
    packet->sourceId = session.proxyId;
    manager.queueDelivery(session.serverId, true, arrival.packet, session.serverId);
}

void SessionRecords::onClientSession(Arrival& arrival, int32 clientId, int32 serverId,
                                     NetworkManager::ClientSession& session)
{
    Packet* packet = arrival.packet->get();
    const ServerDiscovery::RemoteServer* remote = manager.discovery.findRemoteServer(serverId);
    if (!remote)
        return; // forgetRemoteServer ends a server's sessions before it forgets the server
    ActivityManager::instance().record(kConnectionClient, false, arrival.packet, arrival.wireBytes,
                                       remote->text.host);
    if (packet->code == kSessionWelcome)
    {
        if (session.lost)
        {
            // Cleared with the report, so a second welcome queues nothing, and neither does the
            // first welcome of a session that was never lost.
            session.lost = false;
            manager.queueError(kErrorConnectivity, serverId);
        }
        return;
    }
    if (packet->code == kSessionRefused)
    {
        session.refused = true;
        return;
    }
    // The peer uses its own id for the server, so the check precedes the rewrite: a server known
    // here as 12 and there as 3 arrives with source 3 and is delivered with 12.
    if (packet->sourceId != remote->remoteId || packet->destinationId != clientId)
        return;
    packet->sourceId = serverId;
    manager.queueDelivery(clientId, false, arrival.packet, serverId);
}

void SessionRecords::onChannel(Arrival& arrival, int32 serverId)
{
    Packet* packet = arrival.packet->get();
    ActivityManager::instance().record(kConnectionExternal, false, arrival.packet, arrival.wireBytes,
                                       "FireWire");
    // Unlike on a session, source 0 is accepted here and filled in below; the destination must be
    // an existing local client.
    if (packet->destinationId == 0 || (packet->sourceId != 0 && packet->sourceId != serverId) ||
        !manager.clients.count(packet->destinationId))
        return;
    packet->sourceId = serverId;
    manager.queueDelivery(packet->destinationId, false, arrival.packet, serverId);
}

} // namespace Vantorin::QX
