/*
 * Converts blocks of samples between a device's interleaved bytes and the host's separate channel
 * buffers in float or double. A format struct knows the bytes of one integer sample; readIntegers
 * and writeIntegers walk frames and channels and call it, while readFloats and writeFloats do the
 * same for float data without scaling or clipping. The converter classes only forward to these
 * loops and return the frame count. Integer writes may be dithered, depending on a switch read
 * from the configuration and on a generator kept for each thread.
 */
#include "Plugins/Ovado/audio/floatconverter.h"

#include "framework/core/objects/kernel.h"
#include "framework/core/settings/configuration.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

using namespace SampleConversion;

// False until readDitherSwitch has run, so integer samples written before that are not dithered.
bool FloatConverterBase::ditherEnabled = false;

namespace
{

constexpr const char* kDitherSection = "Media.AudioFile";
constexpr const char* kDitherKey = "defaultDither";
constexpr int32 kDitherInitPriority = 101;

// The dither generator of each thread, never reseeded: every thread draws its own sequence.
thread_local uint32 ditherGenerator = 1;

// Dither is on unless the configuration says otherwise; a value configured before the module
// started is kept. Later changes do not reach converters that are already running.
bool readDitherSwitch()
{
    Configuration::Registry& registry = Configuration::Registry::instance();
    Variant value;
    if (!registry.getValue(value, kDitherSection, kDitherKey))
    {
        value.assignBool(true);
        registry.setValue(kDitherSection, kDitherKey, value);
    }
    // Integers count when not 0, doubles by their integer part, anything else as false.
    FloatConverterBase::ditherEnabled = value.asInt64() != 0;
    return true;
}

const KernelInitializer ditherSwitch(&readDitherSwitch, kDitherInitPriority, "FloatConverterBase");

} // namespace

// The integer formats. Work<Source> is the precision a written sample is clipped and rounded in;
// read answers a device sample as Host, write stores a clipped Work sample.

struct Int8Format
{
    static constexpr int32 kBytes = 1;
    static constexpr int32 kBits = 8;
    static constexpr bool kDithers = true;
    // Clipping and rounding stay in the host's own precision, so double samples are not narrowed
    // first.
    template <class Source>
    using Work = Source;

    template <class Host>
    static Host read(const uint8* p)
    {
        return int8ToSample<Host>(int8(p[0]));
    }
    template <class Sample>
    static void write(uint8* p, Sample x)
    {
        p[0] = uint8(toInt8(x));
    }
};

struct UInt8Format
{
    static constexpr int32 kBytes = 1;
    static constexpr int32 kBits = 8;
    static constexpr bool kDithers = true;
    template <class Source>
    using Work = Source;

    template <class Host>
    static Host read(const uint8* p)
    {
        return uint8ToSample<Host>(p[0]);
    }
    template <class Sample>
    static void write(uint8* p, Sample x)
    {
        p[0] = toUInt8(x);
    }
};

// 16 bits are the upper half of a 32-bit sample, so a read is exact in float.
template <bool swapped>
struct Int16Format
{
    static constexpr int32 kBytes = 2;
    static constexpr int32 kBits = 16;
    static constexpr bool kDithers = true;
    template <class Source>
    using Work = float;

    template <class Host>
    static Host read(const uint8* p)
    {
        // Unswapped means low byte first, whatever the machine's own order. Bytes 34 12 give
        // 0x12340000 unswapped; swapped, 12 34 gives the same.
        const uint32 high = swapped ? p[0] : p[1];
        const uint32 low = swapped ? p[1] : p[0];
        return Host(int32ToFloat(int32((high << 24) | (low << 16))));
    }
    template <class Sample>
    static void write(uint8* p, Sample x)
    {
        // The sample is scaled to 32 bits and only its upper half is stored: 0x12345678 leaves as
        // bytes 34 12 unswapped. The shift drops the low half, so values round down, not to the
        // nearest.
        const int32 c = toInt32(x);
        p[swapped ? 0 : 1] = uint8(c >> 24);
        p[swapped ? 1 : 0] = uint8(c >> 16);
    }
};

