// A server's tree fed what its peers send: message bodies ('JM' JSON, 'ZM' zlib) such as
// "Subscribe", "Unsubscribe", a client's "Synchronize" with values for every level,
// "UpdateMenu", "InvokeMenu" and "InvokeCommand", and the parameter records 'PV', 'PS', 'PC',
// 'PR', 'PL' and 'PE' in the wire form the network library hands on, from a subscribed client,
// from a peer that has not subscribed and from the id 0; keep-alives and time passing between
// them. The tree has two strips with a parameter of every type, a desk with commands and a
// parameter menu, and aliases of strip 1's volume and colour.
//
// After every record: each number holds a finite value within its range; the read-only meter and
// the private toggle keep their values; the desk ran only what it offers; at most the three
// peers are subscribed; everything the server sent went from its id to a peer that had
// subscribed, as a record of a known size or a message body that reads back, and all of it
// stays within a bound of the input's size. At the end the server's tree still makes a valid
// "Synchronize".
//
// Input: records one after another, each a kind byte, a little-endian 16-bit length and that
// many bytes. The kind's bits 4 and 5 choose the sender (0 the subscribed client, 1 and 2 peers
// that may subscribe, 3 the id 0); its low nibble the record: 0 a 'JM' body, 1 a 'ZM' body, 2
// to 7 the fields after the 16-byte header of a 'PV', 'PS', 'PC', 'PR', 'PL' or 'PE' record,
// cut or padded with zeros to its size, 8 a keep-alive, 9 to 15 an idle tick after the first
// byte's count of 100 ms. The same entry replays the corpus in componenttree_tests.
#include "componenttree/server/serverroot.h"
#include "componenttree/wire/messageattributes.h"
#include "componenttree/wire/messagepacket.h"
#include "fuzz/remotetree/servertreemodel.h"
#include "platform/qxnet/packetcopy.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzServerTree
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Zyk;
using namespace Vantorin::QX;

constexpr int32 kServerId = 0x5e3;
constexpr int32 kPeerIds[] = {0x7a1, 0x7a2, 0x7a3, 0};
// What one record may make the server send: a "Synchronize" of the whole tree and its reply,
// or a broadcast to three clients of a few parameters.
constexpr std::size_t kSentBytesPerRecord = 1 << 16;

const char* const kNumberPaths[] = {"strip1/volume", "strip1/pan",    "strip1/mute", "strip1/gain",
                                    "strip1/mode",   "strip2/volume", "strip2/pan",  "strip2/mute",
                                    "strip2/gain",   "strip2/mode",   "alias/link"};

constexpr uint32 kRecordCodes[] = {kParamValue, kParamString,  kParamColor,
                                   kParamRange, kParamStrList, kParamEdit};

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
    std::size_t sentBytes = 0;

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
        check(packet != nullptr);
        check(packet->sourceId == kServerId);
        check(everSubscribed.count(packet->destinationId) == 1);
        if (packet->code == kJsonMessage || packet->code == kZipMessage)
        {
            const auto& body = *static_cast<const BodyPacket*>(packet);
            check(body.body != nullptr || body.bodyLength == 0);
            sentBytes += body.bodyLength;
            MessageAttributes readBack(*packet);
            check(readBack.getBodyStatus() == kBodyOk);
            check(std::strlen(readBack.getId()) > 0);
        }
        else
        {
            const uint32 size = fixedRecordSize(packet->code);
            check(size >= sizeof(Packet) && packet->size == size);
            sentBytes += size;
        }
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

// A server root on its own clock, whose clients are remembered as they subscribe.
class FuzzServer : public ServerRootComponent
{
public:
    FuzzNetwork* network = nullptr;
    int64 now = 1000000;

