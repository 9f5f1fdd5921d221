// String and class-registry costs, beside std::u16string doing the same work.
#include "framework/core/objects/kernel.h"
#include "framework/core/objects/metaclass.h"
#include "platform/zyktext/string.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace Zyk;

namespace
{

const char16_t* const kPath = u"line/ch1/eq/band4/frequency";

void StringAppend(benchmark::State& state)
{
    for (auto _ : state)
    {
        String s;
        for (int i = 0; i < 64; ++i)
            s.append(u"ch", 2);
        benchmark::DoNotOptimize(s.getChars());
    }
}
BENCHMARK(StringAppend);

void U16StringAppend(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::u16string s;
        for (int i = 0; i < 64; ++i)
            s.append(u"ch", 2);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(U16StringAppend);

void StringCompare(benchmark::State& state)
{
    String a(kPath), b(kPath);
    bool ignoreCase = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b, !ignoreCase));
}
BENCHMARK(StringCompare)->Arg(0)->Arg(1);

void U16StringCompare(benchmark::State& state)
{
    std::u16string a(kPath), b(kPath);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b));
}
BENCHMARK(U16StringCompare);

void StringFind(benchmark::State& state)
{
    String hay(kPath), needle("frequency");
    for (auto _ : state)
        benchmark::DoNotOptimize(hay.index(needle));
}
BENCHMARK(StringFind);

void U16StringFind(benchmark::State& state)
{
    std::u16string hay(kPath), needle(u"frequency");
    for (auto _ : state)
        benchmark::DoNotOptimize(hay.find(needle));
}
BENCHMARK(U16StringFind);

void StringCopyAndChange(benchmark::State& state)
{
    String source(kPath);
    for (auto _ : state)
    {
        String copy = source; // shares, then copies on the change
        copy.append(u"!", 1);
        benchmark::DoNotOptimize(copy.getChars());
    }
}
BENCHMARK(StringCopyAndChange);

void ClassLookupByName(benchmark::State& state)
{
    MetaClassRegistry& registry = Kernel::instance().getClassRegistry();
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.findClass("StringList"));
}
BENCHMARK(ClassLookupByName);

void ClassLookupMissing(benchmark::State& state)
{
    MetaClassRegistry& registry = Kernel::instance().getClassRegistry();
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.findClass("NoSuchClassName"));
}
BENCHMARK(ClassLookupMissing);

} // namespace

BENCHMARK_MAIN();
