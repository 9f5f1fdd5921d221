// Attribute lookup by ID: the linear scan every read of a setting, message argument or saved
// value goes through, at list sizes from a message's few entries to a large settings section.
// Beside it the typed read that most callers use, and a list built the way loaders build one.
#include "framework/core/archives/attributes.h"
#include "platform/zyktext/variant.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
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

} // namespace

BENCHMARK_MAIN();
