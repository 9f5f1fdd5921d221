// A mirrored tree between two processes on loopback; the server process is the component-tree
// tests' server program, built from a model of 5,000 parameters.
//   Synchronize5000/ours  a client subscribes and receives, decodes and applies the whole tree
//                         in one "Synchronize" (counters: sync_bytes, the compressed body on the
//                         wire; json_bytes, its JSON text; parameters, the tree's size)
//   Synchronize5000/peer  the same number of body bytes through the bare device network: a ZM
//                         of that size to the server process's raw echo server and back
//   Synchronize5000Decode/ours  the client side alone: the ZM body that the server sent,
//                         handed to the client again, inflated, decoded and applied to its tree
//   Synchronize5000Decode/peer  zlib's inflate of the same body and a RapidJSON DOM parse of the
//                         text
//   SyncBodyLevel/<level> the body's JSON text deflated at that zlib level and inflated again
//                         (counters: body_bytes; loopback_ms, the two as measured; link100_ms,
//                         those plus the body's time on a 100 Mbit link at 12.5 MB/s)
//   ChangeRate/ours       64 parameter changes from one client through the server's tree to a
//                         second client, each batch until the second client's mirrors hold all
//                         64 new values (items_per_second: changes that reached it)
//   ChangeRate/peer       64 parameter values to the raw echo server and back: the device
//                         network's own round trip between the same processes
#include "componenttree/client/clientroot.h"
#include "componenttree/tests/remotetreefixture.h"
#include "componenttree/wire/messageattributes.h"
#include "platform/qxnet/messagecodec.h"
#include "platform/qxnet/tests/peerprocess.h"
#include "platform/qxnet/tests/testsupport.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;
using Clock = std::chrono::steady_clock;

namespace
{

constexpr int kChangesInFlight = 64;
const uint16 kPort = uint16(42000 + getpid() % 1000);

// Counts what the session delivers: replies to "Subscribe", "Synchronize" messages and
// parameter values, and keeps the last "Synchronize" body as it came and its JSON text.
class BenchClient : public ClientRootComponent
{
public:
    int replies = 0;
    int values = 0;
    int syncs = 0;
    uint32 syncBytes = 0;
    uint32 jsonBytes = 0;
    std::vector<uint8> syncBody;
    std::string syncJson;
    int32 syncSource = 0;
    int32 syncDestination = 0;

    tresult handleEvent(void* context, const Packet* packet) override
    {
        values += packet->code == kParamValue;
        if (packet->code == kZipMessage)
        {
            const auto* body = static_cast<const BodyPacket*>(packet);
            syncBytes = body->bodyLength;
            const auto* bytes = static_cast<const uint8*>(body->body);
            syncBody.assign(bytes, bytes + body->bodyLength);
            syncSource = packet->sourceId;
            syncDestination = packet->destinationId;
            ByteBuffer text;
            if (jsonBytes == 0 && MessageCodec::forCurrentThread().inflate(bytes, body->bodyLength, text))
            {
                syncJson.assign(reinterpret_cast<const char*>(text.data()), text.size());
                jsonBytes = uint32(text.size());
            }
        }
        return ClientRootComponent::handleEvent(context, packet);
    }

protected:
    void onSynchronize(MessageAttributes& message) override
    {
        ++syncs;
        ClientRootComponent::onSynchronize(message);
    }
    void onSubscriptionReply(MessageAttributes&) override { ++replies; }
};

// A bare client of the raw echo server.
struct RawClient : IEventHandler
{
    int values = 0;
    int messages = 0;
    tresult handleEvent(void*, const Packet* packet) override
    {
        values += packet->code == kParamValue;
        messages += packet->code == kZipMessage;
        return 0;
    }
};

// Processing on this side until done holds; false after five seconds.
template <class Done>
bool pumpUntil(Done done)
{
    INetworkManager* manager = QXGetNetworkManager();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    for (;;)
    {
        manager->processPeriodic();
        GetMainLoop().pump(0);
        if (done())
            return true;
        if (Clock::now() > deadline)
            return false;
        manager->waitForEvents(1);
    }
}

// The server process, found by discovery, and this process's clients of it.
struct Session
{
    QxTest::Recorder discovery;
    std::unique_ptr<QxTest::PeerProcess> server;
    std::vector<SharedPtr<BenchClient>> clients;
    RawClient raw;
    int32 rawId = 0;
    int32 treeId = 0;
    int32 echoId = 0;
    INetworkManager* manager = QXGetNetworkManager();

