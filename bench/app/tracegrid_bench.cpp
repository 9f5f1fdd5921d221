// The transfer function's reduction of one data set (48 kHz, 16384 points: 8193 bins) to the
// 820-point logarithmic grid, beside a plain loop that averages the same bins into the same
// points from bin ranges worked out beforehand, without the grid frequencies, the markers or the
// running level. Both count the bins they read. The reduction reads three arrays (frequency,
// magnitude, coherence) where the loop reads one: the goal is the reduction within 4x of the
// plain loop, a few microseconds of the 200 ms between two traces.
#include "app/measurement/sonalyxtransferfunction.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace Vantorin::QX;
using Zyk::int32;

namespace
{

constexpr double kRate = 48000.0;
constexpr int32 kFFTSize = 16384;
constexpr int32 kCount = kFFTSize / 2 + 1;
constexpr double kMissing = 1234.5678;

class BenchDataSet final : public sonalyxspectra::IDataSetTransferFunction
{
public:
    BenchDataSet() : magnitudes(kCount), coherences(kCount), frequencies(kCount)
    {
        for (int32 k = 1; k < kCount; k++)
        {
            frequencies[size_t(k)] = float(double(k) * kRate / double(kFFTSize));
            magnitudes[size_t(k)] = 20.0 + 6.0 * std::sin(double(k) * 0.013);
            coherences[size_t(k)] = k % 97 == 0 ? 0.3 : 0.9;
        }
    }

    int32 count() const override { return kCount; }
    const double* magnitude() const override { return magnitudes.data(); }
    const double* coherence() const override { return coherences.data(); }
    const float* frequency() const override { return frequencies.data(); }
    double missingValue() const override { return kMissing; }
    void release() override {}

    std::vector<double> magnitudes;
    std::vector<double> coherences;
    std::vector<float> frequencies;
};

const BenchDataSet& dataSet()
{
    static const BenchDataSet set;
    return set;
}

void BM_TraceReduction(benchmark::State& state)
{
    SonalyxTransferFunction function;
    function.takeDataSet(dataSet());
    for (auto _ : state)
    {
        function.reduce();
        benchmark::DoNotOptimize(function.getPointValue());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_TraceReduction)->Name("TraceReduction820/ours");

void BM_PlainLoop(benchmark::State& state)
{
    const BenchDataSet& set = dataSet();
    // The bins of each grid interval, found once.
    std::vector<int32> begin, end;
    int32 j = 0;
    while (j < kCount && set.frequencies[size_t(j)] < SonalyxTransferFunction::gridFrequency(0))
        j++;
    for (int32 i = 0; i < SonalyxTransferFunction::kGridSize - 1; i++)
    {
        const int32 first = j;
        while (j < kCount && set.frequencies[size_t(j)] <= SonalyxTransferFunction::gridFrequency(i + 1))
            j++;
        if (j > first)
        {
            begin.push_back(first);
            end.push_back(j);
        }
    }
    std::vector<float> values(begin.size());
    for (auto _ : state)
    {
        for (size_t p = 0; p < begin.size(); p++)
        {
            double sum = 0.0;
            for (int32 b = begin[p]; b < end[p]; b++)
                sum += set.magnitudes[size_t(b)];
            values[p] = float(sum / double(end[p] - begin[p]) * 0.06666667);
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_PlainLoop)->Name("TraceReduction820/peer");

} // namespace

BENCHMARK_MAIN();