template <bool swapped>
struct Int24Format
{
    static constexpr int32 kBytes = 3;
    static constexpr int32 kBits = 24;
    static constexpr bool kDithers = true;
    template <class Source>
    using Work = float;

    template <class Host>
    static Host read(const uint8* p)
    {
        // The middle byte sits at index 1 in both orders, so only the outer two trade places. The
        // low 8 bits of the 32-bit value stay zero, leaving at most 24 significant bits, which a
        // float holds exactly.
        const uint32 high = swapped ? p[0] : p[2];
        const uint32 low = swapped ? p[2] : p[0];
        return Host(int32ToFloat(int32((high << 24) | (uint32(p[1]) << 16) | (low << 8))));
    }
    template <class Sample>
    static void write(uint8* p, Sample x)
    {
        // Only the low 8 bits are dropped: 0x12345678 is stored as 56 34 12, or as 12 34 56 when
        // swapped.
        const int32 c = toInt32(x);
        p[swapped ? 0 : 2] = uint8(c >> 24);
        p[1] = uint8(c >> 16);
        p[swapped ? 2 : 0] = uint8(c >> 8);
    }
};

struct Int32Format
{
    static constexpr int32 kBytes = 4;
    static constexpr int32 kBits = 32;
    static constexpr bool kDithers = true;
    template <class Source>
    using Work = Source;

    template <class Host>
    static Host read(const uint8* p)
    {
        // Each byte is widened to uint32 before the shift; as a promoted int, a top byte of 0x80
        // or more would be shifted into the sign bit.
        const uint32 v = uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
        // Goes through double because float has 24 significant bits and would round a 32-bit
        // sample; a double host gets the full value.
        return Host(double(int32(v)) * kInt32Weight);
    }
    template <class Sample>
    static void write(uint8* p, Sample x)
    {
        const uint32 c = uint32(toInt32(x));
        p[0] = uint8(c);
        p[1] = uint8(c >> 8);
        p[2] = uint8(c >> 16);
        p[3] = uint8(c >> 24);
    }
};

struct Int32SwappedFormat
{
    static constexpr int32 kBytes = 4;
    static constexpr int32 kBits = 32;
    // Keeps these writes free of dither even when ditherEnabled is on, unlike the unswapped 32-bit
    // format.
    static constexpr bool kDithers = false;
    template <class Source>
    using Work = float;

