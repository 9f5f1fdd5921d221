// Cost per call of the formatter objects that parameters hold: creation by name (once per
// parameter while a mixer's tree is built) and printing (for every text shown beside a control).
#include "framework/core/formatters/formatter.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"
#include "platform/base/sharedptr.h"

#include <benchmark/benchmark.h>

#include <iterator>

namespace
{

using namespace Zyk;

const char* const kObjectFormatters[] = {"Media.SampleRate", "Media.Seconds",  "Media.GainDB",
                                         "Media.StereoPan",  "System.Percent", "freq/off"};

void createFormatterObject(benchmark::State& state)
{
    const char* name = kObjectFormatters[state.range(0)];
    state.SetLabel(name);
    for (auto _ : state)
    {
        auto formatter = SharedPtr<IFormatter>::adopt(FormatterRegistrar::createFormatter(name));
        benchmark::DoNotOptimize(formatter.get());
    }
}
BENCHMARK(createFormatterObject)->DenseRange(0, std::size(kObjectFormatters) - 1);

void printObject(benchmark::State& state)
{
    const char* name = kObjectFormatters[state.range(0)];
    state.SetLabel(name);
    auto formatter = SharedPtr<IFormatter>::adopt(FormatterRegistrar::createFormatter(name));
    const Variant value(0.4375);
    String text;
    for (auto _ : state)
    {
        formatter->printString(text, value);
        benchmark::DoNotOptimize(text.getChars());
    }
}
BENCHMARK(printObject)->DenseRange(0, std::size(kObjectFormatters) - 1);

} // namespace
