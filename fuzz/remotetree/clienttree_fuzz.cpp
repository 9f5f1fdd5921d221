// A client's mirror of a server's tree, fed what its server sends: message bodies ('JM' JSON,
// 'ZM' zlib) such as "Synchronize" with values, ranges, list texts, states and children,
// "UpdateMenu" and "SubscriptionLost", and the parameter records 'PV', 'PS', 'PC', 'PR', 'PL' and
// 'PE' in the wire form the network library hands on. The tree has a parameter of every type, a
// child and list parameters whose entries the server may replace. After every record each
// mirrored number holds a finite value within its range, and the tree the client would send back
// still makes a valid packet.
//
// Input: records one after another, each a kind byte, a little-endian 16-bit length and that
// many bytes. Kind 0 is a 'JM' body, 1 a 'ZM' body; 2 to 7 are the fields after the 16-byte
// header of a 'PV', 'PS', 'PC', 'PR', 'PL' or 'PE' record, cut or padded with zeros to its size.
// The same entry replays the corpus in componenttree_tests.
#include "componenttree/client/clientroot.h"
#include "componenttree/wire/messageattributes.h"
#include "componenttree/wire/messagepacket.h"
#include "fuzz/remotetree/clienttreemodel.h"
#include "platform/qxnet/packetcopy.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzClientTree
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Zyk;
using namespace Vantorin::QX;

constexpr int32 kServerId = 0x5e1;

const char* const kParameterPaths[] = {"strip/volume", "strip/pan",        "strip/mute",       "strip/gain",
                                       "strip/label",  "strip/mode",       "strip/colour",     "strip/meter",
                                       "strip/select", "strip/send/level", "strip/send/source"};

constexpr uint32 kRecordCodes[] = {kParamValue, kParamString,  kParamColor,
                                   kParamRange, kParamStrList, kParamEdit};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Subscribed to kServerId without a word on the network.
class FuzzClient : public ClientRootComponent
{
public:
    void subscribeQuietly() { setSession(kServerId, true); }
};

void deliver(FuzzClient& client, const Packet& packet)
{
    PacketCopy copy;
    if (!copy.fromMemory(&packet))
        return;
    client.handleEvent(nullptr, copy.get());
}

void deliverBody(FuzzClient& client, bool compressed, const uint8_t* data, std::size_t size)
{
    BodyPacket packet;
    packet.init(compressed, data, uint32(size));
    packet.sourceId = kServerId;
    packet.destinationId = client.getClientId();
    deliver(client, packet);
}

// The record's wire form: its header, then the input over its fields.
void deliverRecord(FuzzClient& client, uint32 code, const uint8_t* data, std::size_t size)
{
    const uint32 recordSize = fixedRecordSize(code);
    std::vector<uint8_t> wire(recordSize, 0);
    Packet header;
    header.code = code;
    header.size = recordSize;
    header.sourceId = kServerId;
    header.destinationId = client.getClientId();
    std::memcpy(wire.data(), &header, sizeof(header));
    std::memcpy(wire.data() + sizeof(header), data, std::min<std::size_t>(size, recordSize - sizeof(header)));
    PacketCopy copy;
    if (copy.fromWire(wire.data(), wire.size()))
        client.handleEvent(nullptr, copy.get());
}

void checkParameters(FuzzClient& client)
{
    for (const char* path : kParameterPaths)
    {
        IParameter* parameter = client.findParameterByPath(String(path));
        check(parameter != nullptr);
        const int32 type = parameter->getType();
        if (type == IParameter::kString || type == IParameter::kColor)
            continue;
        Variant value, minimum, maximum;
        parameter->getValue(value);
        parameter->getMin(minimum);
        parameter->getMax(maximum);
        check(std::isfinite(value.asDouble()));
        const float normalized = parameter->getNormalized();
        check(normalized >= 0.f && normalized <= 1.f);
        // A list without entries has no value to be within; a range whose minimum lies above its
        // maximum holds its minimum.
        if (type == IParameter::kList && maximum.asDouble() < minimum.asDouble())
            continue;
        if (maximum.asDouble() < minimum.asDouble())
            check(value.asDouble() == minimum.asDouble());
        else
            check(value.asDouble() >= minimum.asDouble() && value.asDouble() <= maximum.asDouble());
    }
}

void checkSentBack(FuzzClient& client)
{
    MessageAttributes message("Synchronize");
    client.buildSynchronize(client, message);
    MessagePacket packet(message, true);
    check(packet.isValid());
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    static const bool mainThread = []
    {
        GetMainLoop().setMainThread();
        return true;
    }();
    check(mainThread);
    auto client = SharedPtr<FuzzClient>::adopt(new FuzzClient);
    check(Vantorin::QX::Fuzz::buildClientTree(*client));
    client->subscribeQuietly();
    std::size_t at = 0;
    while (at + 3 <= size)
    {
        const uint8_t kind = data[at] % 8;
        const std::size_t length = std::min<std::size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        const uint8_t* fields = data + at + 3;
        at += 3 + length;
        if (kind < 2)
            deliverBody(*client, kind == 1, fields, length);
        else
            deliverRecord(*client, kRecordCodes[kind - 2], fields, length);
        checkParameters(*client);
    }
    checkSentBack(*client);
    return 0;
}