    bool open(int treeClients)
    {
        GetMainLoop().setMainThread();
        manager->setSettings(QxTest::loopbackSettings(kPort));
        if (manager->start() != 0)
            return false;
        manager->addListener(&discovery);
        server = std::make_unique<QxTest::PeerProcess>(kPort, REMOTETREE_MODEL);
        if (server->readyServerId() <= 0 ||
            !pumpUntil([&] { return discovery.find("Tree Server/1") && discovery.find("Echo/1"); }))
            return false;
        treeId = discovery.find("Tree Server/1")->id;
        echoId = discovery.find("Echo/1")->id;
        manager->addClient(&rawId, &raw);
        manager->setClientConnection(rawId, echoId, true, false);
        for (int i = 0; i < treeClients; ++i)
        {
            auto client = SharedPtr<BenchClient>::adopt(new BenchClient);
            if (!buildRemoteTree(*client, REMOTETREE_MODEL, RemoteComponent::kClass, false) ||
                !subscribe(*client))
                return false;
            clients.push_back(client);
        }
        return true;
    }
    bool subscribe(BenchClient& client)
    {
        const int replies = client.replies;
        client.subscribe(treeId);
        return pumpUntil([&] { return client.replies > replies; });
    }
    void sendRaw(Packet& packet)
    {
        packet.sourceId = rawId;
        packet.destinationId = echoId;
        manager->send(&packet, kSendReliable);
    }
    ~Session()
    {
        for (auto& client : clients)
            client->unsubscribe(true);
        clients.clear();
        manager->removeClient(&raw);
        manager->removeListener(&discovery);
        server.reset();
        manager->processPeriodic();
        manager->stop();
    }
};

int countParameters(ConsoloComponent& root)
{
    int count = 0;
    forEachParameter(root, [&](const std::string&, IParameter& parameter)
                     { count += parameter.getState(IParameter::kRemote); });
    return count;
}

// Mirrored float parameters that a client may change: remote, enabled, writable.
std::vector<IParameter*> changeableFloats(ConsoloComponent& root, int count)
{
    std::vector<IParameter*> found;
    forEachParameter(root,
                     [&](const std::string&, IParameter& parameter)
                     {
                         if (int(found.size()) < count && parameter.getType() == IParameter::kFloat &&
                             parameter.getState(IParameter::kRemote) && parameter.isEnabled() &&
                             !parameter.getState(IParameter::kReadOnly))
                             found.push_back(&parameter);
                     });
    return found;
}

// Opens the session, or marks the benchmark skipped.
bool open(Session& session, benchmark::State& state, int treeClients)
{
    if (session.open(treeClients))
        return true;
    state.SkipWithError("no server");
    return false;
}

// Each iteration: exchange() starts a batch and answers how many items to wait for; arrived()
// counts the items that came back. Items per second is the rate at which they arrive.
// Google Benchmark needs every repetition to run its full count of iterations (it aborts the
// program when their counts differ), so a batch that does not come back is not a skip: it is
// counted under "lost", and once one is lost the remaining iterations no longer wait, so a dead
// peer costs five seconds, not five per iteration. items_per_second then holds what did arrive.
template <class Exchange, class Arrived>
void runBatches(benchmark::State& state, Exchange exchange, Arrived arrived)
{
    int64_t items = 0;
    int64_t lost = 0;
    for (auto _ : state)
    {
        const int before = arrived();
        const int batch = exchange();
        if (lost == 0 && pumpUntil([&] { return arrived() >= before + batch; }))
            items += batch;
        else
        {
            ++lost;
            items += std::max(0, arrived() - before);
        }
    }
    state.SetItemsProcessed(items);
    state.counters["lost"] = double(lost);
}

void Synchronize5000Ours(benchmark::State& state)
{
    Session session;
    if (!open(session, state, 1))
        return;
    BenchClient& client = *session.clients[0];
    runBatches(
        state,
        [&]
        {
            client.subscribe(session.treeId);
            return 1;
        },
        [&] { return client.replies; });
    state.counters["sync_bytes"] = client.syncBytes;
    state.counters["json_bytes"] = client.jsonBytes;
    state.counters["parameters"] = countParameters(client);
}
BENCHMARK(Synchronize5000Ours)->Name("Synchronize5000/ours")->Unit(benchmark::kMillisecond);

void Synchronize5000Peer(benchmark::State& state)
{
    Session session;
    if (!open(session, state, 1))
        return;
    std::vector<uint8> body(session.clients[0]->syncBytes, 's');
    runBatches(
        state,
        [&]
        {
            BodyPacket message;
            message.init(true, body.data(), uint32(body.size()));
            session.sendRaw(message);
            return 1;
        },
        [&] { return session.raw.messages; });
    state.counters["sync_bytes"] = double(body.size());
}
BENCHMARK(Synchronize5000Peer)->Name("Synchronize5000/peer")->Unit(benchmark::kMillisecond);

void Synchronize5000DecodeOurs(benchmark::State& state)
{
    Session session;
    if (!open(session, state, 1))
        return;
    BenchClient& client = *session.clients[0];
    if (client.syncBody.empty())
    {
        state.SkipWithError("no tree arrived");
        return;
    }
    const int before = client.syncs;
    for (auto _ : state)
    {
        BodyPacket packet;
        packet.init(true, client.syncBody.data(), uint32(client.syncBody.size()));
        packet.sourceId = client.syncSource;
        packet.destinationId = client.syncDestination;
        client.handleEvent(nullptr, &packet);
    }
    // A skip after the loop would leave this repetition's count unlike the others'; the share
    // of bodies that reached the tree shows instead whether each was applied.
    state.counters["applied"] =
        double(client.syncs - before) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["sync_bytes"] = double(client.syncBody.size());
    state.counters["json_bytes"] = client.jsonBytes;
}
BENCHMARK(Synchronize5000DecodeOurs)->Name("Synchronize5000Decode/ours")->Unit(benchmark::kMillisecond);

void Synchronize5000DecodePeer(benchmark::State& state)
{
    Session session;
    if (!open(session, state, 1))
        return;
    const BenchClient& client = *session.clients[0];
    std::vector<char> text(client.jsonBytes + 1);
    for (auto _ : state)
    {
        uLongf length = uLongf(text.size());
        if (uncompress(reinterpret_cast<Bytef*>(text.data()), &length, client.syncBody.data(),
                       uLong(client.syncBody.size())) != Z_OK)
        {
            state.SkipWithError("zlib failed");
            return;
        }
        rapidjson::Document document;
        if (document.Parse(text.data(), length).HasParseError() || !document.IsObject())
        {
            state.SkipWithError("RapidJSON failed");
            return;
        }
        benchmark::DoNotOptimize(document.MemberCount());
    }
    state.counters["sync_bytes"] = double(client.syncBody.size());
}
BENCHMARK(Synchronize5000DecodePeer)->Name("Synchronize5000Decode/peer")->Unit(benchmark::kMillisecond);

// The price of each zlib level for the tree's body: deflating and inflating it, the same
// streams reset for every body as the codec does, and the body's bytes.
void SyncBodyLevel(benchmark::State& state)
{
    Session session;
    if (!open(session, state, 1))
        return;
    const std::string& json = session.clients[0]->syncJson;
    z_stream deflater{};
    if (json.empty() || deflateInit(&deflater, int(state.range(0))) != Z_OK)
    {
        state.SkipWithError("no text or no deflater");
        return;
    }
    std::vector<Bytef> body(deflateBound(&deflater, uLong(json.size())));
    ByteBuffer inflated;
    uLong bodyBytes = 0;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        deflateReset(&deflater);
        deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(json.data()));
        deflater.avail_in = uInt(json.size());
        deflater.next_out = body.data();
        deflater.avail_out = uInt(body.size());
        if (deflate(&deflater, Z_FINISH) != Z_STREAM_END ||
            !MessageCodec::forCurrentThread().inflate(body.data(), deflater.total_out, inflated))
        {
            state.SkipWithError("zlib failed");
            break;
        }
        bodyBytes = deflater.total_out;
    }
    const double eachMs =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count() / double(state.iterations());
    deflateEnd(&deflater);
    constexpr double kLinkBytesPerMs = 12.5e6 / 1000.0; // 100 Mbit/s
    state.counters["body_bytes"] = double(bodyBytes);
    state.counters["loopback_ms"] = eachMs;
    state.counters["link100_ms"] = eachMs + double(bodyBytes) / kLinkBytesPerMs;
}
BENCHMARK(SyncBodyLevel)->DenseRange(1, 9)->Unit(benchmark::kMillisecond);

