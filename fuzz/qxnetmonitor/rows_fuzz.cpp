// The activity monitor's row decoder: whatever bytes a packet holds and whatever its header
// claims, capturing it reads nothing past the packet's real size and its texts read nothing
// past the copy; a string parameter whose path is a password never shows its text.
//
// Input: the first byte selects the connection kind (low two bits), the direction (bit 2) and
// whether the header's size is believed (bit 3: otherwise the reported size is shorter by the
// value of the high four bits); the rest is the packet. A JM or ZM packet's bytes after its
// 24-byte record are its body. The same entry replays the corpus in qxnetmonitor_tests.
#include "Plugins/qxnetmonitor/monitor/packettext.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzMonitorRows
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Vantorin::QX;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Reads every byte it is given, so that the sanitizer sees a body copied too short.
class TouchingServices final : public PacketText::Services
{
public:
    void appendColor(Zyk::String& text, uint32 color) override { text.appendHexValue(Zyk::int64(color), 8); }
    bool readMessage(const std::vector<uint8>& body, bool, Zyk::String& id, Zyk::String&) override
    {
        uint32 sum = 0;
        for (uint8 byte : body)
            sum += byte;
        id.appendIntValue(Zyk::int64(sum));
        return true;
    }
};

std::string ascii(const Zyk::String& text)
{
    std::string out;
    for (Zyk::int32 i = 0; i < text.length(); ++i)
        out += char(text.charAt(i) < 0x80 ? text.charAt(i) : '?');
    return out;
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const uint8 control = data[0];
    const std::size_t length = size - 1;
    // At least a header, as the library always hands one; exactly the packet's bytes.
    std::unique_ptr<uint8[]> packet(new uint8[std::max(length, sizeof(Packet))]());
    std::memcpy(packet.get(), data + 1, length);
    const auto* header = reinterpret_cast<const Packet*>(packet.get());
    const int32 kind = control & 3;
    const int32 direction = (control >> 2) & 1;
    const std::size_t shorter = (control & 8) ? 0 : (control >> 4);
    const std::size_t real = std::max(length, sizeof(Packet));
    const int32 reported = int32(real - std::min(shorter, real));

    std::unique_ptr<NetworkEvent> event;
    if (header->code == kJsonMessage || header->code == kZipMessage)
    {
        // The body travels by reference: the record points at the bytes after it.
        BodyPacket record;
        std::memcpy(static_cast<Packet*>(&record), header, sizeof(Packet));
        const std::size_t bodyBytes = length > kBodyPacketWireSize ? length - kBodyPacketWireSize : 0;
        std::unique_ptr<uint8[]> body(new uint8[bodyBytes ? bodyBytes : 1]);
        if (bodyBytes)
            std::memcpy(body.get(), data + 1 + kBodyPacketWireSize, bodyBytes);
        record.body = body.get();
        record.bodyLength = uint32(bodyBytes);
        event = NetworkEvent::capture(kind, &record, reported, "fuzz", direction, 0);
        check(event->body.size() <= bodyBytes);
    }
    else
    {
        event = NetworkEvent::capture(kind, header, reported, "fuzz", direction, 0);
        check(event->record.size() >= sizeof(Packet) && event->record.size() <= real);
    }
    check(event->getCode() == header->code);

    TouchingServices services;
    const std::string body = ascii(PacketText::getBodyText(*event, services));
    PacketText::getTypeName(event->getCode());
    PacketText::getHandlerText(*event);
    if (header->code == kParamString && event->record.size() >= sizeof(ParamPacket))
    {
        const auto* parameter = reinterpret_cast<const ParamPacket*>(header);
        if (PacketText::isSecretPath(parameter->getPath()))
            check(body.find(PacketText::kMaskedText) != std::string::npos);
    }
    return 0;
}