    template <class Host>
    static Host read(const uint8* p)
    {
        const uint32 v = (uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | uint32(p[3]);
        // The value passes through float even for a double host, so low bits are rounded:
        // 0x01000001 reads as 0x01000000. Int32Format keeps them for a double host, so the two
        // formats differ in more than byte order.
        return Host(int32ToFloat(int32(v)));
    }
    template <class Sample>
    static void write(uint8* p, Sample x)
    {
        const uint32 c = uint32(toInt32(x));
        p[0] = uint8(c >> 24);
        p[1] = uint8(c >> 16);
        p[2] = uint8(c >> 8);
        p[3] = uint8(c);
    }
};

namespace
{

// Device samples lie frame by frame, so channel c of frame i starts at byte (i * channelCount + c)
// * kBytes: in 24-bit stereo, channel 1 of frame 2 is at (2 * 2 + 1) * 3 = 15. Widening i to
// size_t first keeps long blocks from overflowing int32.
template <class Format, class Host>
void readIntegers(Host* const* dst, const void* src, int32 frames, int32 channelCount)
{
    const auto* in = static_cast<const uint8*>(src);
    if (channelCount == 1)
    {
        Host* to = dst[0];
        for (int32 i = 0; i < frames; ++i)
            to[i] = Format::template read<Host>(in + size_t(i) * Format::kBytes);
        return;
    }
    for (int32 i = 0; i < frames; ++i)
        for (int32 c = 0; c < channelCount; ++c)
            dst[c][i] = Format::template read<Host>(in + (size_t(i) * channelCount + c) * Format::kBytes);
}

template <class Format, class Source>
void writeIntegers(void* dst, const Source* const* src, int32 frames, int32 channelCount)
{
    using Work = typename Format::template Work<Source>;
    auto* out = static_cast<uint8*>(dst);
    if (frames <= 0 || channelCount <= 0)
        return;
    if (!(Format::kDithers && FloatConverterBase::ditherEnabled))
    {
        if (channelCount == 1)
        {
            const Source* from = src[0];
            for (int32 i = 0; i < frames; ++i)
                Format::write(out + size_t(i) * Format::kBytes, Work(from[i]));
            return;
        }
        for (int32 i = 0; i < frames; ++i)
            for (int32 c = 0; c < channelCount; ++c)
                Format::write(out + (size_t(i) * channelCount + c) * Format::kBytes, Work(src[c][i]));
        return;
    }
    // Two channels dither as two sequences, any other count as one over the device's order.
    uint32 generator = ditherGenerator;
    // The states start fresh in every call; only the generator carries over from block to block.
    DitherState<Source> sequences[2] = {DitherState<Source>(Format::kBits),
                                        DitherState<Source>(Format::kBits)};
    const bool perChannel = channelCount == 2;
    for (int32 i = 0; i < frames; ++i)
        for (int32 c = 0; c < channelCount; ++c)
        {
            // The index is c only for exactly two channels, which keeps it inside the two-element
            // array for larger counts.
            DitherState<Source>& sequence = sequences[perChannel ? c : 0];
            // The dither step runs in the source's precision. Its result is then converted to Work
            // and clipped by write, so dither on a full-scale sample cannot leave the integer
            // range.
            Format::write(out + (size_t(i) * channelCount + c) * Format::kBytes,
                          Work(sequence.step(src[c][i], generator)));
        }
    // Stored back so the thread's next block continues the sequence instead of repeating this one.
    ditherGenerator = generator;
}

template <class DeviceSample, bool swapped>
DeviceSample loadDevice(const uint8* p)
{
    DeviceSample v;
    // Copied bytewise because device data may sit at an address that is not aligned for
    // DeviceSample.
    std::memcpy(&v, p, sizeof(v));
    return swapped ? swapBytes(v) : v;
}

template <class DeviceSample, bool swapped>
void storeDevice(uint8* p, DeviceSample v)
{
    if (swapped)
        v = swapBytes(v);
    std::memcpy(p, &v, sizeof(v));
}

// Values pass unscaled, so 1.5 stays 1.5. Reading 64-bit data into a float host rounds each
// sample; 32-bit data fits a double host exactly.
template <class DeviceSample, bool swapped, class Host>
void readFloats(Host* const* dst, const void* src, int32 frames, int32 channelCount)
{
    const auto* in = static_cast<const uint8*>(src);
    constexpr size_t bytes = sizeof(DeviceSample);
    if (channelCount == 1)
    {
        Host* to = dst[0];
        for (int32 i = 0; i < frames; ++i)
            to[i] = Host(loadDevice<DeviceSample, swapped>(in + size_t(i) * bytes));
        return;
    }
    for (int32 i = 0; i < frames; ++i)
        for (int32 c = 0; c < channelCount; ++c)
            dst[c][i] = Host(loadDevice<DeviceSample, swapped>(in + (size_t(i) * channelCount + c) * bytes));
}

// The inverse of readFloats with the same offsets. Samples beyond full scale are stored as they
// are, in contrast to writeIntegers, which clips.
template <class DeviceSample, bool swapped, class Host>
void writeFloats(void* dst, const Host* const* src, int32 frames, int32 channelCount)
{
    auto* out = static_cast<uint8*>(dst);
    constexpr size_t bytes = sizeof(DeviceSample);
    if (channelCount == 1)
    {
        const Host* from = src[0];
        for (int32 i = 0; i < frames; ++i)
            storeDevice<DeviceSample, swapped>(out + size_t(i) * bytes, DeviceSample(from[i]));
        return;
    }
    for (int32 i = 0; i < frames; ++i)
        for (int32 c = 0; c < channelCount; ++c)
            storeDevice<DeviceSample, swapped>(out + (size_t(i) * channelCount + c) * bytes,
                                               DeviceSample(src[c][i]));
}

} // namespace

template <class Format>
int32 IntegerConverter<Format>::toFloat(float* const* dst, const void* src, int32 frames, int32 channelCount)
{
    readIntegers<Format>(dst, src, frames, channelCount);
    return frames;
}

template <class Format>
int32 IntegerConverter<Format>::fromFloat(void* dst, const float* const* src, int32 frames,
                                          int32 channelCount)
{
    writeIntegers<Format>(dst, src, frames, channelCount);
    return frames;
}

template <class Format>
int32 IntegerConverter<Format>::toDouble(double* const* dst, const void* src, int32 frames,
                                         int32 channelCount)
{
    readIntegers<Format>(dst, src, frames, channelCount);
    return frames;
}

template <class Format>
int32 IntegerConverter<Format>::fromDouble(void* dst, const double* const* src, int32 frames,
                                           int32 channelCount)
{
    writeIntegers<Format>(dst, src, frames, channelCount);
    return frames;
}

template <class DeviceSample, bool swapped, bool mono>
int32 FloatFormatConverter<DeviceSample, swapped, mono>::toFloat(float* const* dst, const void* src,
                                                                 int32 frames, int32 channelCount)
{
    // A mono converter ignores channelCount and touches only dst[0], so it must not be given
    // interleaved data with more channels.
    readFloats<DeviceSample, swapped>(dst, src, frames, mono ? 1 : channelCount);
    return frames;
}

template <class DeviceSample, bool swapped, bool mono>
int32 FloatFormatConverter<DeviceSample, swapped, mono>::fromFloat(void* dst, const float* const* src,
                                                                   int32 frames, int32 channelCount)
{
    writeFloats<DeviceSample, swapped>(dst, src, frames, mono ? 1 : channelCount);
    return frames;
}

template <class DeviceSample, bool swapped, bool mono>
int32 FloatFormatConverter<DeviceSample, swapped, mono>::toDouble(double* const* dst, const void* src,
                                                                  int32 frames, int32 channelCount)
{
    readFloats<DeviceSample, swapped>(dst, src, frames, mono ? 1 : channelCount);
    return frames;
}

template <class DeviceSample, bool swapped, bool mono>
int32 FloatFormatConverter<DeviceSample, swapped, mono>::fromDouble(void* dst, const double* const* src,
                                                                    int32 frames, int32 channelCount)
{
    writeFloats<DeviceSample, swapped>(dst, src, frames, mono ? 1 : channelCount);
    return frames;
}

// The member templates are defined in this source file, so a converter class used elsewhere has to
// be instantiated here or it will not link. A new integer format needs a line in this list and a
// case in AudioToolBox::createConverter.
template class IntegerConverter<Int8Format>;
template class IntegerConverter<UInt8Format>;
template class IntegerConverter<Int16Format<false>>;
template class IntegerConverter<Int16Format<true>>;
template class IntegerConverter<Int24Format<false>>;
template class IntegerConverter<Int24Format<true>>;
template class IntegerConverter<Int32Format>;
template class IntegerConverter<Int32SwappedFormat>;
// All combinations of sample size, byte order and mono: 2 * 2 * 2 = 8 classes.
template class FloatFormatConverter<float, false, false>;
template class FloatFormatConverter<float, false, true>;
template class FloatFormatConverter<float, true, false>;
template class FloatFormatConverter<float, true, true>;
template class FloatFormatConverter<double, false, false>;
template class FloatFormatConverter<double, false, true>;
template class FloatFormatConverter<double, true, false>;
template class FloatFormatConverter<double, true, true>;

} // namespace Zyk
