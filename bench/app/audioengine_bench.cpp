// The audio thread's work per 512-frame block at 48 kHz in the measurement function: the engine
// running the pink-noise generator on output 0, four captures on inputs 0..3 and the level
// meter on input 0, beside a bare loop doing the same arithmetic (the same noise filters, the
// gain, four ring copies and the peak) without the engine, its lock, its virtual calls and the
// rings' atomics. Both report "blockShare", the time per block as a share of the block's 10.7 ms;
// the goal is the engine within 1.3x of the bare loop.
#include "app/audio/audioengine.h"
#include "app/audio/levelprocessor.h"
#include "app/audio/noiseprocessor.h"
#include "app/audio/portbuffer.h"
#include "dspkit/levelmeter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

using namespace Vantorin::QX;
using Zyk::int32;
using Zyk::int64;

namespace
{

constexpr int32 kFrames = 512;
constexpr double kRate = 48000.0;
constexpr int32 kCaptures = 4;
constexpr int32 kRingFrames = kFrames * 100;
constexpr double kBlockSeconds = double(kFrames) / kRate;

void reportShare(benchmark::State& state)
{
    // Elapsed time over the audio it stands for: below 1 keeps up with the device.
    state.counters["blockShare"] =
        benchmark::Counter(double(state.iterations()) * kBlockSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The device's side of one block: two output ports and four input ports of one channel each.
struct DeviceBlock
{
    std::array<std::vector<float>, 2 + kCaptures> samples;
    std::array<void*, 2 + kCaptures> channels{};
    std::array<Devices::PortBufferEntry, 2> outputs{};
    std::array<Devices::PortBufferEntry, kCaptures> inputs{};
    Devices::PortBufferSet set;

    DeviceBlock()
    {
        for (size_t i = 0; i < samples.size(); i++)
        {
            samples[i].assign(kFrames, 0.0f);
            for (int32 f = 0; f < kFrames; f++)
                samples[i][size_t(f)] = 0.25f * std::sin(float(f + int32(i) * 7) * 0.05f);
            channels[i] = samples[i].data();
        }
        for (size_t i = 0; i < outputs.size(); i++)
            outputs[i] = {1, 0, &channels[i]};
        for (size_t i = 0; i < inputs.size(); i++)
            inputs[i] = {1, 0, &channels[outputs.size() + i]};
        set = {int32(outputs.size()), int32(inputs.size()), kFrames, 0, outputs.data(), inputs.data()};
    }
};

void BM_EngineBlock(benchmark::State& state)
{
    // No device class exists here: the engine stays closed and the bench plays its device.
    AudioEngine engine;
    DSPKit::LevelMeter meter;
    auto generator = Zyk::makeShared<SonalyxNoiseProcessor>();
    auto level = Zyk::makeShared<LevelProcessor>(PortProcessor::kInput, 0, 0, &meter);
    std::vector<Zyk::SharedPtr<PortBuffer>> captures;
    for (int32 i = 0; i < kCaptures; i++)
        captures.push_back(Zyk::makeShared<PortBuffer>(i));
    std::vector<PortProcessor*> all{generator.get(), level.get()};
    for (auto& capture : captures)
        all.push_back(capture.get());
    for (PortProcessor* processor : all)
    {
        processor->prepare(kFrames, kRate);
        engine.addProcessor(processor);
    }
    generator->setGain(0.5f);

    DeviceBlock block;
    Devices::ProcessTimeInfo time;
    time.sampleRate = kRate;
    for (auto _ : state)
    {
        engine.process(&time, &block.set);
        time.samplePosition += kFrames;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(meter.getFloatValues(0).getCurrent());
    for (PortProcessor* processor : all)
        engine.removeProcessor(processor);
    reportShare(state);
}
BENCHMARK(BM_EngineBlock)->Name("EngineBlock/ours");

// The same arithmetic written out: the noise filters, a steady gain, four ring copies with the
// wrap, and the peak of input 0.
void BM_BareBlock(benchmark::State& state)
{
    const double corners[7] = {4752.456, 4030.961, 2784.711, 1538.461, 357.681, 70.0, 30.0};
    float coefficients[7];
    for (int32 k = 0; k < 7; k++)
        coefficients[k] = float(std::exp(-6.2831855 * corners[k] / kRate));
    const float scale = float(1.0 / std::log2(kRate - 20.0));
    float states[7] = {};
    Zyk::uint32 random = 1;
    auto nextRandom = [&random]
    {
        random = random * 214013u + 2531011u;
        return int32((random >> 16) & 0x7FFF);
    };

    DeviceBlock block;
    std::vector<std::vector<float>> rings(kCaptures, std::vector<float>(kRingFrames, 0.0f));
    int32 writeIndex = 0;
    float gain = 0.5f;
    float level = 0.0f;
    for (auto _ : state)
    {
        for (int32 i = 0; i < kCaptures; i++)
        {
            const float* in = block.samples[2 + size_t(i)].data();
            float* ring = rings[size_t(i)].data();
            int32 index = writeIndex;
            for (int32 f = 0; f < kFrames; f++)
            {
                ring[index] = in[f];
                if (++index == kRingFrames)
                    index = 0;
            }
        }
        writeIndex = (writeIndex + kFrames) % kRingFrames;

        float* out = block.samples[0].data();
        for (int32 f = 0; f < kFrames; f++)
        {
            const int32 first = nextRandom();
            const float white = float(first - nextRandom()) / 32767.0f;
            float sum = white;
            for (int32 k = 0; k < 7; k++)
            {
                states[k] = (states[k] + white) * coefficients[k];
                sum += k < 6 ? states[k] : -states[k];
            }
            out[f] = sum * scale;
        }
        benchmark::DoNotOptimize(gain);
        for (int32 f = 0; f < kFrames; f++)
            out[f] *= gain;

        float peak = 0.0f;
        for (float sample : block.samples[2])
            peak = sample > peak ? sample : peak;
        level = peak < 16.0f ? peak : 16.0f;
        benchmark::DoNotOptimize(level);
        benchmark::ClobberMemory();
    }
    reportShare(state);
}
BENCHMARK(BM_BareBlock)->Name("EngineBlock/peer");

} // namespace

BENCHMARK_MAIN();
