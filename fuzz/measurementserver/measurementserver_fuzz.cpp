// The measurement server fed what its peers send: message bodies ('JM', 'ZM') such as
// "SubscribeSpectrum" and "UnsubscribeSpectrum" with any port and flags, "Subscribe",
// "Unsubscribe", "Synchronize" and the root's other messages, and 'PV' records for the wizard's
// parameters, from a subscribed client, from peers that may subscribe and from the id 0, with
// time passing between them. The server runs without an audio device, as on a machine without
// one.
//
// After every record: the spectrum servers stay within their cap, each on a port of 0 to 65535,
// each listing a client once and only clients that are subscribed; at most the three peers are
// subscribed; and everything the server sent went from its id to a peer that had subscribed, as
// a record of a known size or a body that reads back.
//
// Input: records one after another, each a kind byte, a little-endian 16-bit length and that
// many bytes. The kind's bits 4 and 5 choose the sender (0 the subscribed client, 1 and 2 peers
// that may subscribe, 3 the id 0); its low nibble the record: 0 a 'JM' body, 1 a 'ZM' body, 2
// the fields of a 'PV' record after its header, 3 to 15 an idle tick after the first byte's
// count of 10 ms. The same entry replays the corpus in app_audioengine_tests.
#include "app/measurement/sonalyxservercomponent.h"
#include "componenttree/wire/messageattributes.h"
#include "componenttree/wire/messagepacket.h"
#include "platform/qxnet/packetcopy.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzMeasurementServer
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Zyk;
using namespace Vantorin::QX;

constexpr int32 kServerId = 0x5e4;
constexpr int32 kPeerIds[] = {0x7b1, 0x7b2, 0x7b3, 0};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Takes what the server sends and checks it on the way.
class FuzzNetwork final : public INetworkManager
{
public:
    std::set<int32> everSubscribed;

    tresult start() override { return kResultOk; }
    tresult stop() override { return kResultOk; }
    void setLocalName(const char*) override {}
    tresult addListener(INetworkListener*) override { return kResultOk; }
    tresult removeListener(INetworkListener*) override { return kResultOk; }
    tresult addServer(int32* outId, IEventHandler*, const ServerDescriptor*, int32) override
    {
        *outId = kServerId;
        return kResultOk;
    }
    tresult removeServer(IEventHandler*) override { return kResultOk; }
    tresult removeServer(int32) override { return kResultOk; }
    tresult addClient(int32*, IEventHandler*) override { return kResultFailed; }
    tresult removeClient(IEventHandler*) override { return kResultOk; }
    tresult send(const Packet* packet, int32) override
    {
        check(packet != nullptr && packet->sourceId == kServerId);
        check(everSubscribed.count(packet->destinationId) == 1);
        if (packet->code == kJsonMessage || packet->code == kZipMessage)
        {
            MessageAttributes readBack(*packet);
            check(readBack.getBodyStatus() == kBodyOk && std::strlen(readBack.getId()) > 0);
        }
        else if (packet->code != kBinary)
            check(fixedRecordSize(packet->code) == packet->size);
        return kResultOk;
    }
    tresult setClientConnection(int32, int32, bool, bool) override { return kResultOk; }
    void processPeriodic() override {}
    tresult getServerInfo(ServerInfo*, int32) override { return kResultFailed; }
    tresult attachChannel(IChannelSink**, IDataChannel*, int32, int32) override { return kResultFailed; }
    tresult detachChannel(IDataChannel*) override { return kResultFailed; }
    tresult rescan(int32) override { return kResultOk; }
    tresult addErrorReporter(INetworkErrorReporter*) override { return kResultOk; }
    tresult removeErrorReporter(INetworkErrorReporter*) override { return kResultOk; }
    void simulateErrors() override {}
    void setSettings(const Settings&) override {}
    bool waitForEvents(int32) override { return false; }
};

// On a clock of its own, which leaves the main loop's to the program that replays the corpus;
// remembers every client it accepted, so that the network can tell a peer that never was one.
class FuzzServer : public SonalyxServerComponent
{
public:
    FuzzNetwork* network = nullptr;
    int64 now = 1000000;

    bool acceptClient(ClientSubscription& client) override
    {
        network->everSubscribed.insert(client.clientId);
        return SonalyxServerComponent::acceptClient(client);
    }

protected:
    int64 getTime() override { return now; }
};

void deliver(FuzzServer& server, const Packet& packet)
{
    PacketCopy copy;
    if (copy.fromMemory(&packet))
        server.handleEvent(nullptr, copy.get());
}

void deliverBody(FuzzServer& server, int32 sender, bool compressed, const uint8_t* data, std::size_t size)
{
    BodyPacket packet;
    packet.init(compressed, data, uint32(size));
    packet.sourceId = sender;
    packet.destinationId = kServerId;
    deliver(server, packet);
}

void deliverValue(FuzzServer& server, int32 sender, const uint8_t* data, std::size_t size)
{
    std::vector<uint8_t> wire(sizeof(ParamValuePacket), 0);
    Packet header;
    header.code = kParamValue;
    header.size = sizeof(ParamValuePacket);
    header.sourceId = sender;
    header.destinationId = kServerId;
    std::memcpy(wire.data(), &header, sizeof(header));
    std::memcpy(wire.data() + sizeof(header), data,
                std::min<std::size_t>(size, wire.size() - sizeof(header)));
    PacketCopy copy;
    if (copy.fromWire(wire.data(), wire.size()))
        server.handleEvent(nullptr, copy.get());
}

void checkServer(FuzzServer& server)
{
    check(server.countClients() <= 3);
    check(server.countSpectrumServers() <= SonalyxServerComponent::kMaxSpectrumServers);
    for (int32 i = 0; i < server.countSpectrumServers(); ++i)
    {
        const SonalyxServerComponent::SpectrumServer* spectrum = server.getSpectrumServer(i);
        check(spectrum->getPort() >= 0 && spectrum->getPort() <= 0xFFFF);
        std::set<int32> listed;
        for (int32 clientId : spectrum->getSubscribers())
        {
            check(listed.insert(clientId).second);
            check(server.findClient(clientId) != nullptr);
        }
    }
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    if (size > (1u << 16))
        return 0;
    static const bool mainThread = []
    {
        GetMainLoop().setMainThread();
        return true;
    }();
    check(mainThread);
    FuzzNetwork network;
    auto server = SharedPtr<FuzzServer>::adopt(new FuzzServer);
    check(server->isBuilt());
    server->network = &network;
    server->setNetworkManager(network);
    check(server->initialize(nullptr) == kResultOk);
    {
        MessageAttributes subscribe("Subscribe");
        MessagePacket packet(subscribe, false);
        packet.sourceId = kPeerIds[0];
        packet.destinationId = kServerId;
        deliver(*server, packet);
    }

    std::size_t at = 0;
    while (at + 3 <= size)
    {
        const uint8_t kind = data[at] & 0x0f;
        const int32 sender = kPeerIds[(data[at] >> 4) & 3];
        const std::size_t length = std::min<std::size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        const uint8_t* fields = data + at + 3;
        at += 3 + length;
        if (kind < 2)
            deliverBody(*server, sender, kind == 1, fields, length);
        else if (kind == 2)
            deliverValue(*server, sender, fields, length);
        else
        {
            server->now += 10 * (length > 0 ? fields[0] : 1);
            server->onIdle();
        }
        checkServer(*server);
    }
    server->terminate();
    return 0;
}
