// The byte stream between the host's network library and a Korvia mixer, carried in frames
// through the mixer's two mailbox areas: the frame codec, the two packet queues the device's
// poll fills and drains, and the endpoint the network library reads and writes.
//
// Owner: the Korvia device owns both queues and the endpoint. Threads: each queue's lock
// covers every access to it, so the host's main thread (pushFrame, popFrame) and the network
// library's threads (the endpoint's operations) may interleave freely.
#pragma once

#include "hwaccess/korviadevice/family/propertyrecords.h"
#include "platform/qxnet/qxnet.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace Vantorin::QX
{

// One queued piece of the byte stream.
struct MailboxPacket
{
    static constexpr int32 kDataBytes = 200; // 50 payload words, the most one frame carries
    uint8 data[kDataBytes] = {};
    int32 length = 0;
};

// The frame format of both mailboxes: F0 40, the pad count, five 7-bit-clean bytes per
// little-endian payload word, F7. The token is the bare F0 40 F7.
namespace MailboxFrame
{
inline constexpr uint8 kStart = 0xF0;
inline constexpr uint8 kTag = 0x40;
inline constexpr uint8 kEnd = 0xF7;
inline constexpr uint8 kToken[3] = {kStart, kTag, kEnd};
inline constexpr int32 kMaxPadCount = 3;
inline constexpr int32 kMaxWords = MailboxPacket::kDataBytes / 4;
inline constexpr int32 kBytesPerWord = 5;
// A full packet: 3 + 50 * 5 + 1.
inline constexpr int32 kMaxFrameBytes = 3 + kMaxWords * kBytesPerWord + 1;

// Writes the frame of length payload bytes (at most kDataBytes) into frame, which holds
// kMaxFrameBytes; answers the frame's length.
int32 encode(const uint8* payload, int32 length, uint8* frame);

// Decodes the frame in the size bytes at frame into packet. The frame ends at the first byte
// with its top bit set, which must be the end byte; what follows it is ignored. False for a
// frame without the start bytes, with a pad count above 3, with a word cut short, with more
// words than a packet holds or without an end byte within size; nothing is read past size.
bool decode(const uint8* frame, std::size_t size, MailboxPacket& packet);

// Whether the received mailbox bytes are a token.
inline bool isToken(const uint8* frame, std::size_t size)
{
    return size >= 3 && frame[0] == kStart && frame[1] == kTag && frame[2] == kEnd;
}
} // namespace MailboxFrame

// A locked FIFO of packets: the input queue (bytes from the mixer) or the output queue (bytes
// for the mixer).
class PacketQueue
{
public:
    // A received frame with the start bytes is decoded and appended; one that fails to decode
    // is dropped with "error packet\n" on the debugger output. Other frames are ignored.
    void pushFrame(const uint8* frame, std::size_t size);
    // Removes the head packet and encodes it into frame (kMaxFrameBytes), its length in
    // frameLength; answers the packet, or null when there is no frame. An empty packet is
    // dropped with "error packet 1\n" as no frame.
    std::unique_ptr<MailboxPacket> popFrame(uint8* frame, int32& frameLength);
    // Puts a packet whose frame could not be delivered back at the head, so that the next
    // token sends it first and the stream keeps its order.
    void pushFront(std::unique_ptr<MailboxPacket> packet);
    void clear();

    bool hasHead() const;
    // The memory the queued packets take: kBytesPerPacket each, however few bytes a packet
    // carries, so that a stream of short frames is bounded as tightly as one of full frames.
    std::size_t heldBytes() const;
    // The endpoint's copy: peek leaves the packets queued, read consumes what it copied.
    int32 copyOut(uint8* destination, int32 size, bool consume);
    // Cuts bytes into packets of at most kWriteChunk, appended in order.
    void append(const uint8* source, int32 size);

    static constexpr int32 kWriteChunk = 196;
    static constexpr std::size_t kBytesPerPacket = sizeof(MailboxPacket);

private:
    mutable std::mutex lock;
    std::deque<std::unique_ptr<MailboxPacket>> packets;
};

// The byte channel the network library attaches to the mixer's server as its transport.
class DiceEndPoint final : public IDataChannel
{
public:
    DiceEndPoint(PacketQueue& input, PacketQueue& output) : input(input), output(output) {}

    bool hasInput(int32) override { return input.hasHead(); }
    int32 peek(void* destination, int32 size) override;
    int32 read(void* destination, int32 size) override;
    bool isOpen(int32) override { return true; }
    // Answers the size given.
    int32 write(const void* source, int32 size) override;
    bool reserved(int32) override { return false; }

private:
    PacketQueue& input;
    PacketQueue& output;
};

} // namespace Vantorin::QX
