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

constexpr std::size_t kBodyLengthOffset = 20;
constexpr std::size_t kSubtypeOffset = 24;
} // namespace

bool PacketCopy::fromMemory(const Packet* packet)
{
    storage.reset();
    if (!packet)
        return false;
    if (!hasBody(packet->code))
    {
        if (packet->size < sizeof(Packet) || packet->size > kMaxFrameBytes)
            return false;
        return build(*packet, reinterpret_cast<const uint8*>(packet), packet->size, nullptr, 0);
    }
    // The in-memory record holds a pointer; its wire form does not.
    const auto* withBody = static_cast<const BodyPacket*>(packet);
    if (withBody->bodyLength > kMaxBodyBytes || (withBody->bodyLength > 0 && !withBody->body))
        return false;
    uint8 wire[kBinaryPacketWireSize] = {};
    std::memcpy(wire, packet, sizeof(Packet));
    std::memcpy(wire + kBodyLengthOffset, &withBody->bodyLength, sizeof(uint32));
    if (packet->code == kBinary)
        std::memcpy(wire + kSubtypeOffset, &static_cast<const BinaryPacket*>(packet)->subtype,
                    sizeof(uint32));
    std::size_t wireSize = packet->code == kBinary ? kBinaryPacketWireSize : kBodyPacketWireSize;
    return build(*packet, wire, wireSize, static_cast<const uint8*>(withBody->body), withBody->bodyLength);
}

bool PacketCopy::fromWire(const uint8* data, std::size_t length)
{
    storage.reset();
    if (length < sizeof(Packet))
        return false;
    Packet header;
    std::memcpy(&header, data, sizeof(header));
    uint32 recordBytes = checkWireRecord(data, length);
    if (recordBytes == 0)
        return false;
    return build(header, data, recordBytes, data + recordBytes, length - recordBytes);
}

bool PacketCopy::build(const Packet& header, const uint8* record, std::size_t recordBytes,
                       const uint8* bodyBytes, std::size_t bodyLength)
{
    if (checkWireRecord(record, recordBytes + bodyLength) != recordBytes)
        return false;
    wireRecordBytes = recordBytes;
    body.assign(bodyBytes, bodyBytes + bodyLength);
    if (!hasBody(header.code))
    {
        storage.reset(new Zyk::uint64[(recordBytes + 7) / 8]);
        std::memcpy(storage.get(), record, recordBytes);
        return true;
    }
    storage.reset(new Zyk::uint64[(sizeof(BinaryPacket) + 7) / 8]());
    auto* copy = reinterpret_cast<BinaryPacket*>(storage.get());
    std::memcpy(static_cast<Packet*>(copy), record, sizeof(Packet));
    copy->body = body.data();
    copy->bodyLength = uint32(bodyLength);
    if (header.code == kBinary)
        std::memcpy(&copy->subtype, record + kSubtypeOffset, sizeof(uint32));
    return true;
}

void PacketCopy::appendWire(std::vector<uint8>& out) const
{
    if (!isValid())
        return;
    const uint8* record = reinterpret_cast<const uint8*>(storage.get());
    if (!hasBody(get()->code))
    {
        out.insert(out.end(), record, record + wireRecordBytes);
        return;
    }
    uint8 wire[kBinaryPacketWireSize] = {};
    std::memcpy(wire, record, sizeof(Packet));
    auto* copy = reinterpret_cast<const BinaryPacket*>(storage.get());
    std::memcpy(wire + kBodyLengthOffset, &copy->bodyLength, sizeof(uint32));
    if (get()->code == kBinary)
        std::memcpy(wire + kSubtypeOffset, &copy->subtype, sizeof(uint32));
    out.insert(out.end(), wire, wire + wireRecordBytes);
    out.insert(out.end(), body.begin(), body.end());
}

void PacketCopy::appendFrame(std::vector<uint8>& out) const
{
    appendFrameLength(out, uint32(wireBytes()));
    appendWire(out);
}

} // namespace Vantorin::QX
