#include "hwaccess/korviadevice/family/korvia.h"

#include "hwaccess/korviadevice/core/systemclock.h"
#include "platform/qxnet/reportlevel.h"
#include "platform/zyksystem/imainloop.h"

#include <cstring>

namespace Vantorin::QX
{

namespace
{

Zyk::ITickSource* tickSource = nullptr;

} // namespace

void Korvia::setTickSource(Zyk::ITickSource* source)
{
    tickSource = source;
}

Korvia::Korvia(DiceDriverProvider& provider, uint32 guidLow, uint32 guidHigh)
    : DiceDevice(provider, guidLow, guidHigh), network(*QXGetNetworkManager())
{
    AudioParameterList& lists = getParameters();
    lists.bufferSizes = {64, 128, 256, 512, 1024, 2048};
    lists.sampleRates = {44100, 48000, 88200, 96000};
    lists.clockSources = {"External"};
    lists.modes = {"Normal", "Safe Mode 1", "Safe Mode 2", "Safe Mode 3"};
}

Korvia::~Korvia()
{
    // The library must not call an endpoint that is gone.
    if (attached)
        setServerId(0);
    output.clear();
    input.clear();
}

void Korvia::setServerId(uint32 serverId)
{
    if (serverId != 0)
    {
        QXReportMessage(kReportDebug, "Korvia: Server id for firmware delegate is %d\n", int(serverId));
        if (!attach(serverId))
        {
            sink = nullptr;
            attachedServer = 0;
        }
        return;
    }
    sink = nullptr;
    attached = false;
    attachedServer = 0;
    network.detachChannel(&endPoint);
}

bool Korvia::attach(uint32 serverId)
{
    IChannelSink* made = nullptr;
    if (network.attachChannel(&made, &endPoint, int32(serverId), 1) != Zyk::kResultOk)
        return false;
    sink = made;
    attached = true;
    attachedServer = serverId;
    return true;
}

tresult Korvia::handleEvent(void* context, const Packet*)
{
    if (!sink)
        return 0;
    sink->forward(context);
    return 1;
}

int64_t Korvia::now()
{
    return tickSource ? int64_t(tickSource->getTicks()) : Core::Portable::getSystemMilliseconds();
}

bool Korvia::isOnline()
{
    if (tokenDeadline != 0 && now() >= tokenDeadline + kLinkLossGraceMs)
    {
        tokenDeadline = 0;
        // Silent this long, the mixer has dropped the clients of its server too. Attached
        // afresh, the channel has them told so at once: they subscribe again, and their changes
        // follow the subscription instead of reaching a mixer that no longer knows them.
        if (attachedServer != 0)
            attach(attachedServer);
        provider.deviceChanged();
        return false;
    }
    return DiceDevice::isOnline();
}

void Korvia::poll()
{
    if (!isOnline())
        return;
    uint8 received[kReceiveBytes + 1] = {};
    bool tokenArrived = false;
    bool emptied = false;
    for (int reads = 0; reads < kMaxReadsPerPoll; reads++)
    {
        // Room for one more packet, or the frames stay in the mailbox until the library reads.
        if (input.heldBytes() + PacketQueue::kBytesPerPacket > kMaxInputBytes)
            break;
        std::memset(received, 0xFF, kReceiveBytes);
        if (!provider.readMailbox(getGuidLow(), getGuidHigh(), received, kReceiveBytes, kReadRetries))
        {
            emptied = true;
            break;
        }
        if (MailboxFrame::isToken(received, kReceiveBytes))
            tokenArrived = true;
        else
            input.pushFrame(received, kReceiveBytes);
    }
    noteFullMailbox(!emptied);
    if (!tokenArrived)
        return;
    tokenDeadline = now() + kTokenDeadlineMs;

    uint8 frame[MailboxFrame::kMaxFrameBytes];
    for (int sent = 0; sent < kFramesPerToken; sent++)
    {
        int32 frameLength = 0;
        std::unique_ptr<MailboxPacket> packet = output.popFrame(frame, frameLength);
        if (!packet)
            break;
        // A frame the bus refused stays first in line for the next token rather than leaving
        // a hole in the stream; the mixer may see it twice if the failure came after delivery.
        if (!provider.writeMailbox(getGuidLow(), getGuidHigh(), frame, Zyk::uint16(frameLength)))
        {
            output.pushFront(std::move(packet));
            break;
        }
    }
    provider.writeMailbox(getGuidLow(), getGuidHigh(), MailboxFrame::kToken, sizeof(MailboxFrame::kToken));
}

void Korvia::noteFullMailbox(bool full)
{
    if (!full)
    {
        fullPolls = 0;
        fullReported = false;
        return;
    }
    if (fullReported || ++fullPolls < kFullPollsReported)
        return;
    fullReported = true;
    QXReportMessage(kReportLogged, "%s: the mixer's mailbox never empties", getName());
}

} // namespace Vantorin::QX
