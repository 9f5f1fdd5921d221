// Fuzz target for the discovery table: sequences of discovery records from peers ('DA', 'DL',
// 'NO', 'DQ' and whatever else reads as a record) taken by ServerDiscovery, mixed with the
// network manager's forgetting of silent servers, of one server and of all. The table never
// holds more instances or servers per instance than its caps, its texts stay within their
// fields, a server found is new and a server gone is one it holds.
//
// Input: steps of one control byte (low two bits: 0 a datagram, 1 forget the silent ones,
// 2 forget one, 3 forget all; the high bits advance the clock), a little-endian 16-bit length
// and that many bytes of datagram. The same entry replays the corpus in qxnet_tests.
#include "platform/qxnet/discoverypacket.h"
#include "platform/qxnet/packetcopy.h"
#include "platform/qxnet/qxnet.h"
#include "platform/qxnet/serverdiscovery.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzDiscovery
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

using namespace Vantorin::QX;

namespace
{
// Small, so that a fuzzer reaches both caps.
constexpr int32 kMaxInstances = 3;
constexpr int32 kMaxPerInstance = 2;
constexpr int32 kSilenceMs = 1000;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void quiet(int32, const char*) {}

void checkTable(const ServerDiscovery& discovery)
{
    std::map<std::string, int32> perInstance;
    for (const auto& [id, server] : discovery.getRemoteServers())
    {
        check(id != 0 && server.remoteId != 0);
        // A field without its terminator reads whole.
        const ListingPacket listing{};
        check(server.text.title.size() <= sizeof(listing.title) &&
              server.text.type.size() <= sizeof(listing.type));
        check(server.text.modelClassId.size() <= sizeof(listing.modelClassId));
        check(server.text.identifier.size() <= sizeof(listing.identifier));
        check(server.text.name.size() <= sizeof(listing.name));
        perInstance[std::string(reinterpret_cast<const char*>(&server.instance), sizeof(server.instance))]++;
    }
    check(int32(perInstance.size()) <= kMaxInstances);
    for (const auto& [instance, count] : perInstance)
        check(count <= kMaxPerInstance);
}
} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    static const bool silenced = (QXSetReportFunction(quiet), true);
    (void)silenced;
    SocketIo io;
    ServerDiscovery discovery(io);
    discovery.start(7000, kMaxInstances, kMaxPerInstance);
    int32 nextId = 1;
    int64 now = 0;
    std::size_t at = 0;
    while (at + 3 <= size)
    {
        uint8 control = data[at];
        std::size_t length = std::min<std::size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        const uint8* datagram = data + at + 3;
        at += 3 + length;
        now += (control >> 2) * 50;
        std::size_t before = discovery.getRemoteServers().size();
        switch (control & 3)
        {
        case 0:
        {
            auto packet = std::make_shared<PacketCopy>();
            if (!packet->fromWire(datagram, length))
                break;
            Arrival arrival;
            arrival.kind = Arrival::kDatagram;
            arrival.packet = std::move(packet);
            arrival.wireBytes = length;
            arrival.arrivalMs = now;
            arrival.host = "127.0.0.2";
            ServerDiscovery::Change change = discovery.handleDatagram(arrival, [&] { return nextId++; });
            const auto& table = discovery.getRemoteServers();
            check(table.size() == before + (change.found != 0 ? 1 : 0));
            if (change.found != 0)
                check(change.found == nextId - 1 && discovery.isRemoteServer(change.found));
            std::set<int32> gone(change.gone.begin(), change.gone.end());
            check(gone.size() == change.gone.size());
            for (int32 id : change.gone)
                check(discovery.isRemoteServer(id));
            break;
        }
        case 1:
            for (int32 id : discovery.silentServers(now, kSilenceMs))
            {
                check(now - discovery.findRemoteServer(id)->lastHeard > kSilenceMs);
                discovery.forget(id);
                check(!discovery.isRemoteServer(id));
            }
            break;
        case 2:
        {
            int32 id = length > 0 ? datagram[0] % (nextId + 1) : 0;
            bool held = discovery.isRemoteServer(id);
            discovery.forget(id);
            check(discovery.getRemoteServers().size() == before - (held ? 1 : 0));
            break;
        }
        default:
            discovery.forgetAll();
            check(discovery.getRemoteServers().empty());
        }
        checkTable(discovery);
    }
    return 0;
}
