/*
 * Turns incoming packets into calls of the server's hooks and keeps the client list that those
 * hooks depend on. handleEvent passes file blocks to handleFilePacket, whose result goes back to
 * the caller, and the other codes to dispatch. Subscribing adds a record, later traffic refreshes
 * its lastSeen, and checkClientTimeouts has to be called repeatedly to remove the stale ones.
 * Outgoing packets are stamped with serverId, so the id must be set before the first send.
 */
#include "componenttree/server/serverimplementation.h"

#include "componenttree/files/remotefileservice.h"

#include "componenttree/wire/messageattributes.h"
#include "componenttree/wire/messagepacket.h"
#include "componenttree/wire/paramlisttext.h"
#include "platform/base/zykassert.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>
#include <cstring>

namespace Vantorin::QX
{

using namespace Zyk;

namespace
{

// Cut between two UTF-8 sequences: a name cut inside one would end in a corrupt character.
void copyName(char (&field)[ClientSubscription::kNameBytes], const MessageAttributes& message,
              const char* key)
{
    const MutableCString text = message.getCString(key, kEncodingUTF8);
    // At most 63 bytes are kept, so the terminating zero at field[length] still falls inside the
    // 64-byte field.
    const int32 length =
        ParamListText::cutLength(text.str(), text.length(), ClientSubscription::kNameBytes - 1);
    std::memcpy(field, text.str(), std::size_t(length));
    field[length] = 0;
}

} // namespace

void ClientSubscription::takeNames(const MessageAttributes& message)
{
    copyName(clientName, message, "clientName");
    copyName(clientInternalName, message, "clientInternalName");
    copyName(clientType, message, "clientType");
    copyName(clientIdentifier, message, "clientIdentifier");
    copyName(clientDescription, message, "clientDescription");
}

// Starts on the process's managers; setNetworkManager can replace the network before registration,
// the file-transfer manager stays.
ServerImplementation::ServerImplementation()
    : networkManager(QXGetNetworkManager()), fileTransferManager(QXGetFileTransferManager())
{
}

// The file service is not taken over: the copy has none until setFileService is called on it.
ServerImplementation::ServerImplementation(const ServerImplementation& other)
    : serverId(other.serverId), networkManager(other.networkManager),
      fileTransferManager(other.fileTransferManager)
{
}

ServerImplementation::~ServerImplementation() = default;

int64 ServerImplementation::getTime()
{
    return int64(GetMainLoop().getTicks());
}

tresult ServerImplementation::handleEvent(void* context, const Packet* packet)
{
    if (!packet)
        return kResultOk;
    // File blocks take their own path because their result matters to the caller; the hooks behind
    // dispatch return nothing.
    if (packet->code == kFileAbort || packet->code == kFileData)
        return handleFilePacket(context, *packet);
    dispatch(*packet);
    afterPacket();
    return kResultOk;
}

tresult ServerImplementation::handleFilePacket(void* context, const Packet& packet)
{
    // A transfer belongs to a subscription: a peer without one has no transfer to feed.
    if (!touchClient(packet))
        return kResultUnknownId;
    // The service is asked first, and only a packet it does not take goes on to the manager.
    // Either way afterPacket runs once.
    if (fileService && fileService->handlePacket(packet))
    {
        afterPacket();
        return kResultOk;
    }
    const tresult result = fileTransferManager->handlePacket(context, &packet);
    afterPacket();
    return result;
}

void ServerImplementation::dispatch(const Packet& packet)
{
    // A code without a case is ignored, and handleEvent still reports kResultOk for it.
    switch (packet.code)
    {
    case kBinary:
        onBinary(packet);
        break;
    case kFileRequest:
        onFileRequest(packet);
        break;
    case kJsonMessage:
    case kZipMessage:
        onMessage(packet);
        break;
    case kKeepAlive:
        touchClient(packet);
        break;
    case kMusicInput:
        onMusicInput(packet);
        break;
    case kParamColor:
    case kParamEdit:
    case kParamString:
    case kParamValue:
        // The cast rests on the packet code, so a code may join this group only if its packets
        // have the ParamPacket layout.
        onParamPacket(static_cast<const ParamPacket&>(packet));
        break;
    case kTimecode:
        onTimecode(packet);
        break;
    default:
        break;
    }
}

ClientSubscription* ServerImplementation::getClientAt(int32 index) const
{
    // The sign is tested before the conversion to size_t, where -1 would become a huge index.
    return index >= 0 && index < countClients() ? clients[std::size_t(index)].get() : nullptr;
}

ClientSubscription* ServerImplementation::findClient(int32 clientId) const
{
    for (const auto& client : clients)
        if (client->clientId == clientId)
            return client.get();
    return nullptr;
}

// Each record is a heap object of its own, so the returned pointer stays valid when the vector
// grows; it ends when removeClient erases the record.
ClientSubscription* ServerImplementation::addClient(int32 clientId)
{
    if (clientId == 0 || findClient(clientId))
        return nullptr;
    auto client = std::make_unique<ClientSubscription>();
    client->clientId = clientId;
    client->lastSeen = getTime();
    clients.push_back(std::move(client));
    return clients.back().get();
}

bool ServerImplementation::removeClient(int32 clientId)
{
    auto found = std::find_if(clients.begin(), clients.end(),
                              [&](const auto& client) { return client->clientId == clientId; });
    if (found == clients.end())
        return false;
    clients.erase(found);
    return true;
}

bool ServerImplementation::touchClient(const Packet& packet)
{
    ClientSubscription* client = findClient(packet.sourceId);
    if (!client)
        return false;
    client->lastSeen = getTime();
    return true;
}

tresult ServerImplementation::sendToClient(Packet& packet)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    packet.sourceId = serverId;
    const tresult result = networkManager->send(&packet, kSendReliable);
    afterPacket();
    return result;
}

