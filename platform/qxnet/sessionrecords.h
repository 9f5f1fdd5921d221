// What the network manager does with a record that arrived on a session or a channel: the
// server side's hello (welcome or refusal), the ids a peer may use, and the source ids this side
// gives before the record is delivered. Main thread, under the manager's lock.
#pragma once

#include "platform/qxnet/networkmanager.h"

namespace Vantorin::QX
{

class SessionRecords
{
public:
    explicit SessionRecords(NetworkManager& manager) : manager(manager) {}

    // A remote client's session to a local server.
    void onServerSession(Arrival& arrival, NetworkManager::ServerSession& session);
    // A local client's session to a remote server.
    void onClientSession(Arrival& arrival, int32 clientId, int32 serverId,
                         NetworkManager::ClientSession& session);
    // The channel attached to a local server.
    void onChannel(Arrival& arrival, int32 serverId);

private:
    NetworkManager& manager;
};

} // namespace Vantorin::QX
