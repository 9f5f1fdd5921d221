// The firmware of a simulated Korvia mixer behind its two mailboxes on the simulated bus. It
// owns the mailbox addresses of one device (by GUID): each read of the outgoing mailbox takes
// what it holds, so the mailbox is empty again after a read (the next frame the firmware has
// for the host, else one token per drain of the host, else "no frame"); each write into the
// incoming mailbox is one frame of the host, a data frame whose payload continues the byte
// stream from the host, or the host's token. The bytes of the stream go to the stream sink as
// they arrive; the bytes the firmware sends are cut into frames of at most 196 payload bytes.
//
// A test can make it stop sending tokens, answer busy (0xFE) or refuse the write of a given
// data frame (the write then fails and the mailbox stays as it was), and can read back the
// stream it received.
//
// Owner: whoever builds the simulation (a test, or the program when the simulated bus is
// chosen); it must outlive nothing of the driver's but its registration, which the destructor
// takes back. Threads: the driver calls it on the transaction's thread; the controls may be
// called from any thread. The stream sink is called on the thread of the host's write, without
// the firmware's lock held, so it may send.
#pragma once

#include "platform/firewire/simulateddriver.h"

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace Zyk::FireWire
{

class SimulatedMixerFirmware final : public SimulatedDriver::IMemoryHandler
{
public:
    // The two mailboxes in the mixer's memory and the bytes of each the firmware owns.
    static constexpr uint32 kOutgoingMailboxOffset = 0xF0091C;
    static constexpr uint32 kIncomingMailboxOffset = 0xF00408;
    static constexpr uint32 kMailboxBytes = 256;
    // The most a frame for the host carries.
    static constexpr std::size_t kPayloadBytesPerFrame = 196;

    using StreamSink = std::function<void(const uint8* bytes, std::size_t size)>;

    SimulatedMixerFirmware(SimulatedDriver& driver, uint64 guid);
    ~SimulatedMixerFirmware();
    SimulatedMixerFirmware(const SimulatedMixerFirmware&) = delete;
    SimulatedMixerFirmware& operator=(const SimulatedMixerFirmware&) = delete;

    uint64 getGuid() const { return guid; }
    // Set before the host writes; the bytes are valid during the call.
    void setStreamSink(StreamSink sink);
    // Queues bytes of the stream for the host, in frames.
    void send(const uint8* bytes, std::size_t size);

    // Controls.
    void setSendsTokens(bool on);
    void setBusy(bool on);
    // The write of the host's data frame number n (1 for the next) fails, once.
    void failWriteOfDataFrame(uint32 n);
    // Keeps every byte of the stream received from now on, for checks; off by default, since
    // a program's stream never ends.
    void keepReceivedStream(bool on);
    std::vector<uint8> receivedStream() const;
    uint32 countReceivedTokens() const;
    uint32 countRefusedFrames() const;
    // Frames queued for the host and not yet read.
    std::size_t countPendingFrames() const;

    // IMemoryHandler
    tresult readMemory(uint32 offset, uint32* quadlets, uint32 count) override;
    tresult writeMemory(uint32 offset, const uint32* quadlets, uint32 count) override;

private:
    SimulatedDriver& driver;
    const uint64 guid;
    mutable std::mutex lock;
    StreamSink sink;
    std::deque<std::vector<uint8>> outgoing;
    std::vector<uint8> received;
    bool keepsStream = false;
    bool sendsTokens = true;
    bool busy = false;
    bool tokenOffered = false; // a token was read in this drain of the host
    uint32 dataFramesSeen = 0;
    uint32 failingDataFrame = 0; // 0: none
    uint32 tokensReceived = 0;
    uint32 refusedFrames = 0;
};

} // namespace Zyk::FireWire