    bool acceptClient(ClientSubscription& client) override
    {
        network->everSubscribed.insert(client.clientId);
        return true;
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

// The record's wire form: its header, then the input over its fields.
void deliverRecord(FuzzServer& server, int32 sender, uint32 code, const uint8_t* data, std::size_t size)
{
    const uint32 recordSize = fixedRecordSize(code);
    std::vector<uint8_t> wire(recordSize, 0);
    Packet header;
    header.code = code;
    header.size = recordSize;
    header.sourceId = sender;
    header.destinationId = kServerId;
    std::memcpy(wire.data(), &header, sizeof(header));
    std::memcpy(wire.data() + sizeof(header), data, std::min<std::size_t>(size, recordSize - sizeof(header)));
    PacketCopy copy;
    if (copy.fromWire(wire.data(), wire.size()))
        server.handleEvent(nullptr, copy.get());
}

void subscribe(FuzzServer& server, int32 sender)
{
    MessageAttributes message("Subscribe");
    message.setCString("clientName", "fuzz", kEncodingASCII);
    MessagePacket packet(message, false);
    check(packet.isValid());
    packet.sourceId = sender;
    packet.destinationId = kServerId;
    deliver(server, packet);
}

double valueOf(IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.asDouble();
}

void checkTree(FuzzServer& server, double meterValue, double selectValue)
{
    for (const char* path : kNumberPaths)
    {
        IParameter* parameter = server.findParameterByPath(String(path));
        check(parameter != nullptr);
        Variant minimum, maximum;
        parameter->getMin(minimum);
        parameter->getMax(maximum);
        const double value = valueOf(*parameter);
        check(std::isfinite(value));
        const float normalized = parameter->getNormalized();
        check(normalized >= 0.f && normalized <= 1.f);
        // A list without entries has no value to be within; a range whose minimum lies above its
        // maximum holds its minimum.
        if (parameter->getType() == IParameter::kList && maximum.asDouble() < minimum.asDouble())
            continue;
        if (maximum.asDouble() < minimum.asDouble())
            check(value == minimum.asDouble());
        else
            check(value >= minimum.asDouble() && value <= maximum.asDouble());
    }
    for (const char* strip : {"strip1", "strip2"})
    {
        check(valueOf(*server.findParameterByPath(String(strip).append("/meter"))) == meterValue);
        check(valueOf(*server.findParameterByPath(String(strip).append("/select"))) == selectValue);
    }
    auto* desk = static_cast<Vantorin::QX::Fuzz::FuzzDesk*>(server.lookupChild(String("desk")));
    check(desk != nullptr);
    for (const std::string& ran : desk->ran)
        check(Vantorin::QX::Fuzz::FuzzDesk::offers(ran));
    check(server.countClients() <= 3);
    for (int32 i = 0; i < server.countClients(); ++i)
        check(server.getClientAt(i)->clientId != 0);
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
    FuzzNetwork network;
    auto server = SharedPtr<FuzzServer>::adopt(new FuzzServer);
    server->network = &network;
    server->setNetworkManager(network);
    check(Vantorin::QX::Fuzz::buildServerTree(*server));
    check(server->initialize(nullptr) == kResultOk);
    ServerDescriptor descriptor;
    descriptor.title = "Fuzz Server/1";
    descriptor.type = "AUD";
    descriptor.identifier = "fuzz";
    check(server->addToNetwork(descriptor, kServerLocalOnly) == kResultOk);
    const double meterValue = valueOf(*server->findParameterByPath(String("strip1/meter")));
    const double selectValue = valueOf(*server->findParameterByPath(String("strip1/select")));
    subscribe(*server, kPeerIds[0]);
    check(server->countClients() == 1);

    std::size_t at = 0, records = 0;
    while (at + 3 <= size)
    {
        const uint8_t kind = data[at] & 0x0f;
        const int32 sender = kPeerIds[(data[at] >> 4) & 3];
        const std::size_t length = std::min<std::size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        const uint8_t* fields = data + at + 3;
        at += 3 + length;
        ++records;
        if (kind < 2)
            deliverBody(*server, sender, kind == 1, fields, length);
        else if (kind < 8)
            deliverRecord(*server, sender, kRecordCodes[kind - 2], fields, length);
        else if (kind == 8)
        {
            Packet keepAlive;
            keepAlive.code = kKeepAlive;
            keepAlive.size = fixedRecordSize(kKeepAlive);
            keepAlive.sourceId = sender;
            keepAlive.destinationId = kServerId;
            deliver(*server, keepAlive);
        }
        else
        {
            server->now += 100 * (length > 0 ? fields[0] : 1);
            server->onIdle();
        }
        checkTree(*server, meterValue, selectValue);
        check(network.sentBytes <= (records + 1) * kSentBytesPerRecord);
    }

    MessageAttributes message("Synchronize");
    server->buildSynchronize(message, *server);
    MessagePacket packet(message, true);
    check(packet.isValid());
    server->removeFromNetwork();
    server->terminate();
    return 0;
}
