// Each sample-format converter over one second of 48 kHz audio in 32 channels (the
// single-channel classes over the same number of samples in one channel), reading into and
// writing from float buffers, beside a plain scalar loop written here with the same arithmetic
// and no virtual call. Integer writes run with dither off ("/ours") and on ("/ours-dither");
// the plain loops never dither. Goal: "/ours" within 1.5x of "/plain".
#include "Plugins/Ovado/audio/audiotoolbox.h"
#include "Plugins/Ovado/audio/floatconverter.h"
#include "platform/base/sharedptr.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace Zyk;

namespace
{

// Every format converts 48000 × 32 = 1,536,000 samples per pass, whatever its channel count, so
// times can be compared across formats.
constexpr int32 kFrames = 48000;
constexpr int32 kChannels = 32;

// Host channel buffers and a device block for one format: channels × frames samples either way.
struct Data
{
    // The constructor sizes host and device from channels, frames and bytes, and members are
    // initialised in declaration order, so these three must stay declared above the vectors.
    int32 channels;
    int32 frames;
    int32 bytes;
    std::vector<std::vector<float>> host;
    std::vector<float*> pointers;
    std::vector<uint8> device;

    // With 32 channels there are 48000 frames, with one channel 1,536,000. The channel count must
    // divide kFrames * kChannels evenly to keep the sample total. A 24-bit device block takes
    // 1,536,000 * 3 = 4,608,000 bytes and starts zeroed.
    Data(int32 channelCount, int32 bits)
        : channels(channelCount), frames(kFrames * kChannels / channelCount), bytes(bits / 8),
          host(size_t(channels), std::vector<float>(size_t(frames))),
          device(size_t(frames) * channels * bytes)
    {
        for (int32 c = 0; c < channels; ++c)
        {
            // The signal runs from -1.1 to 1.1, so roughly 9% of the samples lie beyond full scale
            // and the clipping paths are exercised.
            for (int32 i = 0; i < frames; ++i)
                host[size_t(c)][size_t(i)] = float((i * 13 + c * 7) % 2001 - 1000) * 0.0011f;
            // These pointers refer to the storage of the host vectors, so host must not be resized
            // afterwards, and a copied Data would still point into the original. Data is passed by
            // reference throughout.
            pointers.push_back(host[size_t(c)].data());
        }
    }
};

// The plain forms: the per-sample arithmetic of each format, in loops over the interleaved block.
float clipPlain(float x)
{
    // NaN fails both comparisons and reaches the last line, where x == x is false and 0 is
    // returned. Without that, the integer conversions in writePlain would be undefined for NaN.
    if (x < -1.0f)
        return -1.0f;
    if (x > 1.0f)
        return 1.0f;
    return x == x ? x : 0.0f;
}

// Type 1 is floating point, 2 is unsigned 8-bit, and 0 is signed integer. The choice is made at
// compile time, so the inner loop carries no format test.
template <int32 type, int32 bits, bool swapped>
void writePlain(Data& data)
{
    constexpr int32 bytes = bits / 8;
    uint8* out = data.device.data();
    for (int32 i = 0; i < data.frames; ++i)
        for (int32 c = 0; c < data.channels; ++c)
        {
            const float x = data.host[size_t(c)][size_t(i)];
            // Samples are interleaved by frame: for 24 bits and 32 channels, frame 2, channel 5
            // starts at byte (2 * 32 + 5) * 3 = 207.
            uint8* p = out + (size_t(i) * data.channels + c) * bytes;
            if constexpr (type == 1 && bits == 32)
            {
                // Float formats are not clipped, so 1.1 is stored as 1.1. The bits travel as an
                // integer word, so a byte-swapped pattern is never handled as a float value, and
                // memcpy needs no alignment of p.
                uint32 word;
                std::memcpy(&word, &x, 4);
                if (swapped)
                    word = __builtin_bswap32(word);
                std::memcpy(p, &word, 4);
            }
            else if constexpr (type == 1)
            {
                // This branch writes 8 bytes whatever bits says, so type 1 may be instantiated
                // only with 32 or 64.
                const double wide = x;
                uint64 word;
                std::memcpy(&word, &wide, 8);
                if (swapped)
                    word = __builtin_bswap64(word);
                std::memcpy(p, &word, 8);
            }
            else if constexpr (bits == 8)
            {
                const float clipped = clipPlain(x);
                // Unsigned output is centred on 128 and rounded: -1 gives 1, 0 gives 128 and 1
                // gives 255. Signed output truncates toward zero, so 0.5 becomes 63 and -0.5
                // becomes -63, and -128 is never produced.
                p[0] = type == 2 ? uint8(clipped * 127.0f + 128.5f) : uint8(int8(clipped * 127.0f));
            }
            else
            {
                // Double is needed because float would round 2147483647 up to 2147483648, which
                // does not fit int32. Full scale gives 2147483647.5, which truncates to
                // 2147483647.
                const uint32 v = uint32(int32(double(clipPlain(x)) * 2147483647.0 + 0.5));
                // Narrower formats keep the top bytes of the 32-bit value and drop the rest. For
                // 16 bits the shifts are 16 then 24, so 0.5, which is 0x40000000, is stored as 00
                // 40, or as 40 00 when swapped.
                for (int32 b = 0; b < bytes; ++b)
                    p[b] = uint8(v >> (32 - 8 * bytes + 8 * (swapped ? bytes - 1 - b : b)));
            }
        }
}

// Takes the same template arguments and block layout as writePlain. The 8-bit forms divide by 128
// although writing multiplies by 127, so 1.0 written and read back gives 127/128 = 0.9921875.
template <int32 type, int32 bits, bool swapped>
void readPlain(Data& data)
{
    constexpr int32 bytes = bits / 8;
    const uint8* in = data.device.data();
    for (int32 i = 0; i < data.frames; ++i)
        for (int32 c = 0; c < data.channels; ++c)
        {
            const uint8* p = in + (size_t(i) * data.channels + c) * bytes;
            float& to = data.host[size_t(c)][size_t(i)];
            if constexpr (type == 1 && bits == 32)
            {
                uint32 word;
                std::memcpy(&word, p, 4);
                if (swapped)
                    word = __builtin_bswap32(word);
                std::memcpy(&to, &word, 4);
            }
            else if constexpr (type == 1)
            {
                uint64 word;
                std::memcpy(&word, p, 8);
                if (swapped)
                    word = __builtin_bswap64(word);
                double wide;
                std::memcpy(&wide, &word, 8);
                to = float(wide);
            }
            else if constexpr (bits == 8)
                to = type == 2 ? float(int32(p[0]) - 128) * 0.0078125f : float(int8(p[0])) * 0.0078125f;
            else
            {
                // The bytes are gathered at the top of the word, which puts the sample's sign bit
                // at bit 31 and makes separate sign extension unnecessary. The 16-bit bytes 00 40
                // give 0x40000000 and so 0.5; 00 80 gives -1.0.
                uint32 v = 0;
                for (int32 b = 0; b < bytes; ++b)
                    v |= uint32(p[b]) << (32 - 8 * bytes + 8 * (swapped ? bytes - 1 - b : b));
                to = float(double(int32(v)) * (1.0 / 2147483648.0));
            }
        }
}

// One row of the format table: the arguments for createConverter and the plain loops for the same
// format.
struct Key
{
    const char* name;
    int32 sampleType;
    int32 bits;
    int32 channelCount;
    int32 swapped;
    // Called once per pass over the whole block, so the indirect call is negligible beside
    // 1,536,000 samples.
    void (*plainWrite)(Data&);
    void (*plainRead)(Data&);
};

// Uses the same arguments for the run-time fields and the template parameters, so the converter
// and its plain loops cannot drift apart. Type, bits and swapped must therefore be compile-time
// constants.
#define ZYK_BENCH_KEY(name, type, bits, channels, swapped)                                                   \
    Key                                                                                                      \
    {                                                                                                        \
        name, type, bits, channels, swapped, &writePlain<type, bits, swapped>,                               \
            &readPlain<type, bits, swapped>                                                                  \
    }

// The registered lambdas keep references to these rows, so the table needs static lifetime.
const Key kKeys[] = {
    ZYK_BENCH_KEY("Int8", 0, 8, kChannels, false),
    ZYK_BENCH_KEY("UInt8", 2, 8, kChannels, false),
    ZYK_BENCH_KEY("Int16", 0, 16, kChannels, false),
    ZYK_BENCH_KEY("Int16Swapped", 0, 16, kChannels, true),
    ZYK_BENCH_KEY("Int24", 0, 24, kChannels, false),
    ZYK_BENCH_KEY("Int24Swapped", 0, 24, kChannels, true),
    ZYK_BENCH_KEY("Int32", 0, 32, kChannels, false),
    ZYK_BENCH_KEY("Int32Swapped", 0, 32, kChannels, true),
    ZYK_BENCH_KEY("Float32", 1, 32, kChannels, false),
    ZYK_BENCH_KEY("Float32Swapped", 1, 32, kChannels, true),
    ZYK_BENCH_KEY("Float64", 1, 64, kChannels, false),
    ZYK_BENCH_KEY("Float64Swapped", 1, 64, kChannels, true),
    ZYK_BENCH_KEY("Float32Mono", 1, 32, 1, false),
    ZYK_BENCH_KEY("Float32SwappedMono", 1, 32, 1, true),
    ZYK_BENCH_KEY("Float64Mono", 1, 64, 1, false),
    ZYK_BENCH_KEY("Float64SwappedMono", 1, 64, 1, true),
};

void finish(benchmark::State& state, const Data& data)
{
    // Counts samples, not bytes, so rates of formats with different widths compare directly.
    state.SetItemsProcessed(state.iterations() * int64_t(data.frames) * data.channels);
}

void writeOurs(benchmark::State& state, const Key& key, bool dither)
{
    // The flag is shared by all converters, so each run sets it explicitly, off as well as on;
    // otherwise a dithered run would carry over into the next. It is set before the converter is
    // created.
    FloatConverterBase::ditherEnabled = dither;
    Data data(key.channelCount, key.bits);
    // Creation stays outside the timed loop. The pointer is used unchecked, so a row added to
    // kKeys must name a format the toolbox can create.
    auto converter = SharedPtr<IFloatConverter>::adopt(
        AudioToolBox::getInstance().createConverter(key.sampleType, key.bits, key.channelCount, key.swapped));
    for (auto _ : state)
    {
        converter->fromFloat(data.device.data(), data.pointers.data(), data.frames, data.channels);
        benchmark::ClobberMemory();
    }
    finish(state, data);
}

void writeLoop(benchmark::State& state, const Key& key)
{
    Data data(key.channelCount, key.bits);
    for (auto _ : state)
    {
        key.plainWrite(data);
        benchmark::ClobberMemory();
    }
    finish(state, data);
}

void readOurs(benchmark::State& state, const Key& key)
{
    Data data(key.channelCount, key.bits);
    auto converter = SharedPtr<IFloatConverter>::adopt(
        AudioToolBox::getInstance().createConverter(key.sampleType, key.bits, key.channelCount, key.swapped));
    for (auto _ : state)
    {
        // The device block still holds its initial zeros, so every pass decodes the same bytes,
        // and the first pass overwrites the test signal in host. The peer reads an identical
        // block.
        converter->toFloat(data.pointers.data(), data.device.data(), data.frames, data.channels);
        benchmark::ClobberMemory();
    }
    finish(state, data);
}

void readLoop(benchmark::State& state, const Key& key)
{
    Data data(key.channelCount, key.bits);
    for (auto _ : state)
    {
        key.plainRead(data);
        benchmark::ClobberMemory();
    }
    finish(state, data);
}

// The lambda runs during static initialisation, which registers the benchmarks before main starts;
// the bool exists only to trigger it. The 16 rows give four benchmarks each, plus a dithered one
// for the 8 integer formats: 72 in all.
const bool registered = []
{
    for (const Key& key : kKeys)
    {
        const std::string name = key.name;
        // Capturing key by reference is valid after the loop because it refers to an element of
        // kKeys, not to a local copy.
        benchmark::RegisterBenchmark((name + "/fromFloat/ours").c_str(),
                                     [&key](benchmark::State& s) { writeOurs(s, key, false); })
            ->Unit(benchmark::kMicrosecond);
        // Floating-point formats get no dithered run, which leaves their fromFloat with the
        // undithered one only.
        if (key.sampleType != 1)
            benchmark::RegisterBenchmark((name + "/fromFloat/ours-dither").c_str(),
                                         [&key](benchmark::State& s) { writeOurs(s, key, true); })
                ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((name + "/fromFloat/peer").c_str(),
                                     [&key](benchmark::State& s) { writeLoop(s, key); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((name + "/toFloat/ours").c_str(),
                                     [&key](benchmark::State& s) { readOurs(s, key); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((name + "/toFloat/peer").c_str(),
                                     [&key](benchmark::State& s) { readLoop(s, key); })
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace
