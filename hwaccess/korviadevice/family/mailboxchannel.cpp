/*
 * Carries a byte stream through mailbox frames in both directions. Received frames are decoded
 * into packets on the input queue, from which the endpoint peeks or reads bytes without regard to
 * packet borders. Written bytes are cut into packets on the output queue, and each is encoded when
 * it is popped for sending. A packet that could not be delivered must go back to the front before
 * the next pop, or the stream loses its order.
 */
#include "hwaccess/korviadevice/family/mailboxchannel.h"

#include "hwaccess/korviadevice/core/debugprintf.h"

#include <algorithm>
#include <cstring>

namespace Vantorin::QX
{

namespace MailboxFrame
{

int32 encode(const uint8* payload, int32 length, uint8* frame)
{
    length = std::clamp(length, 0, MailboxPacket::kDataBytes);
    const int32 words = (length + 3) / 4;
    int32 at = 0;
    frame[at++] = kStart;
    frame[at++] = kTag;
    // Bytes missing from the last word: length 5 takes two words and gives 3. The outer remainder
    // turns the 4 of a full word into 0.
    frame[at++] = uint8((4 - length % 4) % 4);
    for (int32 word = 0; word < words; word++)
    {
        uint32 w = 0;
        for (int32 b = 0; b < 4; b++)
        {
            const int32 index = word * 4 + b;
            if (index < length)
                w |= uint32(payload[index]) << (8 * b);
        }
        // The word leaves as 7, 7, 7, 7 and 4 bits, highest first, so no payload byte can look
        // like the start or end byte. Payload 01 02 03 04 is the word 0x04030201 and goes out as
        // 02 00 60 20 01.
        frame[at++] = uint8((w >> 25) & 0x7F);
        frame[at++] = uint8((w >> 18) & 0x7F);
        frame[at++] = uint8((w >> 11) & 0x7F);
        frame[at++] = uint8((w >> 4) & 0x7F);
        frame[at++] = uint8(w & 0x0F);
    }
    frame[at++] = kEnd;
    return at;
}

bool decode(const uint8* frame, std::size_t size, MailboxPacket& packet)
{
    // A token fails here too: its end byte stands where the pad count belongs and is above 3.
    if (size < 4 || frame[0] != kStart || frame[1] != kTag || frame[2] > kMaxPadCount)
        return false;
    const int32 pad = frame[2];
    std::size_t end = 3;
    while (end < size && (frame[end] & 0x80) == 0)
        end++;
    if (end == size || frame[end] != kEnd)
        return false;
    const std::size_t body = end - 3;
    if (body % kBytesPerWord != 0 || body / kBytesPerWord > std::size_t(kMaxWords))
        return false;
    const int32 words = int32(body / kBytesPerWord);
    // Two words with pad 3 give 5 bytes.
    const int32 length = words * 4 - pad;
    if (length < 0 || (words == 0 && pad != 0))
        return false;
    for (int32 word = 0; word < words; word++)
    {
        const uint8* in = frame + 3 + word * kBytesPerWord;
        const uint32 w = (uint32(in[0]) << 25) | (uint32(in[1]) << 18) | (uint32(in[2]) << 11) |
                         (uint32(in[3]) << 4) | (in[4] & 0x0F);
        for (int32 b = 0; b < 4 && word * 4 + b < length; b++)
            packet.data[word * 4 + b] = uint8(w >> (8 * b));
    }
    // The packet is written only after every check has passed, so a refused frame leaves it as it
    // was.
    packet.length = length;
    return true;
}

} // namespace MailboxFrame

void PacketQueue::pushFrame(const uint8* frame, std::size_t size)
{
    if (size < 2 || frame[0] != MailboxFrame::kStart || frame[1] != MailboxFrame::kTag)
        return;
    auto packet = std::make_unique<MailboxPacket>();
    if (!MailboxFrame::decode(frame, size, *packet))
    {
        Core::Portable::debugPrintf("error packet\n");
        return;
    }
    // Decoding is done by now, so the lock is held only for the append.
    std::lock_guard guard(lock);
    packets.push_back(std::move(packet));
}

std::unique_ptr<MailboxPacket> PacketQueue::popFrame(uint8* frame, int32& frameLength)
{
    frameLength = 0;
    std::unique_ptr<MailboxPacket> packet;
    {
        std::lock_guard guard(lock);
        if (packets.empty())
            return nullptr;
        packet = std::move(packets.front());
        packets.pop_front();
    }
    if (packet->length <= 0)
    {
        Core::Portable::debugPrintf("error packet 1\n");
        return nullptr;
    }
    // Encoded outside the lock, since the packet has already left the queue and belongs to this
    // call.
    frameLength = MailboxFrame::encode(packet->data, packet->length, frame);
    return packet;
}

void PacketQueue::pushFront(std::unique_ptr<MailboxPacket> packet)
{
    std::lock_guard guard(lock);
    packets.push_front(std::move(packet));
}

void PacketQueue::clear()
{
    std::lock_guard guard(lock);
    packets.clear();
}

bool PacketQueue::hasHead() const
{
    std::lock_guard guard(lock);
    return !packets.empty();
}

std::size_t PacketQueue::heldBytes() const
{
    std::lock_guard guard(lock);
    return packets.size() * kBytesPerPacket;
}

// Copies across packet borders until size is reached or the queue ends. With packets of 196 and 10
// bytes and a size of 200, it takes the first whole and 4 bytes of the second; a consuming call
// then leaves one packet of 6.
int32 PacketQueue::copyOut(uint8* destination, int32 size, bool consume)
{
    std::lock_guard guard(lock);
    int32 copied = 0;
    auto it = packets.begin();
    while (copied < size && it != packets.end())
    {
        MailboxPacket& packet = **it;
        const int32 count = std::min(size - copied, packet.length);
        std::memcpy(destination + copied, packet.data, std::size_t(count));
        copied += count;
        if (count < packet.length)
        {
            if (consume)
            {
                // The unread rest moves to the front of the packet, because every reader starts at
                // data[0]; the ranges may overlap.
                std::memmove(packet.data, packet.data + count, std::size_t(packet.length - count));
                packet.length -= count;
            }
            break;
        }
        it = consume ? packets.erase(it) : std::next(it);
    }
    return copied;
}

void PacketQueue::append(const uint8* source, int32 size)
{
    // Held over the whole loop, so that the pieces of one write stay together: 500 bytes become
    // packets of 196, 196 and 108.
    std::lock_guard guard(lock);
    for (int32 at = 0; at < size; at += kWriteChunk)
    {
        auto packet = std::make_unique<MailboxPacket>();
        packet->length = std::min(kWriteChunk, size - at);
        std::memcpy(packet->data, source + at, std::size_t(packet->length));
        packets.push_back(std::move(packet));
    }
}

int32 DiceEndPoint::peek(void* destination, int32 size)
{
    return destination && size > 0 ? input.copyOut(static_cast<uint8*>(destination), size, false) : 0;
}

int32 DiceEndPoint::read(void* destination, int32 size)
{
    return destination && size > 0 ? input.copyOut(static_cast<uint8*>(destination), size, true) : 0;
}

int32 DiceEndPoint::write(const void* source, int32 size)
{
    // Only queues the bytes; they go out when a poll next sees a token.
    if (source && size > 0)
        output.append(static_cast<const uint8*>(source), size);
    return size;
}

} // namespace Vantorin::QX
