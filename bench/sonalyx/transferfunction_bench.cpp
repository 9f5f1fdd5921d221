// Cost of one transfer-function frame (16384 points at 48 kHz, 72 averages, 1/3-octave
// smoothing of the snapshot) as a fraction of the 341 ms of audio it covers, with FFTW's raw
// real transform of the same size beside it.
#include "sonalyx/datasettransferfunction.h"
#include "sonalyx/transferfunction.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <random>
#include <vector>

using namespace sonalyxtransferfunction;

namespace
{
constexpr int kFftSize = 16384;
constexpr int kRate = 48000;
constexpr double kFrameSeconds = double(kFftSize) / double(kRate);

std::vector<float> noise(size_t n)
{
    std::mt19937 generator(1);
    std::uniform_real_distribution<float> uniform(-0.3f, 0.3f);
    std::vector<float> samples(n);
    for (auto& s : samples)
        s = uniform(generator);
    return samples;
}

void setFractionOfRealTime(benchmark::State& state, double seconds)
{
    const double perFrame = seconds / double(state.iterations());
    state.counters["fraction_of_realtime"] = perFrame / kFrameSeconds;
}
} // namespace

static void BM_TransferFunctionFrame(benchmark::State& state)
{
    CTransferFunctionImpl impl;
    impl.setFFTSize(kFftSize);
    impl.setSampleRate(kRate);
    impl.setAverages(72);
    impl.setSmoothing(3);
    const auto input = noise(size_t(kRate + kFftSize));
    auto measured = input;
    for (auto& s : measured)
        s *= 0.5f;
    impl.responseModule().appendInput(input.data(), measured.data(), int(input.size()), float(kRate), 24);
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        impl.responseModule().processOnce();
        auto data = impl.buildDataSet();
        benchmark::DoNotOptimize(data);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    setFractionOfRealTime(state, seconds);
}
BENCHMARK(BM_TransferFunctionFrame)->Unit(benchmark::kMicrosecond);

static void BM_FftwRealTransform(benchmark::State& state)
{
    double* in = fftw_alloc_real(kFftSize);
    fftw_complex* out = fftw_alloc_complex(kFftSize / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(kFftSize, in, out, FFTW_ESTIMATE);
    const auto input = noise(kFftSize);
    for (int i = 0; i < kFftSize; ++i)
        in[i] = input[size_t(i)];
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    setFractionOfRealTime(state, seconds);
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}
BENCHMARK(BM_FftwRealTransform)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
