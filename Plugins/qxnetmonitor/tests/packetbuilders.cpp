/*
 * Turns plain arguments into packet bytes, and packet bytes into captured events. Most builders
 * fill one of the library's packet structs and copy its bytes out; meters are written straight
 * into the vector, because their values follow the header in a varying number. The capture
 * functions hand a packet and its reported size to NetworkEvent::capture and release their own
 * buffers before the caller gets the event, so the event must hold its own copy of whatever is
 * read from it later.
 */
#include "Plugins/qxnetmonitor/tests/packetbuilders.h"

#include "platform/qxnet/discoverypacket.h"
#include "platform/qxnet/messagecodec.h"
#include "platform/qxnet/qxnet.h"

#include <algorithm>
#include <memory>

namespace Vantorin::QX::Test
{

namespace
{

constexpr int32 kFrameLengthBytes = 4;

} // namespace

std::vector<uint8> paramValue(const char* path, float value, int32 source, int32 destination)
{
    ParamValuePacket packet;
    packet.init();
    packet.setPath(path);
    packet.value = value;
    packet.sourceId = source;
    packet.destinationId = destination;
    return bytesOf(packet);
}

std::vector<uint8> paramString(const char* path, const char* text)
{
    ParamStringPacket packet;
    packet.init();
    packet.setPath(path);
    packet.setString(text);
    return bytesOf(packet);
}

std::vector<uint8> meters(bool sixteenBit, uint32 type, const std::vector<uint16>& values)
{
    // The vector has its full length from the start, so the header is set up in place and the
    // values are written behind it.
    std::vector<uint8> record(MeterPacket::recordSize(sixteenBit, uint32(values.size())));
    auto* packet = reinterpret_cast<MeterPacket*>(record.data());
    packet->init(sixteenBit, type, uint32(values.size()));
    // Sixteen-bit values take two bytes each, so value 3 goes to kMeterHeaderSize + 6. Eight-bit
    // ones keep only the low byte: 256 would be stored as 0.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (sixteenBit)
            put(record, kMeterHeaderSize + 2 * i, values[i]);
        else
            record[kMeterHeaderSize + i] = uint8(values[i]);
    return record;
}

std::vector<uint8> announce(const char* name, const char* category, const char* processId, const char* host,
                            const Zyk::UIDBytes& instance)
{
    AnnouncePacket packet;
    packet.init();
    writeTextField(packet.name, sizeof(packet.name), name);
    writeTextField(packet.category, sizeof(packet.category), category);
    writeTextField(packet.processId, sizeof(packet.processId), processId);
    writeTextField(packet.host, sizeof(packet.host), host);
    packet.instance = instance;
    return bytesOf(packet);
}

std::unique_ptr<NetworkEvent> capture(const std::vector<uint8>& record, int32 kind, int32 direction,
                                      const char* host)
{
    // A buffer of exactly the record's bytes, so that the sanitizer sees a read past it.
    auto copy = std::make_unique<uint8[]>(std::max<std::size_t>(record.size(), sizeof(Packet)));
    // A record shorter than a Packet leaves zeros behind it, since make_unique clears the array;
    // the size reported below is still the record's own.
    std::memcpy(copy.get(), record.data(), record.size());
    return NetworkEvent::capture(kind, reinterpret_cast<const Packet*>(copy.get()), int32(record.size()),
                                 host, direction, 1234);
}

std::unique_ptr<NetworkEvent> captureMessage(const std::string& json, bool compressed)
{
    ByteBuffer body;
    if (compressed)
        MessageCodec::forCurrentThread().compress(json.data(), json.size(), body);
    else
        body.assign(reinterpret_cast<const uint8*>(json.data()), json.size());
    auto owned = std::make_unique<uint8[]>(body.size() ? body.size() : 1);
    std::memcpy(owned.get(), body.data(), body.size());
    BodyPacket packet;
    packet.init(compressed, owned.get(), uint32(body.size()));
    packet.sourceId = 2;
    packet.destinationId = 9;
    // The reported size covers header, body and the frame length, so a body of 10 bytes is
    // reported as kBodyPacketWireSize + 14.
    auto event = NetworkEvent::capture(kConnectionClient, &packet,
                                       int32(kBodyPacketWireSize + body.size()) + kFrameLengthBytes,
                                       "127.0.0.1", NetworkEvent::kReceived, 1234);
    // The sender frees its body as soon as the callback returns.
    owned.reset();
    return event;
}

} // namespace Vantorin::QX::Test
