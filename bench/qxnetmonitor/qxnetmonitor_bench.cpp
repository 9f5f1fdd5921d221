// 100,000 packets of a console's traffic mix (six meter blocks of 64 values, three parameter
// values and a keep-alive in every ten) handed to the activity monitor as the network library
// hands them, the GUI tick turning them into rows every 100 packets: "packets/ours"; beside
// it "packets/peer", a loop that only copies the same packets into a queue. items_per_second
// is packets per second. Counter core_percent: the share of one core the monitor takes at the mix's rate
// when meters arrive at kMeterPacketsPerSecond.
//
// "senders<N>/ours": the host filter's cost of one packet once N distinct senders were seen
// (their hosts taken in turn), beside "senders<N>/peer", a lookup of the same host in a hash
// set of the N names; the time per packet stays flat from 16 to 100,000 senders, as the list
// stops at its cap and the rest are counted by hash.
#include "Plugins/qxnetmonitor/monitor/hostfilterlist.h"
#include "Plugins/qxnetmonitor/monitor/networkactivitymonitor.h"
#include "platform/qxnet/packet.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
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

constexpr int kSenderLookups = 100000;

std::vector<std::string> senders(int count)
{
    std::vector<std::string> hosts;
    for (int i = 0; i < count; ++i)
        hosts.push_back("10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." +
                        std::to_string(i % 256));
    return hosts;
}

void hostFilter(benchmark::State& state, int count)
{
    const std::vector<std::string> hosts = senders(count);
    auto filter = makeShared<HostFilterListModel>();
    for (const std::string& host : hosts)
        filter->admits(host.c_str());
    size_t next = 0;
    for (auto _ : state)
        for (int i = 0; i < kSenderLookups; ++i)
        {
            benchmark::DoNotOptimize(filter->admits(hosts[next].c_str()));
            next = next + 1 == hosts.size() ? 0 : next + 1;
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSenderLookups);
}

void hashSet(benchmark::State& state, int count)
{
    const std::vector<std::string> hosts = senders(count);
    std::unordered_set<std::string_view> known(hosts.begin(), hosts.end());
    size_t next = 0;
    for (auto _ : state)
        for (int i = 0; i < kSenderLookups; ++i)
        {
            benchmark::DoNotOptimize(known.count(std::string_view(hosts[next].c_str())));
            next = next + 1 == hosts.size() ? 0 : next + 1;
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSenderLookups);
}

BENCHMARK_CAPTURE(hostFilter, 16, 16)->Name("senders16/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(hashSet, 16, 16)->Name("senders16/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(hostFilter, 1024, 1024)->Name("senders1024/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(hashSet, 1024, 1024)->Name("senders1024/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(hostFilter, 100000, 100000)->Name("senders100000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(hashSet, 100000, 100000)->Name("senders100000/peer")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
