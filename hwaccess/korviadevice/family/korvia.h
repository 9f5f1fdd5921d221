// A Korvia NX mixer on the FireWire bus: a FireWire device with the mixer's buffer sizes,
// sample rates, clock source and operating modes, and the mailbox channel that carries the
// mixer's control connection. Each poll reads the mixer's outgoing mailbox into the input
// queue and, only when the mixer sent a token, writes a few queued frames and a token back.
// A poll reads a bounded number of frames and none while the input queue is full, so that a
// mixer that never stops sending cannot hold the host's main thread or fill its memory; what
// is left waits in the mailbox for the next poll.
//
// The host serves the mixer as a device network server with the device's event handler and
// hands the server's id to the device, which then attaches its endpoint as that server's
// transport: every packet the handler receives goes through the attachment's sink onto the
// channel. When the link is lost, the endpoint is attached afresh, which tells the server's
// clients that their subscriptions went with it.
//
// Owner: its family. Threads: poll, isOnline and setServerId on the host's main thread; the
// endpoint's operations on the network library's threads (the queues are locked); handleEvent
// where the library delivers (its main thread).
#pragma once

#include "hwaccess/korviadevice/family/dicedevice.h"
#include "hwaccess/korviadevice/family/mailboxchannel.h"

#include <cstddef>
#include <cstdint>

namespace Zyk
{
struct ITickSource;
}

namespace Vantorin::QX
{

class Korvia : public DiceDevice, private IEventHandler
{
public:
    // The devices' millisecond clock: the source's ticks, or the steady clock again with null.
    // Tests hand in the fake clock they give the host's main loop (a test of the loaded module
    // through its KorviaSetTickSource), so that the link's deadline moves with the host's
    // timers. No reference is held: the caller clears it before the source goes. Main thread
    // only.
    static void setTickSource(Zyk::ITickSource* source);

    Korvia(DiceDriverProvider& provider, uint32 guidLow, uint32 guidHigh);
    // Detaches the endpoint when the host has not.
    ~Korvia() override;

    // Frames written to the mixer per token it sends.
    static constexpr int kFramesPerToken = 5;
    static constexpr Zyk::uint16 kReceiveBytes = 255;
    static constexpr uint32 kReadRetries = 5;
    // Mailbox reads per poll, the last one that finds the mailbox empty included.
    static constexpr int kMaxReadsPerPoll = 64;
    // What the input queue may hold (PacketQueue::heldBytes) before polls stop reading until
    // the network library has taken some of it.
    static constexpr std::size_t kMaxInputBytes = std::size_t(1) << 20;
    // Consecutive polls that leave the mailbox unread to its end before it is reported.
    static constexpr int kFullPollsReported = 100;
    // A token sets the deadline this far ahead of the poll that saw it.
    static constexpr int64_t kTokenDeadlineMs = 3000;
    // The link counts as lost this long after the deadline, so 6000 ms after the last token
    // the mixer answered with, which older hosts have always waited; a shorter wait would
    // drop mixers that pause while busy.
    static constexpr int64_t kLinkLossGraceMs = 3000;

    bool isOnline() override;
    void poll() override;
    IEventHandler* getEventHandler() override { return this; }
    // Nonzero attaches the endpoint as the transport of that server; 0 detaches it.
    void setServerId(uint32 serverId) override;

    DiceEndPoint& getEndPoint() { return endPoint; }

private:
    // IEventHandler: a packet for the mixer's server goes onto the channel through the sink
    // (answers 1); without one it is dropped (0).
    tresult handleEvent(void* context, const Packet* packet) override;
    static int64_t now();
    // Counts a poll that left frames in the mailbox (or did not read it, the input being full)
    // and reports the mailbox once when that went on for kFullPollsReported polls in a row.
    void noteFullMailbox(bool full);
    // False when the library refused; an attachment it had stays as it was.
    bool attach(uint32 serverId);

    INetworkManager& network;     // the process's device network library
    IChannelSink* sink = nullptr; // the attachment's; null while detached
    bool attached = false;
    uint32 attachedServer = 0; // while the attachment holds
    PacketQueue input;
    PacketQueue output;
    DiceEndPoint endPoint{input, output};
    // 0 while no token has been seen since the last loss.
    int64_t tokenDeadline = 0;
    int fullPolls = 0;         // in a row
    bool fullReported = false; // since the mailbox was last read to its end
};

} // namespace Vantorin::QX
