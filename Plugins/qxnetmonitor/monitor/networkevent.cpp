/*
 * Copies a packet, its host text and, for a message, its body into one event that owns the bytes,
 * with each length limited before it is used.
 */
#include "Plugins/qxnetmonitor/monitor/networkevent.h"

#include <algorithm>
#include <cstring>

namespace Vantorin::QX
{

namespace
{

bool carriesBody(uint32 code)
{
    return code == kJsonMessage || code == kZipMessage;
}

} // namespace

std::unique_ptr<NetworkEvent> NetworkEvent::capture(int32 kind, const Packet* packet, int32 size,
                                                    const char* host, int32 direction, Zyk::int64 time)
{
    if (!packet)
        return nullptr;
    auto event = std::make_unique<NetworkEvent>();
    event->time = time;
    if (host)
        event->host.assign(host, strnlen(host, kMaxHostChars));
    event->direction = direction;
    event->kind = kind;
    event->size = size;
    // A negative size counts as 0; cast directly, it would become a huge length.
    const uint32 reported = size > 0 ? uint32(size) : 0;
    if (carriesBody(packet->code))
    {
        event->record.assign(reinterpret_cast<const uint8*>(packet),
                             reinterpret_cast<const uint8*>(packet) + sizeof(Packet));
        // The body travels by reference: its length is believed only within the reported size.
        const auto* message = static_cast<const BodyPacket*>(packet);
        // The last test also keeps the subtraction below from wrapping around zero.
        if (packet->size >= kBodyPacketWireSize && message->body && reported > kBodyPacketWireSize)
        {
            // With 500 bytes reported beyond kBodyPacketWireSize and a bodyLength of 800, 500 are
            // copied.
            const uint32 length =
                std::min({message->bodyLength, reported - kBodyPacketWireSize, kMaxBodyBytes});
            const auto* bytes = static_cast<const uint8*>(message->body);
            event->body.assign(bytes, bytes + length);
        }
        return event;
    }
    // A header size of 600 with 400 reported gives 400; a header size of 4 still gives
    // sizeof(Packet), the least a caller must supply.
    const uint32 bytes =
        std::max(uint32(sizeof(Packet)), std::min({packet->size, reported, kMaxRecordBytes}));
    event->record.resize(bytes);
    std::memcpy(event->record.data(), packet, bytes);
    return event;
}

uint32 NetworkEvent::getCode() const
{
    uint32 code = 0;
    if (record.size() >= sizeof(code))
        std::memcpy(&code, record.data(), sizeof(code));
    return code;
}

} // namespace Vantorin::QX
