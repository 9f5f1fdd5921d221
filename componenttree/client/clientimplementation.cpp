/*
 * Puts one client on the network: each instance takes an id of its own from the network manager
 * while it lives, and the manager hands arriving packets to handleEvent. File packets branch off
 * to the file-transfer manager, and the rest must pass the server check before dispatch turns the
 * packet code into a hook call. Outgoing packets meet in sendPacket, which needs the main thread.
 * The edit list and the keep-alive share the clock getTicks, so a test that replaces it steers
 * both.
 */
#include "componenttree/client/clientimplementation.h"

#include "platform/base/zykassert.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>

namespace Vantorin::QX
{

using namespace Zyk;

ClientImplementation::ClientImplementation()
    : networkManager(QXGetNetworkManager()), fileTransferManager(QXGetFileTransferManager())
{
    networkManager->addClient(&clientId, this);
}

// The client id is left out of the copied members: it starts at 0 and addClient fills it, so
// original and copy receive their packets separately.
ClientImplementation::ClientImplementation(const ClientImplementation& other)
    : serverId(other.serverId), sendsSuspended(other.sendsSuspended), networkManager(other.networkManager),
      fileTransferManager(other.fileTransferManager), lastKeepAlive(other.lastKeepAlive),
      subscribed(other.subscribed), recentEdits(other.recentEdits), recentCount(other.recentCount)
{
    networkManager->addClient(&clientId, this);
}

ClientImplementation::~ClientImplementation()
{
    networkManager->removeClient(this);
}

int64 ClientImplementation::getTicks()
{
    return int64(GetMainLoop().getTicks());
}

bool ClientImplementation::isFromServer(const Packet& packet) const
{
    // An id of 0 means no server, so clearing the id is enough to shut the gate even while
    // subscribed stays true.
    return subscribed && serverId != 0 && packet.sourceId == serverId;
}

tresult ClientImplementation::handleEvent(void* context, const Packet* packet)
{
    if (!packet)
        return kResultOk;
    if (packet->code == kFileAbort || packet->code == kFileData)
        return fileTransferManager->handlePacket(context, packet);
    // Only the server this client subscribed to may change the mirror.
    if (isFromServer(*packet))
        dispatch(*packet);
    return kResultOk;
}

void ClientImplementation::dispatch(const Packet& packet)
{
    switch (packet.code)
    {
    case kMeter8:
    case kMeter16:
        onMeterPacket(packet);
        break;
    case kDeviceBlock:
        onDataPacket(packet);
        break;
    case kBinary:
        onBinaryPacket(packet);
        break;
    case kJsonMessage:
    case kZipMessage:
        onMessagePacket(packet);
        break;
    case kParamValue:
    case kParamString:
    case kParamColor:
    case kParamRange:
    case kParamStrList:
        onParamPacket(static_cast<const ParamPacket&>(packet));
        break;
    case kTimecode:
        onTimecodePacket(packet);
        break;
    default:
        break;
    }
}

tresult ClientImplementation::sendPacket(Packet& packet)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    packet.sourceId = clientId;
    packet.destinationId = serverId;
    return networkManager->send(&packet, kSendReliable);
}

// Keeps one entry per parameter, oldest first. With A B C D E noted, ending an edit of B gives A C
// D E B; ending one of F then drops A and gives C D E B F.
void ClientImplementation::noteEdited(IParameter* parameter)
{
    const int64 now = getTicks();
    auto begin = recentEdits.begin();
    auto end = begin + recentCount;
    auto found = std::find_if(begin, end, [&](const Edit& edit) { return edit.parameter == parameter; });
    if (found != end)
    {
        std::move(found + 1, end, found);
        --recentCount;
    }
    else if (recentCount == kRecentEdits)
    {
        std::move(begin + 1, end, begin);
        --recentCount;
    }
    recentEdits[std::size_t(recentCount++)] = {parameter, now};
}

bool ClientImplementation::isRecentlyEdited(IParameter* parameter)
{
    const int64 now = getTicks();
    for (int i = 0; i < recentCount; ++i)
        if (recentEdits[std::size_t(i)].parameter == parameter)
            return now - recentEdits[std::size_t(i)].endedAt < kEditHoldOffMs;
    return false;
}

void ClientImplementation::sendKeepAlive()
{
    const int64 now = getTicks();
    const int64 since = now - lastKeepAlive;
    if (since < kKeepAliveIntervalMs)
        return;
    KeepAlivePacket packet;
    packet.init();
    sendPacket(packet);
    // The time moves on whether or not the send succeeded, so a failed keep-alive is tried again
    // after a full interval and not on the next idle call.
    lastKeepAlive = now;
}

} // namespace Vantorin::QX
