// The Korvia mixer's mailbox channel against the simulated firmware.
// "MailboxFrames/ours": 64 KiB written to the mixer's endpoint and polled through the mixer
// family on the stepped simulated bus until the firmware has it all (the host's frame codec,
// token pacing, the driver kit, the bus and the firmware's codec); items_per_second is frames
// per second. "MailboxFrames/peer": the same bytes cut into the same frames and decoded straight
// away, without the bus, the kit and the pacing.
// "ParameterChange/ours": one parameter value from a client of this process's device network to
// the mixer's server, through the attached channel, the polls and the firmware's network to the
// firmware's server. "ParameterChange/peer": the same packet from the same client to a server
// of this process (the in-process path of the demo server), with no channel. Counter median_us:
// the median time until the server has it.
#include "hwaccess/korviadevice/family/korvia.h"
#include "hwaccess/korviadevice/family/korviamanager.h"
#include "hwaccess/korviadevice/family/mailboxchannel.h"
#include "platform/firewire/firmware/firmwarenetwork.h"
#include "platform/firewire/firmware/mixerframecodec.h"
#include "platform/firewire/firmware/simulatedmixerfirmware.h"
#include "platform/firewire/simulateddriver.h"
#include "platform/qxnet/qxnet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <unistd.h>
#include <vector>

using namespace Vantorin::QX;
using Zyk::FireWire::FirmwareNetwork;
using Zyk::FireWire::SimulatedDriver;
using Zyk::FireWire::SimulatedMixerFirmware;
using Clock = std::chrono::steady_clock;