void ChangeRateOurs(benchmark::State& state)
{
    Session session;
    if (!open(session, state, 2))
        return;
    const std::vector<IParameter*> changed = changeableFloats(*session.clients[0], kChangesInFlight);
    const std::vector<IParameter*> mirrors = changeableFloats(*session.clients[1], kChangesInFlight);
    if (changed.size() != mirrors.size() || changed.empty())
    {
        state.SkipWithError("the two trees differ");
        return;
    }
    // A change has reached the second client when its mirror holds the new value; counting
    // value packets instead would miss a change that came in one packet with an earlier one,
    // and count echoes of others.
    float value = 0.25f;
    auto reachedNow = [&]
    {
        return int(std::count_if(mirrors.begin(), mirrors.end(),
                                 [&](IParameter* mirror)
                                 { return std::abs(mirror->getNormalized() - value) < 0.01f; }));
    };
    int reachedBefore = 0; // changes of the batches before this one
    runBatches(
        state,
        [&]
        {
            reachedBefore += reachedNow();
            // Every value differs from the last one, so each change is sent and broadcast.
            value = value == 0.25f ? 0.75f : 0.25f;
            for (IParameter* parameter : changed)
                parameter->setNormalized(value, true);
            return int(changed.size());
        },
        [&] { return reachedBefore + reachedNow(); });
}
BENCHMARK(ChangeRateOurs)->Name("ChangeRate/ours")->Unit(benchmark::kMicrosecond);

void ChangeRatePeer(benchmark::State& state)
{
    Session session;
    if (!open(session, state, 0))
        return;
    runBatches(
        state,
        [&]
        {
            ParamValuePacket value;
            value.init();
            value.setPath("line/ch1/volume");
            value.value = 0.5f;
            for (int i = 0; i < kChangesInFlight; ++i)
                session.sendRaw(value);
            return kChangesInFlight;
        },
        [&] { return session.raw.values; });
}
BENCHMARK(ChangeRatePeer)->Name("ChangeRate/peer")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
