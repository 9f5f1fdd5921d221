// The sixteen sample-format converters behind IFloatConverter, one per device format, and the
// single-sample formulas they are built from. Every conversion's arithmetic is fixed to the bit:
// which precision each step runs in, how integers are rounded and where dither enters, so that
// a device's bytes are the same on every build.
//
// Writing to an integer format clips to ±1 and, while FloatConverterBase::ditherEnabled is set,
// adds TPDF dither drawn from the calling thread's own generator (all but
// Int32SwappedConverter). A NaN sample is written as 0.
//
// Converters are made by AudioToolBox::createConverter and owned by the caller's reference; they
// hold no state, so one may serve any thread, and none allocates or locks while converting.
#pragma once

#include "Plugins/Ovado/audio/iaudiotoolbox.h"
#include "platform/base/refcounted.h"

#include <cstring>

namespace Zyk
{

namespace SampleConversion
{

// 2^-31: the weight of a 32-bit integer's least significant bit at full scale 1.
constexpr double kInt32Weight = 1.0 / 2147483648.0;
// 2^-7: the same for 8-bit samples.
constexpr double kInt8Weight = 1.0 / 128.0;
// The 32-bit integer scale of a full-scale sample.
constexpr double kInt32FullScale = 2147483647.0;

// Clips to ±1. A NaN, which no comparison catches, becomes 0: converting it to an integer
// would be undefined.
template <class Sample>
inline Sample clip(Sample x)
{
    if (x < Sample(-1))
        return Sample(-1);
    if (x > Sample(1))
        return Sample(1);
    return x == x ? x : Sample(0);
}

inline float clamp(float x, float min, float max)
{
    return x < min ? min : (x > max ? max : x);
}

// ±1 → -2147483646 .. 2147483647: x × (2^31 - 1) + 0.5 in double, truncated toward zero.
template <class Sample>
inline int32 toInt32(Sample x)
{
    return int32(double(clip(x)) * kInt32FullScale + 0.5);
}

// ±1 → -127 .. 127, truncated toward zero, in the sample's precision.
template <class Sample>
inline int8 toInt8(Sample x)
{
    return int8(clip(x) * Sample(127));
}

// ±1 → 1 .. 255 around 128, in the sample's precision.
template <class Sample>
inline uint8 toUInt8(Sample x)
{
    return uint8(clip(x) * Sample(127) + Sample(128.5));
}

inline float int32ToFloat(int32 v)
{
    return float(double(v) * kInt32Weight);
}

template <class Sample>
inline Sample int8ToSample(int8 v)
{
    return Sample(v) * Sample(kInt8Weight);
}

template <class Sample>
inline Sample uint8ToSample(uint8 v)
{
    return Sample(int32(v) - 128) * Sample(kInt8Weight);
}

inline float swapBytes(float x)
{
    uint32 bits;
    std::memcpy(&bits, &x, sizeof(bits));
    bits = __builtin_bswap32(bits);
    std::memcpy(&x, &bits, sizeof(bits));
    return x;
}

inline double swapBytes(double x)
{
    uint64 bits;
    std::memcpy(&bits, &x, sizeof(bits));
    bits = __builtin_bswap64(bits);
    std::memcpy(&x, &bits, sizeof(bits));
    return x;
}

// The dither generator's recurrence, on a state the caller keeps: draws 0 .. 32767.
inline int32 nextDitherValue(uint32& state)
{
    state = state * 214013u + 2531011u;
    return int32((state >> 16) & 0x7FFF);
}

// One dither sequence at an output depth: each sample gets the offset of half a step of that
// depth plus the difference of two successive draws (triangular noise of one step peak).
template <class Sample>
struct DitherState
{
    int32 previous = 0;
    int32 fullScale;
    Sample scale;
    Sample offset;

    explicit DitherState(int32 bits)
        : fullScale(int32(uint32(1) << (bits - 1))), scale(Sample(1.0 / (32767.0 * double(fullScale)))),
          offset(Sample(1.0 / (2.0 * double(fullScale))))
    {
    }

