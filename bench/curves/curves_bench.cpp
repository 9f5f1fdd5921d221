// Cost per call of the value curves (run for every parameter value sent to or received from a
// mixer, and for every meter and fader update) and of the formatters (run for every text shown
// beside a control).
#include "framework/components/dsp/dspinterpolators.h"
#include "framework/core/portable/formatter.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

// One row per curve. The three numbers go to setRange unchanged, and the name also becomes the
// label in the results.
struct CurveSetup
{
    const char* name;
    float min, max, mid;
};

const CurveSetup kCurves[] = {
    {"linear", 0, 10, 1},     {"log", 20, 20000, 1},           {"zoom", 0, 1, 2},
    {"skew", 0.05f, 2, 0.7f}, {"exp", 0.00002f, 0.5f, 0.005f}, {"fader", -84, 10, 1},
    {"fadercurve", 0, 1, 1},  {"gaterange", -84, 0, 1},        {"ratio", 1, 20, 0},
    {"bilinear", 10, 20, 12},
};

// The name must be one that createInterpolator knows, because the range is set on the result
// straight away. The caller owns the curve.
std::unique_ptr<Core::Interpolator> makeCurve(const CurveSetup& setup)
{
    auto curve = Core::Interpolator::createInterpolator(setup.name);
    curve->setRange(setup.min, setup.max, setup.mid);
    return curve;
}

// Positions spread over the range so that table curves search different segments.
constexpr int kPositionCount = 64;

void toValue(benchmark::State& state)
{
    const CurveSetup& setup = kCurves[state.range(0)];
    state.SetLabel(setup.name);
    auto curve = makeCurve(setup);
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve->toValue(float(i) / kPositionCount));
        // Wraps at 65, not 64, so both ends are visited: i = 0 gives 0, i = 16 gives 0.25 and i =
        // 64 gives exactly 1.
        i = (i + 1) % (kPositionCount + 1);
    }
}
// DenseRange includes its upper end, hence the - 1: ten rows give the arguments 0 to 9. A new row
// is picked up without a change here.
BENCHMARK(toValue)->DenseRange(0, std::size(kCurves) - 1);

void toNormalized(benchmark::State& state)
{
    const CurveSetup& setup = kCurves[state.range(0)];
    state.SetLabel(setup.name);
    auto curve = makeCurve(setup);
    // The inputs are computed with the curve's own toValue before timing starts, so they suit each
    // curve's range and only the way back is measured.
    float values[kPositionCount + 1];
    for (int i = 0; i <= kPositionCount; i++)
        values[i] = curve->toValue(float(i) / kPositionCount);
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve->toNormalized(values[i]));
        i = (i + 1) % (kPositionCount + 1);
    }
}
BENCHMARK(toNormalized)->DenseRange(0, std::size(kCurves) - 1);

struct FormatterSetup
{
    const char* name;
    float value;
};

const FormatterSetup kFormatters[] = {
    {"float", 1.5f}, {"int", 42.f},  {"percent.1", 0.1234f}, {"freq", 1234.5f},     {"time", 0.05f},
    {"gain", -12.f}, {"ratio", 4.f}, {"pan", 0.25f},         {"freq/off", 1234.5f},
};

void print(benchmark::State& state)
{
    const FormatterSetup& setup = kFormatters[state.range(0)];
    state.SetLabel(setup.name);
    const Core::Formatter* formatter = Core::Formatter::findFormatter(setup.name);
    // All formatters get the same range, whatever their value. The array and the buffer must
    // outlive the loop, as print works on them through data.
    const float range[] = {20.f, 20000.f};
    char buffer[64];
    Core::Formatter::Data data;
    data.text = buffer;
    data.textSize = sizeof buffer;
    data.range = range;
    for (auto _ : state)
    {
        // Set again in each pass, so every print starts from the row's value.
        data.value = setup.value;
        formatter->print(data);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(print)->DenseRange(0, std::size(kFormatters) - 1);

void scan(benchmark::State& state)
{
    const Core::Formatter* formatter = Core::Formatter::findFormatter("freq");
    // A writable array, not a pointer to a literal, because data.text is the same field that print
    // uses for its output.
    char text[] = "1.2 kHz";
    Core::Formatter::Data data;
    data.text = text;
    for (auto _ : state)
    {
        formatter->scan(data);
        benchmark::DoNotOptimize(data.value);
    }
}
BENCHMARK(scan);

// The lookup by name is timed alone here; print and scan do it once, ahead of their loops.
void findFormatter(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Core::Formatter::findFormatter("pan"));
}
BENCHMARK(findFormatter);

} // namespace

BENCHMARK_MAIN();