tresult ServerImplementation::broadcast(Packet& packet)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    // With nobody subscribed the packet is left unstamped and afterPacket does not run.
    if (clients.empty())
        return kResultOk;
    tresult result = kResultOk;
    packet.sourceId = serverId;
    for (const auto& client : clients)
    {
        // One packet is readdressed for each client, so whatever destination the caller set is
        // overwritten.
        packet.destinationId = client->clientId;
        result = networkManager->send(&packet, kSendReliable);
    }
    afterPacket();
    return result;
}

tresult ServerImplementation::sendMessageTo(MessageAttributes& message, int32 clientId)
{
    message.setSenderId(Variant(serverId));
    message.setReceiverId(Variant(clientId));
    // The ids are set above because the packet is built from the message here; a later change to
    // the message would not be in it.
    MessagePacket packet(message, MessagePacket::isSentCompressed(message.getId(), true));
    if (!packet.isValid())
        return kResultFailed;
    return sendToClient(packet);
}

void ServerImplementation::onSubscribe(MessageAttributes& message)
{
    const int32 clientId = message.getSenderId().asInt();
    ClientSubscription* client = findClient(clientId);
    if (!client)
    {
        if (clientId == 0)
            return;
        QXReportMessage(0, "Client %d attached to server %d", clientId, serverId);
        // Cannot be null: the id is not 0 and the lookup above found no record.
        client = addClient(clientId);
    }
    else
        client->lastSeen = getTime(); // its silence before does not count against the new subscription
    client->takeNames(message);
    // The record exists and carries its names before acceptClient runs, so the hook can decide by
    // them.
    const bool accepted = acceptClient(*client);
    // The tree's state is sent before the reply, so an accepted client is sent its values ahead of
    // the confirmation.
    if (accepted)
        sendSynchronize(*client);
    MessageAttributes reply("SubscriptionReply");
    if (!accepted)
        reply.setInt("forbidden", 1);
    sendMessageTo(reply, clientId);
    // A refused client loses its record only after the reply has gone out. This also holds for one
    // that was already subscribed: a refused second "Subscribe" ends the first.
    if (accepted)
        clientsChanged();
    else
        removeClient(clientId);
}

void ServerImplementation::onUnsubscribe(MessageAttributes& message)
{
    const int32 clientId = message.getSenderId().asInt();
    if (!findClient(clientId))
        return;
    QXReportMessage(0, "Client %d removed from server %d", clientId, serverId);
    // Transfers are ended while the record still exists; clientsChanged comes last, so the hook
    // sees the list without this client.
    forgetClient(clientId, false);
    removeClient(clientId);
    clientsChanged();
}

void ServerImplementation::sendSubscriptionLost(ClientSubscription& client)
{
    MessageAttributes message("SubscriptionLost");
    sendMessageTo(message, client.clientId);
}

void ServerImplementation::checkClientTimeouts()
{
    if (clients.empty())
        return;
    const int64 now = getTime();
    const int64 sinceCheck = now - lastTimeoutCheck;
    // The limit is tested only at these checks, so a client can stay longer than 6000 ms. One
    // silent for 5999 ms at a check is kept, and the next check comes at least 1500 ms later, when
    // it has been silent for 7499 ms.
    if (sinceCheck < kTimeoutCheckIntervalMs)
        return;
    lastTimeoutCheck = now;
    // The ids are collected first because removeClient erases from the vector that this loop
    // walks.
    std::vector<int32> silent;
    for (const auto& client : clients)
        if (now - client->lastSeen >= kClientTimeoutMs)
            silent.push_back(client->clientId);
    for (int32 clientId : silent)
    {
        QXReportMessage(0, "Client %d removed from server %d - TIMED OUT!", clientId, serverId);
        // Looked up again by id, since the hooks called for an earlier client may have changed the
        // list. The message goes out before the record is removed because the hook needs the
        // record.
        if (ClientSubscription* client = findClient(clientId))
            sendSubscriptionLost(*client);
        forgetClient(clientId, true);
        removeClient(clientId);
    }
    // One call covers all the clients dropped in this check.
    if (!silent.empty())
        clientsChanged();
}

// Both owners of transfers are told, since a client's transfers may run in the manager or in the
// service; only the manager learns whether it was a time-out.
void ServerImplementation::forgetClient(int32 clientId, bool timedOut)
{
    fileTransferManager->clientGone(clientId, timedOut);
    if (fileService)
        fileService->clientGone(clientId);
}

void ServerImplementation::setFileService(RemoteFileService* service)
{
    fileService = service;
    if (fileService)
        fileService->setServerId(serverId);
}

bool ServerImplementation::serviceFiles()
{
    return fileService && fileService->process();
}

void ServerImplementation::onFileRequest(const Packet& packet)
{
    const auto& request = static_cast<const FileRequestPacket&>(packet);
    // The lookup does not touch lastSeen: a request alone does not count here as a sign of life.
    if (fileService && findClient(request.sourceId))
    {
        // The id may have come after the service was set (the server registers later).
        fileService->setServerId(serverId);
        fileService->onFileRequest(request);
        return;
    }
    FileDataPacket answer;
    answer.init();
    answer.destinationId = request.sourceId;
    // The request's transfer id is returned so that the peer can tell which request was refused.
    answer.transferId = request.transferId;
    answer.status = findClient(request.sourceId) ? kFileRefusedSubscribed : kFileRefusedNotSubscribed;
    sendToClient(answer);
}

} // namespace Vantorin::QX