    Sample step(Sample x, uint32& generator)
    {
        const int32 r = nextDitherValue(generator);
        const Sample t = x + offset;
        const Sample y = t + Sample(r - previous) * scale;
        previous = r;
        return y;
    }
};

} // namespace SampleConversion

class FloatConverterBase : public RefCounted<IFloatConverter>
{
public:
    // Dither for integer output formats. Set once from the configuration ("Media.AudioFile" /
    // "defaultDither", true unless configured) when the module starts, before any device runs;
    // only read afterwards.
    static bool ditherEnabled;
};

// Integer formats, in the device's interleaved layout. Format is a description of one format
// (its size, byte order, rounding and whether it dithers), defined beside the code.
template <class Format>
class IntegerConverter : public FloatConverterBase
{
public:
    int32 toFloat(float* const* dst, const void* src, int32 frames, int32 channelCount) override;
    int32 fromFloat(void* dst, const float* const* src, int32 frames, int32 channelCount) override;
    int32 toDouble(double* const* dst, const void* src, int32 frames, int32 channelCount) override;
    int32 fromDouble(void* dst, const double* const* src, int32 frames, int32 channelCount) override;
};

// Floating formats: DeviceSample float or double, bytes reversed when swapped, and for mono
// the device block taken as channel 0 alone.
template <class DeviceSample, bool swapped, bool mono>
class FloatFormatConverter : public FloatConverterBase
{
public:
    int32 toFloat(float* const* dst, const void* src, int32 frames, int32 channelCount) override;
    int32 fromFloat(void* dst, const float* const* src, int32 frames, int32 channelCount) override;
    int32 toDouble(double* const* dst, const void* src, int32 frames, int32 channelCount) override;
    int32 fromDouble(void* dst, const double* const* src, int32 frames, int32 channelCount) override;
};

struct Int8Format;
struct UInt8Format;
template <bool swapped>
struct Int16Format;
template <bool swapped>
struct Int24Format;
struct Int32Format;
struct Int32SwappedFormat;

// Signed 8-bit; writes truncate x × 127 in the host precision.
class Int8Converter final : public IntegerConverter<Int8Format>
{
};
// Unsigned 8-bit, 128 = zero; writes truncate x × 127 + 128.5 in the host precision.
class UInt8Converter final : public IntegerConverter<UInt8Format>
{
};
// 16-bit in host and in reversed byte order: the upper half of the 32-bit rounding, in float.
class Int16Converter final : public IntegerConverter<Int16Format<false>>
{
};
class Int16SwappedConverter final : public IntegerConverter<Int16Format<true>>
{
};
// Packed 24-bit (3 bytes a sample): the upper three bytes of the 32-bit rounding, in float.
class Int24Converter final : public IntegerConverter<Int24Format<false>>
{
};
class Int24SwappedConverter final : public IntegerConverter<Int24Format<true>>
{
};
// 32-bit in host order: full double precision both ways for double buffers.
class Int32Converter final : public IntegerConverter<Int32Format>
{
};
// 32-bit in reversed order: float precision both ways, and never dithered.
class Int32SwappedConverter final : public IntegerConverter<Int32SwappedFormat>
{
};
class Float32Converter final : public FloatFormatConverter<float, false, false>
{
};
class Float32MonoConverter final : public FloatFormatConverter<float, false, true>
{
};
class Float32SwappedConverter final : public FloatFormatConverter<float, true, false>
{
};
class Float32SwappedMonoConverter final : public FloatFormatConverter<float, true, true>
{
};
class Float64Converter final : public FloatFormatConverter<double, false, false>
{
};
class Float64MonoConverter final : public FloatFormatConverter<double, false, true>
{
};
class Float64SwappedConverter final : public FloatFormatConverter<double, true, false>
{
};
class Float64SwappedMonoConverter final : public FloatFormatConverter<double, true, true>
{
};

} // namespace Zyk
