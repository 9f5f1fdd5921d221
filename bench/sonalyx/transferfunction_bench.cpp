// Cost of one transfer-function frame (16384 points at 48 kHz, 72 averages, 1/3-octave
// smoothing of the snapshot) as a fraction of the 341 ms of audio it covers, beside its peer:
// the two raw FFTW real transforms (reference and measurement) that a frame cannot do without.
// Ours and the peer run interleaved in repetitions, so both see the same machine load.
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

static void TransferFunctionFrameOurs(benchmark::State& state)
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
BENCHMARK(TransferFunctionFrameOurs)->Name("TransferFunctionFrame/ours")->Unit(benchmark::kMicrosecond);

static void TransferFunctionFramePeer(benchmark::State& state)
{
    double* in[2] = {fftw_alloc_real(kFftSize), fftw_alloc_real(kFftSize)};
    fftw_complex* out[2] = {fftw_alloc_complex(kFftSize / 2 + 1), fftw_alloc_complex(kFftSize / 2 + 1)};
    fftw_plan plan = fftw_plan_dft_r2c_1d(kFftSize, in[0], out[0], FFTW_ESTIMATE);
    const auto input = noise(kFftSize);
    for (int i = 0; i < kFftSize; ++i)
    {
        in[0][i] = input[size_t(i)];
        in[1][i] = 0.5 * input[size_t(i)];
    }
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        fftw_execute_dft_r2c(plan, in[0], out[0]);
        fftw_execute_dft_r2c(plan, in[1], out[1]);
        benchmark::DoNotOptimize(out[0]);
        benchmark::DoNotOptimize(out[1]);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    setFractionOfRealTime(state, seconds);
    fftw_destroy_plan(plan);
    for (int k = 0; k < 2; ++k)
    {
        fftw_free(out[k]);
        fftw_free(in[k]);
    }
}
BENCHMARK(TransferFunctionFramePeer)->Name("TransferFunctionFrame/peer")->Unit(benchmark::kMicrosecond);

// Interleaved repetitions unless the command line says otherwise (a later flag wins).
int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char repetitions[] = "--benchmark_repetitions=9";
    args.insert(args.begin() + 1, {interleave, repetitions});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
