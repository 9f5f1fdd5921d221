// "FanOut100/ours": one bus notification fanned out by the driver-kit glue to 100 listeners (a
// snapshot of counted entries, each call marked in flight so that a removal can wait for it),
// beside "FanOut100/peer", the same 100 calls through a vector of std::function.
// "QuadletRoundTrip/ours": one quadlet written and read back through the kit on the stepped
// simulated driver (byte swapping, the driver's lock and device lookup, the memory map), beside
// "QuadletRoundTrip/peer", a store and load of the swapped quadlet in a std::map.
#include "hwaccess/korviadevice/kit/thesystem.h"
#include "platform/firewire/simulateddriver.h"

#include <benchmark/benchmark.h>

#include <endian.h>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace Vantorin::QX;
using Zyk::FireWire::SimulatedDriver;

namespace
{

constexpr int kListeners = 100;
constexpr uint32 kBus = 1;
constexpr Zyk::uint64 kGuid = 0x0001000005000000ull;
constexpr uint32 kOffset = 0xF00408;

class Counting : public bus_listener
{
public:
    explicit Counting(long& count) : count(count) {}
    void name_changed() override { count++; }

private:
    long& count;
};

struct Rig
{
    SimulatedDriver driver{SimulatedDriver::Delivery::stepped};
    tcat::dice::reference<TheSystem> kit;
    tcat::dice::reference<event_bus> bus;

    Rig()
    {
        driver.addBus(kBus, true);
        driver.plugDevice(kBus, kGuid);
        kit = Zyk::makeShared<TheSystem>(driver);
        kit->open();
        bus = kit->buses().front();
    }
    ~Rig()
    {
        bus = nullptr;
        kit->close();
    }
};

void FanOutOurs(benchmark::State& state)
{
    Rig rig;
    long count = 0;
    std::vector<std::unique_ptr<Counting>> listeners;
    for (int i = 0; i < kListeners; i++)
    {
        listeners.push_back(std::make_unique<Counting>(count));
        rig.bus->add_listener(listeners.back().get());
    }
    for (auto _ : state)
        rig.bus->notify(tcat::dice::bus_notification::name, 0, 0);
    benchmark::DoNotOptimize(count);
    for (auto& each : listeners)
        rig.bus->remove_listener(each.get());
    state.SetItemsProcessed(state.iterations() * kListeners);
}

void FanOutPeer(benchmark::State& state)
{
    long count = 0;
    std::vector<std::function<void()>> calls(kListeners, [&count] { count++; });
    for (auto _ : state)
        for (auto& call : calls)
            call();
    benchmark::DoNotOptimize(count);
    state.SetItemsProcessed(state.iterations() * kListeners);
}

void QuadletRoundTripOurs(benchmark::State& state)
{
    Rig rig;
    auto device = rig.bus->find(kGuid);
    uint32 value = 0x01020304;
    for (auto _ : state)
    {
        device->ohci_write(kOffset, &value, 1);
        device->ohci_read(kOffset, &value, 1);
        benchmark::DoNotOptimize(value);
    }
}

void QuadletRoundTripPeer(benchmark::State& state)
{
    std::map<uint32, uint32> memory;
    uint32 value = 0x01020304;
    for (auto _ : state)
    {
        memory[kOffset / 4] = htobe32(value);
        value = be32toh(memory.find(kOffset / 4)->second);
        benchmark::DoNotOptimize(value);
    }
}

} // namespace

BENCHMARK(FanOutOurs)->Name("FanOut100/ours");
BENCHMARK(FanOutPeer)->Name("FanOut100/peer");
BENCHMARK(QuadletRoundTripOurs)->Name("QuadletRoundTrip/ours");
BENCHMARK(QuadletRoundTripPeer)->Name("QuadletRoundTrip/peer");

BENCHMARK_MAIN();