namespace
{

constexpr uint32 kBus = 0;
constexpr Zyk::uint64 kMixerGuid = 0x00130E0105001234ull; // a C32
constexpr std::size_t kStreamBytes = 64 * 1024;
constexpr int kPollLimit = 1000000;

double medianMicroseconds(std::vector<double>& samples)
{
    if (samples.empty())
        return 0;
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

// The mixer family on the stepped simulated bus with the firmware behind the C32's mailboxes.
struct Rig
{
    SimulatedDriver driver{SimulatedDriver::Delivery::stepped};
    SimulatedMixerFirmware firmware{driver, kMixerGuid};
    KorviaManager* family = nullptr;

    Rig()
    {
        driver.addBus(kBus, true);
        driver.plugDevice(kBus, kMixerGuid);
        family = new KorviaManager(driver);
        family->initialize(nullptr);
        driver.deliverPending();
    }
    ~Rig()
    {
        family->terminate();
        family->release();
    }
    Korvia& mixer() { return *static_cast<Korvia*>(family->getDevice(0)); }
};

struct ByteCounter
{
    std::size_t bytes = 0;
};

void MailboxFramesOurs(benchmark::State& state)
{
    Rig rig;
    ByteCounter counter;
    rig.firmware.setStreamSink([&counter](const Zyk::uint8*, std::size_t size) { counter.bytes += size; });
    const std::vector<Zyk::uint8> stream(kStreamBytes, 0x5A);
    for (auto _ : state)
    {
        counter.bytes = 0;
        rig.mixer().getEndPoint().write(stream.data(), int32(stream.size()));
        for (int i = 0; i < kPollLimit && counter.bytes < kStreamBytes; i++)
            rig.family->idle();
    }
    state.SetItemsProcessed(
        int64_t(state.iterations()) *
        int64_t((kStreamBytes + PacketQueue::kWriteChunk - 1) / PacketQueue::kWriteChunk));
}

void MailboxFramesPeer(benchmark::State& state)
{
    const std::vector<Zyk::uint8> stream(kStreamBytes, 0x5A);
    std::vector<Zyk::uint8> payload;
    Zyk::uint8 frame[MailboxFrame::kMaxFrameBytes];
    for (auto _ : state)
    {
        std::size_t bytes = 0;
        for (std::size_t at = 0; at < stream.size(); at += PacketQueue::kWriteChunk)
        {
            const int32 length = int32(std::min<std::size_t>(PacketQueue::kWriteChunk, stream.size() - at));
            const int32 frameBytes = MailboxFrame::encode(stream.data() + at, length, frame);
            Zyk::FireWire::MixerFrameCodec::decode(frame, std::size_t(frameBytes), payload);
            bytes += payload.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(
        int64_t(state.iterations()) *
        int64_t((kStreamBytes + PacketQueue::kWriteChunk - 1) / PacketQueue::kWriteChunk));
}

struct Counting : IEventHandler
{
    int values = 0;
    tresult handleEvent(void*, const Packet* packet) override
    {
        values += packet->code == kParamValue;
        return 0;
    }
};

// This process's device network on loopback, with one client.
struct Network
{
    INetworkManager* manager = QXGetNetworkManager();
    Counting client;
    int32 clientId = 0;

    Network()
    {
        INetworkManager::Settings settings;
        settings.discoveryAddress = "127.255.255.255";
        settings.bindAddress = "127.0.0.1";
        settings.discoveryPort = uint16(42000 + getpid() % 1000);
        manager->setSettings(settings);
        manager->start();
        manager->addClient(&clientId, &client);
    }
    ~Network()
    {
        manager->removeClient(&client);
        manager->stop();
    }
    void sendValue(int32 serverId)
    {
        ParamValuePacket value;
        value.init();
        value.setPath("line/ch1/volume");
        value.value = 0.5f;
        value.sourceId = clientId;
        value.destinationId = serverId;
        manager->send(&value, kSendReliable);
    }
};

// Sends one value per iteration and pumps until the server counted it.
template <class Pump>
void timeChanges(benchmark::State& state, Network& network, int32 serverId, Counting& server, Pump&& pump)
{
    std::vector<double> samples;
    for (auto _ : state)
    {
        const int before = server.values;
        const Clock::time_point start = Clock::now();
        network.sendValue(serverId);
        for (int i = 0; i < kPollLimit && server.values == before; i++)
            pump();
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    state.counters["median_us"] = medianMicroseconds(samples);
}

void ParameterChangeOurs(benchmark::State& state)
{
    Network network;
    Rig rig;
    FirmwareNetwork firmwareNetwork(rig.firmware);
    Counting server;
    int32 firmwareId = 0;
    firmwareNetwork.addServer(&firmwareId, &server, nullptr, kServerLocalOnly);
    ServerDescriptor descriptor;
    descriptor.title = "Korvia C32NX/1";
    descriptor.type = "AUD";
    int32 serverId = 0;
    network.manager->addServer(&serverId, rig.mixer().getEventHandler(), &descriptor, kServerLocalOnly);
    rig.mixer().setServerId(uint32(serverId));
    timeChanges(state, network, serverId, server,
                [&]
                {
                    network.manager->processPeriodic();
                    rig.family->idle();
                });
    rig.mixer().setServerId(0);
    network.manager->removeServer(rig.mixer().getEventHandler());
}

void ParameterChangePeer(benchmark::State& state)
{
    Network network;
    Counting server;
    ServerDescriptor descriptor;
    descriptor.title = "Korvia C32NX Demo/1";
    descriptor.type = "AUD";
    int32 serverId = 0;
    network.manager->addServer(&serverId, &server, &descriptor, kServerLocalOnly);
    timeChanges(state, network, serverId, server, [&] { network.manager->processPeriodic(); });
    network.manager->removeServer(&server);
}

} // namespace

BENCHMARK(MailboxFramesOurs)->Name("MailboxFrames/ours");
BENCHMARK(MailboxFramesPeer)->Name("MailboxFrames/peer");
BENCHMARK(ParameterChangeOurs)->Name("ParameterChange/ours")->UseRealTime();
BENCHMARK(ParameterChangePeer)->Name("ParameterChange/peer")->UseRealTime();

BENCHMARK_MAIN();
