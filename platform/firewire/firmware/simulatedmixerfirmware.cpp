/*
 * Plays the mixer's end of the two mailboxes as a memory handler of the simulated driver. send
 * encodes its bytes at once and queues the frames, and each read of the outgoing mailbox takes
 * one. A write to the incoming mailbox is decoded and counted, and its payload goes on to the
 * stream sink. One mutex guards the queue, the counters and the controls; it is not recursive, so
 * it has to be free when the sink calls back into send.
 */
#include "platform/firewire/firmware/simulatedmixerfirmware.h"

#include "platform/firewire/busorder.h"
#include "platform/firewire/firmware/mixerframecodec.h"

#include <algorithm>

namespace Zyk::FireWire
{

namespace
{

constexpr uint32 kQuadletBytes = 4;

// The frame bytes of quadlets in bus order: each quadlet in host order, its bytes from the
// least significant, as the host lays the frame into its buffer.
std::vector<uint8> bytesOf(const uint32* quadlets, uint32 count)
{
    std::vector<uint8> bytes;
    bytes.reserve(std::size_t(count) * kQuadletBytes);
    for (uint32 i = 0; i < count; i++)
    {
        // A frame that starts F0 40 02 00 arrives as the host value 0x000240F0, so the first frame
        // byte is the lowest one.
        const uint32 host = fromBusOrder(quadlets[i]);
        for (uint32 b = 0; b < kQuadletBytes; b++)
            bytes.push_back(uint8(host >> (8 * b)));
    }
    return bytes;
}

// The reverse of bytesOf. Quadlets beyond the end of bytes become zero, and bytes beyond count
// quadlets are left out. The token F0 40 F7 gives 0x00F740F0 in host order, then zeros.
void fillQuadlets(const std::vector<uint8>& bytes, uint32* quadlets, uint32 count)
{
    for (uint32 i = 0; i < count; i++)
    {
        uint32 host = 0;
        for (uint32 b = 0; b < kQuadletBytes; b++)
        {
            const std::size_t at = std::size_t(i) * kQuadletBytes + b;
            host |= uint32(at < bytes.size() ? bytes[at] : 0) << (8 * b);
        }
        quadlets[i] = toBusOrder(host);
    }
}

} // namespace

SimulatedMixerFirmware::SimulatedMixerFirmware(SimulatedDriver& driver, uint64 guid)
    : driver(driver), guid(guid)
{
    // Both ranges share this one handler, so readMemory and writeMemory tell the mailboxes apart
    // by offset.
    driver.setMemoryHandler(guid, kOutgoingMailboxOffset, kMailboxBytes, this);
    driver.setMemoryHandler(guid, kIncomingMailboxOffset, kMailboxBytes, this);
}

SimulatedMixerFirmware::~SimulatedMixerFirmware()
{
    driver.setMemoryHandler(guid, kOutgoingMailboxOffset, kMailboxBytes, nullptr);
    driver.setMemoryHandler(guid, kIncomingMailboxOffset, kMailboxBytes, nullptr);
}

void SimulatedMixerFirmware::setStreamSink(StreamSink streamSink)
{
    std::lock_guard guard(lock);
    sink = std::move(streamSink);
}

void SimulatedMixerFirmware::send(const uint8* bytes, std::size_t size)
{
    std::lock_guard guard(lock);
    // 400 bytes become frames of 196, 196 and 8 payload bytes; a size of 0 queues nothing. A full
    // frame takes 3 + 49 * 5 + 1 = 249 bytes and so fits the mailbox's 256.
    for (std::size_t at = 0; at < size; at += kPayloadBytesPerFrame)
        outgoing.push_back(MixerFrameCodec::encode(bytes + at, std::min(kPayloadBytesPerFrame, size - at)));
}

void SimulatedMixerFirmware::setSendsTokens(bool on)
{
    std::lock_guard guard(lock);
    sendsTokens = on;
}

void SimulatedMixerFirmware::setBusy(bool on)
{
    std::lock_guard guard(lock);
    busy = on;
}

void SimulatedMixerFirmware::failWriteOfDataFrame(uint32 n)
{
    std::lock_guard guard(lock);
    // The relative n is stored as an absolute frame number: after 4 data frames, n = 1 arms number
    // 5. 0 disarms a failure still waiting.
    failingDataFrame = n == 0 ? 0 : dataFramesSeen + n;
}

void SimulatedMixerFirmware::keepReceivedStream(bool on)
{
    std::lock_guard guard(lock);
    // Switching this off stops the recording but keeps what was recorded so far.
    keepsStream = on;
}

std::vector<uint8> SimulatedMixerFirmware::receivedStream() const
{
    std::lock_guard guard(lock);
    return received;
}

uint32 SimulatedMixerFirmware::countReceivedTokens() const
{
    std::lock_guard guard(lock);
    return tokensReceived;
}

uint32 SimulatedMixerFirmware::countRefusedFrames() const
{
    std::lock_guard guard(lock);
    return refusedFrames;
}

std::size_t SimulatedMixerFirmware::countPendingFrames() const
{
    std::lock_guard guard(lock);
    return outgoing.size();
}

tresult SimulatedMixerFirmware::readMemory(uint32 offset, uint32* quadlets, uint32 count)
{
    std::vector<uint8> mailbox{MixerFrameCodec::kNoFrameByte};
    {
        std::lock_guard guard(lock);
        // A read that starts anywhere but at the mailbox's first byte gets zeros and takes nothing
        // from the queue.
        if (offset != kOutgoingMailboxOffset)
            mailbox.clear();
        else if (busy)
            mailbox = {MixerFrameCodec::kBusyByte};
        else if (!outgoing.empty())
        {
            // The frame leaves the queue whole, whatever count is, so the host has to fetch it in
            // a single read.
            mailbox = std::move(outgoing.front());
            outgoing.pop_front();
        }
        else if (sendsTokens && !tokenOffered)
        {
            // Queued frames go before the token. With two frames waiting, the reads give frame,
            // frame, token, no frame, and then a token again.
            mailbox = MixerFrameCodec::token();
            tokenOffered = true;
        }
        else
            // The host's drain ends here; its next poll may take a new token.
            tokenOffered = false;
    }
    fillQuadlets(mailbox, quadlets, count);
    return kResultOk;
}

tresult SimulatedMixerFirmware::writeMemory(uint32 offset, const uint32* quadlets, uint32 count)
{
    // Writes elsewhere in the range are accepted and have no effect.
    if (offset != kIncomingMailboxOffset)
        return kResultOk;
    const std::vector<uint8> frame = bytesOf(quadlets, count);
    std::vector<uint8> payload;
    const MixerFrameCodec::Kind kind = MixerFrameCodec::decode(frame.data(), frame.size(), payload);
    // Filled from the sink under the lock and called after it, so a setStreamSink in between does
    // not touch the function being run.
    StreamSink deliver;
    {
        std::lock_guard guard(lock);
        switch (kind)
        {
        case MixerFrameCodec::Kind::token:
            tokensReceived++;
            return kResultOk;
        case MixerFrameCodec::Kind::refused:
            refusedFrames++;
            return kResultOk;
        case MixerFrameCodec::Kind::data:
            break;
        }
        // A refused write leaves the mailbox as it was: the host cannot tell it from a bus error.
        if (failingDataFrame != 0 && dataFramesSeen + 1 == failingDataFrame)
        {
            // Disarmed, and the frame is not counted as seen: when the host writes it again, it
            // gets the same number and goes through.
            failingDataFrame = 0;
            return kResultFailed;
        }
        dataFramesSeen++;
        if (keepsStream)
            received.insert(received.end(), payload.begin(), payload.end());
        deliver = sink;
    }
    // An empty data frame has been counted above but does not reach the sink.
    if (deliver && !payload.empty())
        deliver(payload.data(), payload.size());
    return kResultOk;
}

} // namespace Zyk::FireWire
