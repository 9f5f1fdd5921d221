// The buffer kernels beside the plain form of the same work (memcpy, memset, a loop the compiler
// sees whole) over one second of 48 kHz audio in 32 channels, float samples.
#include "Plugins/Ovado/audio/audiobuffer.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace Zyk;

namespace
{

// One pass over all channels touches 48000 × 32 = 1,536,000 samples, or 6,144,000 bytes as float.
// Both constants also feed the throughput in finish(), so changing either keeps the reported rate
// right but alters how the data fits the caches.
constexpr int32 kFrames = 48000;
constexpr int32 kChannels = 32;

// Gains the compiler cannot see, so neither form is folded. The in-place kernels run on the same
// samples iteration after iteration: gains of magnitude 1 keep them from decaying into denormals.
float runtimeGain(float gain)
{
    // The library call makes the compiler treat the value as used and possibly changed, so the
    // returned gain is a run-time value even though callers pass a literal.
    benchmark::DoNotOptimize(gain);
    return gain;
}

// Two buffers of the size, the source filled with a quiet signal.
struct Buffers
{
    AudioBuffer dst{kFrames, kChannels, kFloatPrecision};
    AudioBuffer src{kFrames, kChannels, kFloatPrecision};

    Buffers()
    {
        // Fills only src, with values from 0 to 0.1. For channel 1, frame 15, (105 + 1) % 101 = 5
        // gives 0.005. The largest product, 47999 * 7 + 31, stays far inside int32.
        for (int32 c = 0; c < kChannels; ++c)
            for (int32 i = 0; i < kFrames; ++i)
                channel(src, c)[i] = float((i * 7 + c) % 101) * 0.001f;
    }
    // The float type here has to match the kFloatPrecision the buffers are built with, and c is
    // not range-checked.
    static float* channel(AudioBuffer& buffer, int32 c) { return getChannels<float>(buffer.getData())[c]; }
};

void finish(benchmark::State& state, Buffers& buffers)
{
    // Reads a sample of dst after the loop so that the results count as used. The scale and ramp
    // benchmarks work on src instead and rely on the ClobberMemory in their loops.
    benchmark::DoNotOptimize(Buffers::channel(buffers.dst, kChannels - 1)[kFrames - 1]);
    benchmark::ClobberMemory();
    // Counts the 6,144,000 bytes of one buffer per iteration, even where a kernel reads one buffer
    // and writes another. The 64-bit factors keep the product from overflowing at high iteration
    // counts.
    state.SetBytesProcessed(state.iterations() * int64_t(kFrames) * kChannels * int64_t(sizeof(float)));
}

void CopyOurs(benchmark::State& state)
{
    Buffers buffers;
    for (auto _ : state)
    {
        // The comparison with CopyMemcpy rests on -1 covering the whole buffer, since the peer
        // copies all kFrames frames of each channel.
        copyBuffer(buffers.dst.getData(), buffers.src.getData(), -1);
        benchmark::ClobberMemory();
    }
    finish(state, buffers);
}
// The given name replaces the function name in reports. "Copy/ours" and "Copy/peer" share a
// prefix, so one filter selects the pair.
BENCHMARK(CopyOurs)->Name("Copy/ours")->Unit(benchmark::kMicrosecond);

void CopyMemcpy(benchmark::State& state)
{
    Buffers buffers;
    for (auto _ : state)
    {
        for (int32 c = 0; c < kChannels; ++c)
            std::memcpy(Buffers::channel(buffers.dst, c), Buffers::channel(buffers.src, c),
                        kFrames * sizeof(float));
        benchmark::ClobberMemory();
    }
    finish(state, buffers);
}
BENCHMARK(CopyMemcpy)->Name("Copy/peer")->Unit(benchmark::kMicrosecond);

void ClearOurs(benchmark::State& state)
{
    Buffers buffers;
    for (auto _ : state)
    {
        clearBuffer(buffers.dst.getData(), -1);
        benchmark::ClobberMemory();
    }
    finish(state, buffers);
}
BENCHMARK(ClearOurs)->Name("Clear/ours")->Unit(benchmark::kMicrosecond);

void ClearMemset(benchmark::State& state)
{
    Buffers buffers;
    for (auto _ : state)
    {
        for (int32 c = 0; c < kChannels; ++c)
            std::memset(Buffers::channel(buffers.dst, c), 0, kFrames * sizeof(float));
        benchmark::ClobberMemory();
    }
    finish(state, buffers);
}
BENCHMARK(ClearMemset)->Name("Clear/peer")->Unit(benchmark::kMicrosecond);

void MixOurs(benchmark::State& state)
{
    Buffers buffers;
    for (auto _ : state)
    {
        // Mixing adds to dst, so its samples build up over the iterations instead of decaying: a
        // source sample of 0.1 adds 0.05 each time. That is why 0.5 can be used here, unlike in
        // the scale benchmarks.
        mixBuffer(buffers.dst.getData(), buffers.src.getData(), -1, 0.5f);
        benchmark::ClobberMemory();
    }
    finish(state, buffers);
}
BENCHMARK(MixOurs)->Name("Mix/ours")->Unit(benchmark::kMicrosecond);

void MixLoop(benchmark::State& state)
{
    Buffers buffers;
    for (auto _ : state)
    {
        for (int32 c = 0; c < kChannels; ++c)
        {
            float* to = Buffers::channel(buffers.dst, c);
            const float* from = Buffers::channel(buffers.src, c);
            for (int32 i = 0; i < kFrames; ++i)
                to[i] += from[i] * 0.5f;
        }
        benchmark::ClobberMemory();
    }
    finish(state, buffers);
}
BENCHMARK(MixLoop)->Name("Mix/peer")->Unit(benchmark::kMicrosecond);

void ScaleOurs(benchmark::State& state)
{
    Buffers buffers;
    // Each iteration flips the sign and keeps the size: 0.005, -0.005, 0.005. With 0.5, a sample
    // of 0.1 would leave the normal float range after 123 iterations, and the timing would then
    // measure denormals.
    const float gain = runtimeGain(-1.0f);
    for (auto _ : state)
    {
        scaleBuffer(buffers.src.getData(), gain);
        benchmark::ClobberMemory();
    }
    finish(state, buffers);
}
BENCHMARK(ScaleOurs)->Name("Scale/ours")->Unit(benchmark::kMicrosecond);

void ScaleLoop(benchmark::State& state)
{
    Buffers buffers;
    const float gain = runtimeGain(-1.0f);
    for (auto _ : state)
    {
        for (int32 c = 0; c < kChannels; ++c)
        {
            float* samples = Buffers::channel(buffers.src, c);
            for (int32 i = 0; i < kFrames; ++i)
                samples[i] *= gain;
        }
        benchmark::ClobberMemory();
    }
    finish(state, buffers);
}
BENCHMARK(ScaleLoop)->Name("Scale/peer")->Unit(benchmark::kMicrosecond);

// The ramp accumulates its gain sample by sample, as the loop does.
void GainRampOurs(benchmark::State& state)
{
    Buffers buffers;
    // Start and end pass through runtimeGain separately, so the compiler cannot tell that they are
    // equal and drop the ramp.
    const float startGain = runtimeGain(-1.0f);
    const float endGain = runtimeGain(-1.0f);
    for (auto _ : state)
    {
        applyGainRamp(buffers.src.getData(), startGain, endGain, 0, kFrames);
        benchmark::ClobberMemory();
    }
    finish(state, buffers);
}
BENCHMARK(GainRampOurs)->Name("GainRamp/ours")->Unit(benchmark::kMicrosecond);

void GainRampLoop(benchmark::State& state)
{
    Buffers buffers;
    const float startGain = runtimeGain(-1.0f);
    // Dividing by kFrames puts the end gain one step past the last sample: a ramp from 0 to 1
    // would end at 47999/48000. Here the step works out as 0 at run time, yet the addition is
    // still carried out.
    const float step = (runtimeGain(-1.0f) - startGain) / float(kFrames);
    for (auto _ : state)
    {
        for (int32 c = 0; c < kChannels; ++c)
        {
            float* samples = Buffers::channel(buffers.src, c);
            // The gain starts over for each channel, so all channels get the same ramp.
            float gain = startGain;
            for (int32 i = 0; i < kFrames; ++i)
            {
                samples[i] *= gain;
                gain += step;
            }
        }
        benchmark::ClobberMemory();
    }
    finish(state, buffers);
}
BENCHMARK(GainRampLoop)->Name("GainRamp/peer")->Unit(benchmark::kMicrosecond);

// Stereo into mono at half gain against the same two passes written out.
void MixStereoToMonoOurs(benchmark::State& state)
{
    AudioBuffer mono(kFrames, 1, kFloatPrecision);
    AudioBuffer stereo(kFrames, 2, kFloatPrecision);
    for (auto _ : state)
    {
        // The gain passed is 1.0 while the peer multiplies by 0.5, so the two match only if
        // mixBuffer itself halves each side when two channels go into one. finish() is not used,
        // as it takes Buffers and counts 32 channels; only times are reported.
        mixBuffer(mono.getData(), stereo.getData(), -1, 1.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MixStereoToMonoOurs)->Name("MixStereoToMono/ours")->Unit(benchmark::kMicrosecond);

void MixStereoToMonoLoop(benchmark::State& state)
{
    AudioBuffer mono(kFrames, 1, kFloatPrecision);
    AudioBuffer stereo(kFrames, 2, kFloatPrecision);
    // The channel pointers are fetched once, outside the timed loop, so the peer measures the
    // arithmetic alone.
    float* to = getChannels<float>(mono.getData())[0];
    const float* left = getChannels<float>(stereo.getData())[0];
    const float* right = getChannels<float>(stereo.getData())[1];
    for (auto _ : state)
    {
        // Left 0.4 and right 0.2 add 0.2 and then 0.1. Fusing the two loops would load and store
        // the mono samples once instead of twice and change what is compared.
        for (int32 i = 0; i < kFrames; ++i)
            to[i] += left[i] * 0.5f;
        for (int32 i = 0; i < kFrames; ++i)
            to[i] += right[i] * 0.5f;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MixStereoToMonoLoop)->Name("MixStereoToMono/peer")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
