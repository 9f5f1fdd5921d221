// Parameter costs: a value change that reaches one observer through the main loop, finding a
// parameter by name in a list of 1,000, and tearing down 10,000 parameters whose change notices
// are still queued (a tree built and dropped without a turn of the main loop).
#include "framework/components/floatparam.h"
#include "framework/components/paramcontainer.h"
#include "framework/core/messaging/message.h"
#include "platform/zyktext/variant.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

using namespace Zyk;

namespace
{

class CountingObserver : public Object
{
public:
    int64 received = 0;
    void notify(ISubject*, IMessage&) override { ++received; }
};

// setValue with an update, its deferred "changed" delivered by the loop to one observer.
void BM_SetValueWithOneObserver(benchmark::State& state)
{
    auto parameter = SharedPtr<FloatParam>::adopt(new FloatParam(0.0, 1.0, "fader"));
    auto observer = SharedPtr<CountingObserver>::adopt(new CountingObserver);
    parameter->addObserver(observer.get());
    double value = 0;
    for (auto _ : state)
    {
        value = value > 0.5 ? 0.1 : 0.9;
        parameter->setValue(Variant(value), true);
        GetMainLoop().pump(0);
    }
    parameter->removeObserver(observer.get());
    state.counters["delivered"] = double(observer->received);
}
BENCHMARK(BM_SetValueWithOneObserver);

// The same without the loop: what the caller's thread pays for one change.
void BM_SetValueOnly(benchmark::State& state)
{
    auto parameter = SharedPtr<FloatParam>::adopt(new FloatParam(0.0, 1.0, "fader"));
    auto observer = SharedPtr<CountingObserver>::adopt(new CountingObserver);
    parameter->addObserver(observer.get());
    double value = 0;
    for (auto _ : state)
    {
        value = value > 0.5 ? 0.1 : 0.9;
        parameter->setValue(Variant(value), true);
    }
    GetMainLoop().pump(0);
    parameter->removeObserver(observer.get());
}
BENCHMARK(BM_SetValueOnly);

// Lookup of the first, the middle and the last of 1,000 parameters by name.
void BM_LookupByName(benchmark::State& state)
{
    constexpr int kCount = 1000;
    auto container = SharedPtr<ParamContainer>::adopt(new ParamContainer);
    for (int i = 0; i < kCount; ++i)
        container->addFloat(0, 1, MutableCString().appendFormat("ch%d/volume", i), i);
    const MutableCString name = MutableCString().appendFormat("ch%d/volume", int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(container->lookup(name));
}
BENCHMARK(BM_LookupByName)->Arg(0)->Arg(500)->Arg(999);

// The last of 10,000 parameters found by name, beside std::unordered_map::find on the same names.
constexpr int kManyParameters = 10000;

std::vector<std::string> parameterNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < kManyParameters; ++i)
        names.push_back("ch" + std::to_string(i) + "/volume");
    return names;
}

void ParamLookupLastOurs(benchmark::State& state)
{
    auto container = SharedPtr<ParamContainer>::adopt(new ParamContainer);
    const std::vector<std::string> names = parameterNames();
    for (int i = 0; i < kManyParameters; ++i)
        container->addFloat(0, 1, names[size_t(i)].c_str(), i);
    const MutableCString name(names.back().c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(container->lookup(name));
}
BENCHMARK(ParamLookupLastOurs)->Name("ParamLookupLastOf10000/ours");

void ParamLookupLastPeer(benchmark::State& state)
{
    const std::vector<std::string> names = parameterNames();
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < kManyParameters; ++i)
        map.emplace(names[size_t(i)], i);
    const std::string& wanted = names.back();
    for (auto _ : state)
    {
        auto found = map.find(wanted);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(ParamLookupLastPeer)->Name("ParamLookupLastOf10000/peer");

std::vector<SharedPtr<FloatParam>> manyParameters()
{
    std::vector<SharedPtr<FloatParam>> parameters;
    parameters.reserve(kManyParameters);
    for (int i = 0; i < kManyParameters; ++i)
        parameters.push_back(SharedPtr<FloatParam>::adopt(new FloatParam(0.0, 1.0, "volume")));
    return parameters;
}

// Only the destruction is timed: each parameter takes its queued change notice with it.
void TeardownPendingOurs(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<SharedPtr<FloatParam>> parameters = manyParameters();
        for (auto& parameter : parameters)
            parameter->signalChanged();
        state.ResumeTiming();
        parameters.clear();
    }
}
BENCHMARK(TeardownPendingOurs)->Name("TeardownPendingChangesOf10000/ours")->Unit(benchmark::kMicrosecond);

// The same parameters in a plain vector, destroyed with nothing queued.
void TeardownPendingPeer(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<SharedPtr<FloatParam>> parameters = manyParameters();
        state.ResumeTiming();
        parameters.clear();
    }
}
BENCHMARK(TeardownPendingPeer)->Name("TeardownPendingChangesOf10000/peer")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
