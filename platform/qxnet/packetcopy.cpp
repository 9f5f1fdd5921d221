/*
 * Converts a record between the caller's in-memory form, an owned copy and the wire form. Input
 * passes checkWireRecord before it is stored; a record with a body then gets a rebuilt in-memory
 * record whose pointer addresses the owned bytes. Output comes whole through appendWire and
 * appendFrame, or in two pieces through frameHead and frameTail.
 */
#include "platform/qxnet/packetcopy.h"

#include "platform/qxnet/wireformat.h"

#include <cstring>

namespace Vantorin::QX
{

namespace
{
bool hasBody(uint32 code)
{
    return code == kJsonMessage || code == kZipMessage || code == kBinary;
}

// Wire offsets: the 16-byte header, a 4-byte address word, then the length. On a 64-bit host the
// in-memory fields lie elsewhere, so they are copied one by one.
constexpr std::size_t kBodyLengthOffset = 20;
constexpr std::size_t kSubtypeOffset = 24;
} // namespace

bool PacketCopy::fromMemory(const Packet* packet)
{
    valid = false;
    if (!packet)
        return false;
    if (!hasBody(packet->code))
    {
        // Checked first because fromWire reads size bytes from the caller's memory.
        if (packet->size < sizeof(Packet) || packet->size > kMaxFrameBytes)
            return false;
        return fromWire(reinterpret_cast<const uint8*>(packet), packet->size);
    }
    // The in-memory record holds a pointer; its wire form does not.
    const auto* carrier = static_cast<const BodyPacket*>(packet);
    if (carrier->bodyLength > kMaxBodyBytes || (carrier->bodyLength > 0 && !carrier->body))
        return false;
    // The address word at bytes 16 to 19 stays 0.
    uint8 wire[kBinaryPacketWireSize] = {};
    std::memcpy(wire, packet, sizeof(Packet));
    std::memcpy(wire + kBodyLengthOffset, &carrier->bodyLength, sizeof(uint32));
    if (packet->code == kBinary)
        std::memcpy(wire + kSubtypeOffset, &static_cast<const BinaryPacket*>(packet)->subtype,
                    sizeof(uint32));
    std::size_t wireSize = packet->code == kBinary ? kBinaryPacketWireSize : kBodyPacketWireSize;
    // The length passed includes the body, though wire holds just the record.
    if (checkWireRecord(wire, wireSize + carrier->bodyLength) != wireSize)
        return false;
    wireRecordBytes = wireSize;
    withBody = true;
    bodyOffset = 0;
    // The body is stored, with withBody and bodyOffset set, before makeBodyRecord takes its
    // address and length.
    bytes.assign(carrier->body, carrier->bodyLength);
    makeBodyRecord(wire);
    valid = true;
    return true;
}

bool PacketCopy::fromWire(const uint8* data, std::size_t length)
{
    valid = false;
    if (checkWireRecord(data, length) == 0)
        return false;
    return adoptWire(ByteBuffer(data, length));
}

bool PacketCopy::adoptWire(ByteBuffer&& wire)
{
    valid = false;
    uint32 recordBytes = checkWireRecord(wire.data(), wire.size());
    if (recordBytes == 0)
        return false;
    Packet header;
    // Code and record size are read before the move empties wire. After a failed check wire has
    // not been moved from.
    std::memcpy(&header, wire.data(), sizeof(header));
    wireRecordBytes = recordBytes;
    withBody = hasBody(header.code);
    bytes = std::move(wire);
    // The body stays behind its record: a JM frame of 34 bytes has bodyOffset 24 and a 10-byte
    // body.
    bodyOffset = withBody ? recordBytes : 0;
    if (withBody)
        makeBodyRecord(bytes.data());
    valid = true;
    return true;
}

void PacketCopy::makeBodyRecord(const uint8* wire)
{
    std::memset(bodyRecord, 0, sizeof(bodyRecord));
    // JM and ZM use this layout too, since body and bodyLength come first in both records; their
    // subtype stays 0.
    auto* copy = reinterpret_cast<BinaryPacket*>(bodyRecord);
    std::memcpy(static_cast<Packet*>(copy), wire, sizeof(Packet));
    copy->body = bytes.data() + bodyOffset;
    copy->bodyLength = uint32(bodyLength());
    if (copy->code == kBinary)
        std::memcpy(&copy->subtype, wire + kSubtypeOffset, sizeof(uint32));
}

void PacketCopy::writeBodyRecord(uint8* out) const
{
    std::memset(out, 0, wireRecordBytes);
    const auto* copy = reinterpret_cast<const BinaryPacket*>(bodyRecord);
    std::memcpy(out, bodyRecord, sizeof(Packet));
    std::memcpy(out + kBodyLengthOffset, &copy->bodyLength, sizeof(uint32));
    // A JM or ZM record ends at byte 24, so a subtype would land past it.
    if (copy->code == kBinary)
        std::memcpy(out + kSubtypeOffset, &copy->subtype, sizeof(uint32));
}

std::size_t PacketCopy::frameHead(uint8* head) const
{
    if (!valid)
        return 0;
    // The length does not count its own 4 bytes: JM with a 10-byte body stores 34, returns 28 and
    // leaves 10 for frameTail.
    uint32 length = uint32(wireBytes());
    std::memcpy(head, &length, sizeof(length));
    if (!withBody)
        return kFrameLengthBytes;
    writeBodyRecord(head + kFrameLengthBytes);
    return kFrameLengthBytes + wireRecordBytes;
}

const uint8* PacketCopy::frameTail(std::size_t& count) const
{
    count = valid ? (withBody ? bodyLength() : wireRecordBytes) : 0;
    return valid ? bytes.data() + bodyOffset : nullptr;
}

ByteBuffer PacketCopy::releaseStorage()
{
    // Resetting the fields makes get return null and wireBytes 0 once the storage is gone.
    valid = false;
    withBody = false;
    bodyOffset = wireRecordBytes = 0;
    return std::move(bytes);
}

void PacketCopy::appendWire(ByteBuffer& out) const
{
    if (!valid)
        return;
    if (withBody)
    {
        uint8 wire[kBinaryPacketWireSize];
        writeBodyRecord(wire);
        out.append(wire, wireRecordBytes);
    }
    // For a record without a body this tail is the whole record.
    std::size_t count = 0;
    const uint8* tail = frameTail(count);
    out.append(tail, count);
}

void PacketCopy::appendFrame(ByteBuffer& out) const
{
    appendFrameLength(out, uint32(wireBytes()));
    appendWire(out);
}

} // namespace Vantorin::QX
