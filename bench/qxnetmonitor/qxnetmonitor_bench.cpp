// 100,000 packets of a console's traffic mix (six meter blocks of 64 values, three parameter
// values and a keep-alive in every ten) handed to the activity monitor as the network library
// hands them, the GUI tick turning them into rows every 100 packets: "packets/ours"; beside
// it "packets/peer", a loop that only copies the same packets into a queue. items_per_second
// is packets per second. Counter core_percent: the share of one core the monitor takes at the mix's rate
// when meters arrive at kMeterPacketsPerSecond.
#include "Plugins/qxnetmonitor/monitor/networkactivitymonitor.h"
#include "platform/qxnet/packet.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

using namespace Vantorin::QX;
using namespace Zyk;

namespace
{

constexpr int kPackets = 100000;
constexpr int kPacketsPerTick = 100;
constexpr uint32 kMeterValues = 64;
// Eight meter blocks at 25 Hz, six in ten packets of the mix.
constexpr double kMeterPacketsPerSecond = 200;
constexpr double kMixPacketsPerSecond = kMeterPacketsPerSecond * 10 / 6;

class IdleActivityManager final : public INetworkActivityManager
{
public:
    const NetworkStatistics* getStatistics() override { return &statistics; }
    void reset() override {}
    tresult addListener(INetworkActivityListener*) override { return kResultOk; }
    tresult removeListener(INetworkActivityListener*) override { return kResultOk; }

private:
    NetworkStatistics statistics;
};

std::vector<std::vector<uint8>> trafficMix()
{
    std::vector<std::vector<uint8>> packets;
    for (int i = 0; i < kPackets; ++i)
    {
        const int slot = i % 10;
        if (slot < 6)
        {
            std::vector<uint8> record(MeterPacket::recordSize(false, kMeterValues));
            auto* meter = reinterpret_cast<MeterPacket*>(record.data());
            meter->init(false, FourCC("lvls"), kMeterValues);
            for (uint32 v = 0; v < kMeterValues; ++v)
                meter->valueBlock()[v] = uint8(i + v);
            packets.push_back(std::move(record));
        }
        else if (slot < 9)
        {
            ParamValuePacket value;
            value.init();
            value.setPath(("line/ch" + std::to_string(1 + i % 32) + "/volume").c_str());
            value.value = float(i % 100) / 100.f;
            const auto* bytes = reinterpret_cast<const uint8*>(&value);
            packets.emplace_back(bytes, bytes + sizeof(value));
        }
        else
        {
            KeepAlivePacket alive;
            alive.init();
            const auto* bytes = reinterpret_cast<const uint8*>(&alive);
            packets.emplace_back(bytes, bytes + sizeof(alive));
        }
    }
    return packets;
}

const std::vector<std::vector<uint8>>& mix()
{
    static const std::vector<std::vector<uint8>> packets = trafficMix();
    return packets;
}

void monitor(benchmark::State& state)
{
    IdleActivityManager manager;
    auto monitor = makeShared<NetworkActivityMonitor>(&manager);
    monitor->setEnabled(true);
    monitor->findParameter(CString("showKeepAliveEvents"))->setValue(Variant(int32(1)), true);
    const auto& packets = mix();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        for (int i = 0; i < kPackets; ++i)
        {
            const std::vector<uint8>& record = packets[size_t(i)];
            monitor->packetReceived(kConnectionClient, reinterpret_cast<const Packet*>(record.data()),
                                    int32(record.size()), "192.168.1.20");
            if ((i + 1) % kPacketsPerTick == 0)
                monitor->update();
        }
        benchmark::DoNotOptimize(monitor->getEventList().countItems());
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    monitor->setEnabled(false);
    const double packetsDone = double(state.iterations()) * kPackets;
    state.SetItemsProcessed(int64_t(packetsDone));
    state.counters["core_percent"] = kMixPacketsPerSecond * elapsed.count() / packetsDone * 100.0;
}
BENCHMARK(monitor)->Name("packets/ours")->Unit(benchmark::kMillisecond);

void copy(benchmark::State& state)
{
    const auto& packets = mix();
    std::vector<std::vector<uint8>> queue;
    queue.reserve(kPackets);
    for (auto _ : state)
    {
        queue.clear();
        for (int i = 0; i < kPackets; ++i)
        {
            const std::vector<uint8>& record = packets[size_t(i)];
            queue.emplace_back(record.begin(), record.end());
        }
        benchmark::DoNotOptimize(queue.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPackets);
}
BENCHMARK(copy)->Name("packets/peer")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
