// ServerDiscovery: this process's side of UDP discovery and the table of the servers that other
// processes announce. It holds the instance id and the names this process announces itself
// under, builds the announcements of the local servers the network manager hands it, and keeps
// each remote server's address and texts until the server says it is gone or falls silent.
// Owned by the network manager and called only under its lock; it sends through the manager's
// I/O and answers with what changed, so that the manager tells the listeners and ends the
// sessions of a server that is gone.
#pragma once

#include "platform/base/uidbytes.h"
#include "platform/qxnet/socketio.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Vantorin::QX
{

// The texts of a server, local or remote, as listeners and ServerInfo receive them.
struct ServerText
{
    std::string title, type, modelClassId, identifier, name, host;
    uint32 flags = 0;
    uint32 infoFlags = 0;
};

class ServerDiscovery
{
public:
    struct RemoteServer
    {
        Zyk::UIDBytes instance;
        int32 remoteId = 0;
        uint16 port = 0;
        ServerText text;
        int64 lastHeard = 0;
    };
    // A local server that this process announces.
    struct Announced
    {
        int32 id;
        const ServerText* text;
    };
    // What a discovery record changed in the table.
    struct Change
    {
        int32 found = 0;         // a remote server heard of for the first time (0: none)
        std::vector<int32> gone; // remote servers that said they are gone, still in the table
    };

    // Takes the host's name as this process's name until setLocalName.
    explicit ServerDiscovery(SocketIo& io);
    ServerDiscovery(const ServerDiscovery&) = delete;
    ServerDiscovery& operator=(const ServerDiscovery&) = delete;

    // ASCII, cut to what a discovery record holds.
    void setLocalName(const char* name);
    const std::string& getLocalName() const { return localName; }
    const std::string& getHostName() const { return hostName; }
    uint16 getTcpPort() const { return tcpPort; }

    // A new instance id for a run of the network, whose sessions peers open at tcpPort. The
    // table keeps at most maxInstances other processes and maxPerInstance servers of each;
    // listings past them are ignored, so a peer that makes up instances cannot grow it.
    void start(uint16 tcpPort, int32 maxInstances, int32 maxPerInstance);
    // Asks every process for its listings.
    void sendQuery();
    // Tells peers that a server of this process is gone (0: all of them).
    void sendGone(int32 serverId);
    // What the I/O thread announces from now on: this process and these servers.
    void announce(const std::vector<Announced>& servers);

    // Takes a checked discovery record; a new remote server gets its id from allocateId.
    Change handleDatagram(const Arrival& arrival, const std::function<int32()>& allocateId);

    const std::map<int32, RemoteServer>& getRemoteServers() const { return remoteServers; }
    // Null for an id that is not a remote server's.
    const RemoteServer* findRemoteServer(int32 id) const;
    bool isRemoteServer(int32 id) const { return remoteServers.count(id) != 0; }
    // The remote servers not heard of for longer than silenceMs before now.
    std::vector<int32> silentServers(int64 now, int32 silenceMs) const;
    void forget(int32 id);
    void forgetAll();

private:
    SocketIo& io;
    std::string localName;
    std::string hostName;
    Zyk::UIDBytes instanceId;
    uint16 tcpPort = 0;
    std::map<int32, RemoteServer> remoteServers;
    using InstanceKey = std::array<uint8, sizeof(Zyk::UIDBytes)>;
    std::map<std::pair<InstanceKey, int32>, int32> byRemote; // (instance, remote id) -> local id
    std::map<InstanceKey, int32> serversOfInstance;
    int32 maxInstances = 0;
    int32 maxPerInstance = 0;

    static InstanceKey keyOf(const Zyk::UIDBytes& instance);

    std::vector<uint8> listingFor(int32 id, const ServerText& text) const;
};

} // namespace Vantorin::QX
