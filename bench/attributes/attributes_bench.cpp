// Attribute lookup by ID: the linear scan every read of a setting, message argument or saved
// value goes through, at list sizes from a message's few entries to a large settings section.
// Beside it the typed read that most callers use, and a list built the way loaders build one.
#include "framework/core/archives/attributes.h"
#include "platform/zyktext/variant.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

using namespace Zyk;

namespace
{

// IDs shaped like real ones: a shared prefix, so the scan cannot reject on the first byte.
std::vector<std::string> makeIDs(int64 count)
{
    std::vector<std::string> ids;
    char name[32];
    for (int64 i = 0; i < count; ++i)
    {
        std::snprintf(name, sizeof(name), "channel%lld", static_cast<long long>(i));
        ids.emplace_back(name);
    }
    return ids;
}

void fill(Attributes& list, const std::vector<std::string>& ids)
{
    int32 value = 0;
    for (const std::string& id : ids)
        list.setInt(id.c_str(), value++);
}

// range(0): entries; range(1): 0 first entry, 1 last entry, 2 absent.
void AttributeLookup(benchmark::State& state)
{
    std::vector<std::string> ids = makeIDs(state.range(0));
    Attributes list;
    fill(list, ids);
    const std::string wanted = state.range(1) == 0   ? ids.front()
                               : state.range(1) == 1 ? ids.back()
                                                     : "missing";
    const CString id(wanted.c_str());
    Variant value;
    for (auto _ : state)
        benchmark::DoNotOptimize(list.getAttribute(value, id));
}
BENCHMARK(AttributeLookup)->ArgsProduct({{4, 16, 64, 256}, {0, 1, 2}});

void AttributeReadInt(benchmark::State& state)
{
    std::vector<std::string> ids = makeIDs(state.range(0));
    Attributes list;
    fill(list, ids);
    const CString id(ids[ids.size() / 2].c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(list.getInt64(id));
}
BENCHMARK(AttributeReadInt)->Arg(16)->Arg(64);

void AttributeBuild(benchmark::State& state)
{
    std::vector<std::string> ids = makeIDs(state.range(0));
    for (auto _ : state)
    {
        Attributes list;
        fill(list, ids);
        benchmark::DoNotOptimize(list.countAttributes());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AttributeBuild)->Arg(16)->Arg(64);

// Beside their peer: the last of 10,000 IDs found, and a list of 10,000 built, against a
// std::unordered_map keyed by the same texts.
constexpr int64 kManyEntries = 10000;

void LookupLastOfManyOurs(benchmark::State& state)
{
    std::vector<std::string> ids = makeIDs(kManyEntries);
    Attributes list;
    fill(list, ids);
    const CString id(ids.back().c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(list.findAttribute(id));
}
BENCHMARK(LookupLastOfManyOurs)->Name("AttributeLookupLastOf10000/ours");

void LookupLastOfManyPeer(benchmark::State& state)
{
    std::vector<std::string> ids = makeIDs(kManyEntries);
    std::unordered_map<std::string, int32> map;
    int32 value = 0;
    for (const std::string& id : ids)
        map.emplace(id, value++);
    const std::string wanted = ids.back();
    for (auto _ : state)
    {
        auto found = map.find(wanted);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(LookupLastOfManyPeer)->Name("AttributeLookupLastOf10000/peer");

void BuildManyOurs(benchmark::State& state)
{
    std::vector<std::string> ids = makeIDs(kManyEntries);
    for (auto _ : state)
    {
        Attributes list;
        fill(list, ids);
        benchmark::DoNotOptimize(list.countAttributes());
    }
}
BENCHMARK(BuildManyOurs)->Name("AttributeBuild10000/ours")->Unit(benchmark::kMicrosecond);

// The peer does what the list does per entry: look the ID up, then add it with its value.
void BuildManyPeer(benchmark::State& state)
{
    std::vector<std::string> ids = makeIDs(kManyEntries);
    for (auto _ : state)
    {
        std::unordered_map<std::string, int32> map;
        int32 value = 0;
        for (const std::string& id : ids)
            map[id] = value++;
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(BuildManyPeer)->Name("AttributeBuild10000/peer")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
