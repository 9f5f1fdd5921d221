/*
 * Checks the converters between channel buffers of float or double samples and interleaved device
 * blocks, and the AudioToolBox that creates them. A Format selects the converter class, and the
 * write and read helpers run it over guarded buffers, so that the tests compare exact bytes and
 * notice writes past the end. Dither is one static switch shared by every converter, with a noise
 * generator per thread. Tests that depend on it therefore set the switch for their own scope and
 * use a new thread where the noise must be repeatable. The last test starts the kernel, which can
 * happen once per process.
 */
#include "Plugins/Ovado/audio/audiotoolbox.h"
#include "Plugins/Ovado/audio/floatconverter.h"
#include "Plugins/Ovado/audio/resampler.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/settings/configuration.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

using namespace Zyk;

namespace
{

using Bytes = std::vector<uint8>;

// The four arguments of createConverter, in its order, so that a table of cases can name a
// converter class by its format.
struct Format
{
    // In the tables below 0 is used for signed integers, 1 for floating point and 2 for unsigned
    // 8-bit samples.
    int32 sampleType;
    int32 bits;
    int32 channelCount; // as given to createConverter: 1 picks the single-channel float classes
    // Any value other than 0 puts the most significant byte first. The table of classes uses 7 to
    // show that it is not compared with 1.
    int32 swapped;
};

// The result is null for a format without a converter, so callers check it before use. The
// returned pointer owns the reference that createConverter hands over.
SharedPtr<IFloatConverter> make(const Format& format)
{
    return SharedPtr<IFloatConverter>::adopt(AudioToolBox::getInstance().createConverter(
        format.sampleType, format.bits, format.channelCount, format.swapped));
}

// Writes frames of host samples (given frame by frame, channel by channel) into a device block
// of the expected size plus a guard byte, through fromFloat or fromDouble.
template <class Sample>
Bytes write(IFloatConverter& converter, const std::vector<double>& host, int32 channels, size_t deviceBytes)
{
    // The host list must hold whole frames: 4 values for 2 channels make 2 frames, and a remainder
    // would be dropped by the division.
    const int32 frames = int32(host.size()) / channels;
    auto buffers = std::vector<std::vector<Sample>>(size_t(channels));
    std::vector<const Sample*> pointers;
    for (int32 c = 0; c < channels; ++c)
    {
        // Takes the interleaved list apart. With 2 channels, frame 1 of channel 0 is host[2] and
        // goes to position 1 of buffer 0.
        for (int32 i = 0; i < frames; ++i)
            buffers[size_t(c)].push_back(Sample(host[size_t(i * channels + c)]));
        // Taken only once the channel is filled, because push_back may move the storage and leave
        // an earlier pointer dangling. The outer vector has its full size from the start, so the
        // buffers themselves do not move.
        pointers.push_back(buffers[size_t(c)].data());
    }
    // One byte more than the converter should write. The filler also makes bytes it skipped
    // visible in the comparison.
    Bytes device(deviceBytes + 1, 0xEE);
    int32 answered = 0;
    // Chosen at compile time, since the pointers have the type of just one of the two calls and
    // the other would not compile.
    if constexpr (sizeof(Sample) == 4)
        answered = converter.fromFloat(device.data(), pointers.data(), frames, channels);
    else
        answered = converter.fromDouble(device.data(), pointers.data(), frames, channels);
    EXPECT_EQ(answered, frames);
    EXPECT_EQ(device.back(), 0xEE) << "wrote past the block";
    // Removes the guard, so the caller gets a block of exactly the expected size.
    device.pop_back();
    return device;
}

// Reads a device block into channel buffers (each one sample longer, as a guard) and answers the
// samples frame by frame, channel by channel.
template <class Sample>
std::vector<double> read(IFloatConverter& converter, const Bytes& device, int32 channels, int32 frames)
{
    // -7 lies outside the range of the samples read here, so an overwritten guard is noticed, and
    // so is a frame that was never filled.
    std::vector<std::vector<Sample>> buffers(size_t(channels),
                                             std::vector<Sample>(size_t(frames) + 1, Sample(-7)));
    std::vector<Sample*> pointers;
    for (auto& buffer : buffers)
        pointers.push_back(buffer.data());
    int32 answered = 0;
    if constexpr (sizeof(Sample) == 4)
        answered = converter.toFloat(pointers.data(), device.data(), frames, channels);
    else
        answered = converter.toDouble(pointers.data(), device.data(), frames, channels);
    EXPECT_EQ(answered, frames);
    std::vector<double> host;
    // Puts the channels back in frame order, so the result can be compared with the same list that
    // write takes. Widening a float to double is exact and adds no error of its own.
    for (int32 i = 0; i < frames; ++i)
        for (int32 c = 0; c < channels; ++c)
            host.push_back(double(buffers[size_t(c)][size_t(i)]));
    for (auto& buffer : buffers)
        EXPECT_EQ(buffer.back(), Sample(-7)) << "wrote past the frames";
    return host;
}

// Turns the bytes into text so that a failed comparison prints readable dumps: {0x00, 0x7f}
// becomes "00 7f".
std::string hex(const Bytes& bytes)
{
    std::string text;
    static const char digits[] = "0123456789abcdef";
    for (uint8 b : bytes)
    {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Bits that combine, kBoth being 1 | 2. A 0 in a case means that this direction is not checked.
enum Precisions
{
    kFloat = 1,
    kDouble = 2,
    kBoth = 3,
};

// Restores the dither switch whatever a test leaves it at.
class DitherSwitch
{
public:
    // The switch is static, so it changes for all converters and threads. The old value is saved
    // before the new one is set, and nested objects restore it in reverse order.
    explicit DitherSwitch(bool on) : saved(FloatConverterBase::ditherEnabled)
    {
        FloatConverterBase::ditherEnabled = on;
    }
    // Runs on every way out of the scope, including the return that a failed ASSERT makes.
    ~DitherSwitch() { FloatConverterBase::ditherEnabled = saved; }

private:
    bool saved;
};

// The integer formats all say one channel but are also used with two or three, since the count
// only decides the class for floating point. Those formats therefore come in pairs, with 2 for the
// class that handles several channels and 1 for the single-channel class.
const Format kInt8{0, 8, 1, 0}, kInt16{0, 16, 1, 0}, kInt16Swapped{0, 16, 1, 1}, kInt24{0, 24, 1, 0},
    kInt24Swapped{0, 24, 1, 1}, kInt32{0, 32, 1, 0}, kInt32Swapped{0, 32, 1, 1}, kUInt8{2, 8, 1, 0},
    kFloat32{1, 32, 2, 0}, kFloat32Mono{1, 32, 1, 0}, kFloat32Swapped{1, 32, 2, 1},
    kFloat32SwappedMono{1, 32, 1, 1}, kFloat64{1, 64, 2, 0}, kFloat64Mono{1, 64, 1, 0},
    kFloat64Swapped{1, 64, 2, 1}, kFloat64SwappedMono{1, 64, 1, 1};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// Every converter class, written without dither and read back: host samples (frame by frame,
// channel by channel) against the device bytes, in the precisions named.
TEST(FloatConverter, GoldenBytes)
{
    // Writing and reading are marked separately because many values do not survive the round trip.
    // In 16 bits 1.0 is clipped to 0x7fff, which reads back as 32767 / 32768 = 0.999969482421875.
    struct Case
    {
        const char* name;
        Format format;
        int32 channels;
        std::vector<double> host;
        Bytes device;
        int32 writes; // precisions whose writing gives device from host
        int32 reads;  // precisions whose reading gives host from device
    };
    // The integer classes differ in scale and rounding. In 16 bits 0.5 becomes 16384 (0x4000) and
    // -1e-9 is rounded down to -1 (0xffff). Signed 8 bits turns 1.0 into 127, -1.0 into -127 and
    // 0.5 into 63, while unsigned 8 bits turns 0.5 into 192, 64 above the centre. Writing -1.0 in
    // 32 bits gives 0x80000002, but the reading cases begin with 0x80000000. The largest 32-bit
    // value reads as 1.0 in float, which has too few digits for 1 - 2^-31, and as
    // 0.9999999995343387 in double.
    const Case cases[] = {
        {"Int16Converter",
         kInt16,
         1,
         {1.0, -1.0, 0.5, 0.0},
         {0xff, 0x7f, 0x00, 0x80, 0x00, 0x40, 0x00, 0x00},
         kBoth,
         0},
        {"Int16Converter below zero rounds down", kInt16, 1, {-1e-9}, {0xff, 0xff}, kBoth, 0},
        {"Int16Converter clips", kInt16, 1, {2.0, -3.0}, {0xff, 0x7f, 0x00, 0x80}, kBoth, 0},
        {"Int16Converter reads", kInt16, 1, {0.999969482421875, -1.0}, {0xff, 0x7f, 0x00, 0x80}, 0, kBoth},
        {"Int16Converter two channels", kInt16, 2, {0.5, -0.5}, {0x00, 0x40, 0x00, 0xc0}, kBoth, kBoth},
        {"Int16Converter three channels",
         kInt16,
         3,
         {0.5, -0.5, 0.25},
         {0x00, 0x40, 0x00, 0xc0, 0x00, 0x20},
         kBoth,
         kBoth},
        {"Int16SwappedConverter",
         kInt16Swapped,
         1,
         {1.0, -1.0, 0.5, -1e-9},
         {0x7f, 0xff, 0x80, 0x00, 0x40, 0x00, 0xff, 0xff},
         kBoth,
         0},
        {"Int16SwappedConverter reads",
         kInt16Swapped,
         1,
         {0.999969482421875, -1.0},
         {0x7f, 0xff, 0x80, 0x00},
         0,
         kBoth},
        {"Int24Converter",
         kInt24,
         1,
         {1.0, -1.0, 0.5},
         {0xff, 0xff, 0x7f, 0x00, 0x00, 0x80, 0x00, 0x00, 0x40},
         kBoth,
         0},
        {"Int24Converter reads",
         kInt24,
         1,
         {0.99999988079071044921875, -1.0, 0.5},
         {0xff, 0xff, 0x7f, 0x00, 0x00, 0x80, 0x00, 0x00, 0x40},
         0,
         kBoth},
        {"Int24SwappedConverter",
         kInt24Swapped,
         2,
         {1.0, -1.0, 0.5, 0.0},
         {0x7f, 0xff, 0xff, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00},
         kBoth,
         0},
        {"Int24SwappedConverter reads",
         kInt24Swapped,
         1,
         {0.99999988079071044921875, -1.0},
         {0x7f, 0xff, 0xff, 0x80, 0x00, 0x00},
         0,
         kBoth},
        {"Int32Converter",
         kInt32,
         1,
         {1.0, -1.0, 0.5, 2.0},
         {0xff, 0xff, 0xff, 0x7f, 0x02, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40, 0xff, 0xff, 0xff, 0x7f},
         kBoth,
         0},
        {"Int32Converter reads in double",
         kInt32,
         1,
         {0.9999999995343387, -1.0, 0.5},
         {0xff, 0xff, 0xff, 0x7f, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40},
         0,
         kDouble},
        {"Int32Converter reads in float",
         kInt32,
         1,
         {1.0, -1.0, 0.5},
         {0xff, 0xff, 0xff, 0x7f, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40},
         0,
         kFloat},
        {"Int32SwappedConverter",
         kInt32Swapped,
         1,
         {1.0, -1.0, 0.5},
         {0x7f, 0xff, 0xff, 0xff, 0x80, 0x00, 0x00, 0x02, 0x40, 0x00, 0x00, 0x00},
         kBoth,
         0},
        // Single precision on the way in, also for double buffers.
        {"Int32SwappedConverter reads",
         kInt32Swapped,
         1,
         {1.0, -1.0, 0.5},
         {0x7f, 0xff, 0xff, 0xff, 0x80, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00},
         0,
         kBoth},
        {"Int8Converter", kInt8, 1, {1.0, -1.0, 0.5, -0.5, 0.0}, {0x7f, 0x81, 0x3f, 0xc1, 0x00}, kBoth, 0},
        {"Int8Converter reads", kInt8, 1, {-1.0, 0.9921875, 0.0}, {0x80, 0x7f, 0x00}, 0, kBoth},
        {"Int8Converter, either byte order", {0, 8, 1, 1}, 1, {1.0, -0.5}, {0x7f, 0xc1}, kBoth, 0},
        {"UInt8Converter", kUInt8, 1, {-1.0, 0.0, 1.0, 0.5}, {0x01, 0x80, 0xff, 0xc0}, kBoth, 0},
        {"UInt8Converter reads", kUInt8, 1, {-1.0, 0.9921875, 0.0}, {0x00, 0xff, 0x80}, 0, kBoth},
        {"Float32Converter",
         kFloat32,
         2,
         {1.0, -2.0},
         {0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0xc0},
         kBoth,
         kBoth},
        {"Float32MonoConverter",
         kFloat32Mono,
         1,
         {1.0, 0.5},
         {0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0x3f},
         kBoth,
         kBoth},
        {"Float32SwappedConverter",
         kFloat32Swapped,
         3,
         {1.0, -2.0, 0.5},
         {0x3f, 0x80, 0x00, 0x00, 0xc0, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00},
         kBoth,
         kBoth},
        {"Float32SwappedMonoConverter",
         kFloat32SwappedMono,
         1,
         {1.0},
         {0x3f, 0x80, 0x00, 0x00},
         kBoth,
         kBoth},
        {"Float64Converter",
         kFloat64,
         2,
         {1.0, -2.0},
         {0, 0, 0, 0, 0, 0, 0xf0, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0xc0},
         kBoth,
         kBoth},
        {"Float64MonoConverter", kFloat64Mono, 1, {1.0}, {0, 0, 0, 0, 0, 0, 0xf0, 0x3f}, kBoth, kBoth},
        {"Float64SwappedConverter",
         kFloat64Swapped,
         2,
         {1.0, -2.0},
         {0x3f, 0xf0, 0, 0, 0, 0, 0, 0, 0xc0, 0, 0, 0, 0, 0, 0, 0},
         kBoth,
         kBoth},
        {"Float64SwappedMonoConverter",
         kFloat64SwappedMono,
         1,
         {1.0},
         {0x3f, 0xf0, 0, 0, 0, 0, 0, 0},
         kBoth,
         kBoth},
        // A double written to a float format is rounded; read into a float buffer likewise.
        {"Float32MonoConverter rounds doubles", kFloat32Mono, 1, {0.1}, {0xcd, 0xcc, 0xcc, 0x3d}, kDouble, 0},
        {"Float64MonoConverter rounds to float buffers",
         kFloat64Mono,
         1,
         {double(0.1f)},
         {0x9a, 0x99, 0x99, 0x99, 0x99, 0x99, 0xb9, 0x3f},
         0,
         kFloat},
    };
    // The expected bytes hold without noise only, so dither stays off for the whole table.
    const DitherSwitch off(false);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        auto converter = make(test.format);
        ASSERT_NE(converter, nullptr);
        // The host list counts samples, not frames: the case with three channels and three values
        // is a single frame.
        const int32 frames = int32(test.host.size()) / test.channels;
        if (test.writes & kFloat)
        {
            // The size of the expected block sets the size of the buffer, so a converter that
            // writes more than the case lists hits the guard byte.
            EXPECT_EQ(hex(write<float>(*converter, test.host, test.channels, test.device.size())),
                      hex(test.device))
                << "fromFloat";
        }
        if (test.writes & kDouble)
        {
            EXPECT_EQ(hex(write<double>(*converter, test.host, test.channels, test.device.size())),
                      hex(test.device))
                << "fromDouble";
        }
        if (test.reads & kFloat)
        {
            // Float buffers cannot hold every double, so the expected values take the same
            // rounding before the exact comparison.
            std::vector<double> expected;
            for (double value : test.host)
                expected.push_back(double(float(value)));
            EXPECT_EQ(read<float>(*converter, test.device, test.channels, frames), expected) << "toFloat";
        }
        if (test.reads & kDouble)
        {
            // Compared without tolerance: the values listed for double must be met to the last
            // bit.
            EXPECT_EQ(read<double>(*converter, test.device, test.channels, frames), test.host) << "toDouble";
        }
    }
}

TEST(FloatConverter, RoundTripAndSingleChannelClasses)
{
    const DitherSwitch off(false);
    auto int8 = make(kInt8);
    // The 8-bit scales differ by direction: writing multiplies 1.0 up to 127, and reading divides
    // by 128, so full scale does not come back as 1.0.
    const Bytes written = write<float>(*int8, {1.0}, 1, 1);
    EXPECT_EQ(read<float>(*int8, written, 1, 1), std::vector<double>{0.9921875}); // 127 / 128

    // A single-channel float converter converts channel 0 only, whatever count it is given.
    for (const Format& format : {kFloat32Mono, kFloat32SwappedMono, kFloat64Mono, kFloat64SwappedMono})
    {
        auto converter = make(format);
        const size_t bytes = size_t(format.bits / 8);
        float left[2] = {1.0f, 1.0f};
        float right[2] = {-2.0f, -2.0f};
        const float* channels[2] = {left, right};
        // Room for 2 frames of 2 channels. The single-channel class fills only the first half: at
        // 32 bits, 8 of the 16 bytes, and the rest must keep the filler.
        Bytes device(4 * bytes, 0xEE);
        converter->fromFloat(device.data(), channels, 2, 2);
        EXPECT_EQ(Bytes(device.begin() + long(2 * bytes), device.end()), Bytes(2 * bytes, 0xEE))
            << format.bits;
        // The 5s mark what is not written. Channel 0 becomes 1.0 in both frames and channel 1 must
        // stay as it is.
        float into[2][2] = {{5, 5}, {5, 5}};
        float* intoChannels[2] = {into[0], into[1]};
        converter->toFloat(intoChannels, device.data(), 2, 2);
        EXPECT_EQ(into[0][1], 1.0f);
        EXPECT_EQ(into[1][0], 5.0f);
    }

    // Nothing converts for no frames, and the frames are answered unchanged.
    auto int16 = make(kInt16);
    Bytes untouched(4, 0xEE);
    float sample = 0.5f;
    const float* one[1] = {&sample};
    EXPECT_EQ(int16->fromFloat(untouched.data(), one, 0, 1), 0);
    // A negative count comes back as it was given and is not turned into 0, so a caller cannot
    // read the answer as a number of converted frames without checking its sign.
    EXPECT_EQ(int16->fromFloat(untouched.data(), one, -3, 1), -3);
    EXPECT_EQ(untouched, Bytes(4, 0xEE));
}

TEST(FloatConverter, NaNIsWrittenAsZero)
{
    // One NaN frame followed by one frame of real silence, so each block below is two samples
    // long.
    const std::vector<double> host{kNaN, 0.0};
    for (bool dither : {false, true})
    {
        const DitherSwitch setting(dither);
        // The block expected without dither for each integer format. Silence is 0 for the signed
        // ones but 0x80, the centre of the range, for unsigned 8 bits.
        const std::pair<Format, Bytes> formats[] = {
            {kInt8, {0, 0}},
            {kUInt8, {0x80, 0x80}},
            {kInt16, {0, 0, 0, 0}},
            {kInt16Swapped, {0, 0, 0, 0}},
            {kInt24, {0, 0, 0, 0, 0, 0}},
            {kInt24Swapped, {0, 0, 0, 0, 0, 0}},
            {kInt32, {0, 0, 0, 0, 0, 0, 0, 0}},
            {kInt32Swapped, {0, 0, 0, 0, 0, 0, 0, 0}},
        };
        for (const auto& [format, zero] : formats)
        {
            SCOPED_TRACE(std::to_string(format.bits) + " bits, type " + std::to_string(format.sampleType) +
                         (format.swapped ? ", swapped" : "") + (dither ? ", dither" : ""));
            auto converter = make(format);
            // The NaN frame holds silence, dither or not: NaN plus noise is still NaN.
            const size_t frameBytes = zero.size() / 2;
            // Half the block is the first frame, for example 3 of the 6 bytes in 24 bits.
            const Bytes silence(zero.begin(), zero.begin() + long(frameBytes));
            const Bytes asFloat = write<float>(*converter, host, 1, zero.size());
            const Bytes asDouble = write<double>(*converter, host, 1, zero.size());
            EXPECT_EQ(Bytes(asFloat.begin(), asFloat.begin() + long(frameBytes)), silence);
            EXPECT_EQ(Bytes(asDouble.begin(), asDouble.begin() + long(frameBytes)), silence);
            // With dither on, the second frame is an ordinary 0.0 that may carry noise, so the
            // whole block is compared only with dither off.
            if (!dither)
            {
                EXPECT_EQ(asFloat, zero);
                EXPECT_EQ(asDouble, zero);
            }
        }
    }
}

TEST(FloatConverter, DitherFollowsTheThreadsGenerator)
{
    // The generator's first draws from its start.
    uint32 state = 1;
    std::vector<int32> draws;
    for (int32 i = 0; i < 8; ++i)
        draws.push_back(SampleConversion::nextDitherValue(state));
    EXPECT_EQ(draws, (std::vector<int32>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358}));

    // On a new thread the generator starts afresh: the sequence is the same every time.
    const DitherSwitch on(true);
    // One step of 16 bits is 2^-15, so the two values of 2^-16 lie half a step from 0, where the
    // noise decides which way they go.
    const std::vector<double> host{0,    0.5,   -0.5,  std::ldexp(1.0, -16), -std::ldexp(1.0, -16),
                                   0.25, 0.999, -0.999};
    // The second run shows that the first one left no generator state behind for the next thread.
    for (int32 run = 0; run < 2; ++run)
    {
        Bytes written;
        // A generator that has already been used would continue its sequence, so converting on the
        // test's own thread would depend on which tests ran before. The lambda fills a local of
        // the loop, which is why the thread is joined before that local is read.
        std::thread thread(
            [&]
            {
                auto converter = make(kInt16);
                written = write<float>(*converter, host, 1, 16);
            });
        thread.join();
        // Read in pairs with the low byte first. The noise lifts 0.5 to 0x4001, one above the
        // 0x4000 written without dither, while -0.5 stays at 0xc000. The half steps end up at 1
        // and -1.
        EXPECT_EQ(hex(written), "00 00 01 40 00 c0 01 00 ff ff 00 20 df 7f 21 80");
    }
}

TEST(FloatConverter, DitherNoiseStaysWithinItsBounds)
{
    const DitherSwitch on(true);
    // 32-bit host order from doubles: every sample of 0 lands within the noise of one step, the
    // first of a call (one draw, no difference) at or above the offset's.
    auto converter = make(kInt32);
    // A new thread gives the same noise on every run, so the bound is tested against fixed values
    // and cannot fail by chance.
    std::thread thread(
        [&]
        {
            const std::vector<double> zeros(64, 0.0);
            const Bytes written = write<double>(*converter, zeros, 1, 64 * 4);
            for (size_t i = 0; i < 64; ++i)
            {
                // Builds the value from its bytes, low byte first. The shifts are done unsigned
                // because the top byte may reach the sign bit; ff ff ff ff becomes -1 in the final
                // cast.
                const int32 value =
                    int32(uint32(written[4 * i]) | (uint32(written[4 * i + 1]) << 8) |
                          (uint32(written[4 * i + 2]) << 16) | (uint32(written[4 * i + 3]) << 24));
                EXPECT_LE(std::abs(value), 2) << i; // one step of 32 bits, rounded
            }
        });
    thread.join();

    // Int32SwappedConverter never dithers.
    auto swapped = make(kInt32Swapped);
    // 1e-9 is about two steps of 32 bits, small enough for added noise to show in the bytes.
    const std::vector<double> host{0.0, 0.25, -0.75, 1e-9, 0.123456789};
    Bytes withDither;
    Bytes withoutDither;
    for (bool dither : {true, false})
    {
        const DitherSwitch setting(dither);
        // Selects which of the two blocks this pass fills, so both are still there to compare
        // after the loop.
        Bytes& into = dither ? withDither : withoutDither;
        into = write<float>(*swapped, host, 1, host.size() * 4);
        const Bytes fromDouble = write<double>(*swapped, host, 1, host.size() * 4);
        // 0.123456789 has no exact float, and the difference is several steps of 32 bits. Equal
        // bytes from both calls therefore mean that this class also takes doubles through single
        // precision.
        EXPECT_EQ(fromDouble, into);
    }
    EXPECT_EQ(withDither, withoutDither);
}

// Goes through the format table in both directions: each supported combination must give exactly
// its class, and the others must give null.
TEST(AudioToolBox, CreatesConvertersForItsFormatsOnly)
{
    AudioToolBox& toolBox = AudioToolBox::getInstance();
    struct Case
    {
        Format format;
        const std::type_info* kind; // null: no converter
    };
    // The channel count matters for floating point alone, where 1 picks the single-channel class
    // and any other count listed, 0 included, picks the general one. The 8-bit classes ignore the
    // byte order, since one byte has none. The last six cases are a width missing for its type or
    // an unknown type.
    const Case cases[] = {
        {{0, 8, 1, 0}, &typeid(Int8Converter)},
        {{0, 8, 5, 1}, &typeid(Int8Converter)},
        {{0, 16, 1, 0}, &typeid(Int16Converter)},
        {{0, 16, 2, 7}, &typeid(Int16SwappedConverter)},
        {{0, 24, 1, 0}, &typeid(Int24Converter)},
        {{0, 24, 1, 1}, &typeid(Int24SwappedConverter)},
        {{0, 32, 1, 0}, &typeid(Int32Converter)},
        {{0, 32, 1, 1}, &typeid(Int32SwappedConverter)},
        {{1, 32, 1, 0}, &typeid(Float32MonoConverter)},
        {{1, 32, 2, 0}, &typeid(Float32Converter)},
        {{1, 32, 1, 1}, &typeid(Float32SwappedMonoConverter)},
        {{1, 32, 0, 1}, &typeid(Float32SwappedConverter)},
        {{1, 64, 1, 0}, &typeid(Float64MonoConverter)},
        {{1, 64, 8, 0}, &typeid(Float64Converter)},
        {{1, 64, 1, 1}, &typeid(Float64SwappedMonoConverter)},
        {{1, 64, 2, 1}, &typeid(Float64SwappedConverter)},
        {{2, 8, 1, 0}, &typeid(UInt8Converter)},
        {{2, 8, 1, 1}, &typeid(UInt8Converter)},
        {{0, 12, 1, 0}, nullptr},
        {{1, 16, 1, 0}, nullptr},
        {{2, 16, 1, 0}, nullptr},
        {{0, 0, 1, 0}, nullptr},
        {{3, 8, 1, 0}, nullptr},
        {{-1, 32, 1, 0}, nullptr},
    };
    for (const Case& test : cases)
    {
        const Format& f = test.format;
        auto converter = SharedPtr<IFloatConverter>::adopt(
            toolBox.createConverter(f.sampleType, f.bits, f.channelCount, f.swapped));
        // Names the failing case by its four arguments, since the cases carry no name of their
        // own.
        const std::string key = std::to_string(f.sampleType) + ", " + std::to_string(f.bits) + ", " +
                                std::to_string(f.channelCount) + ", " + std::to_string(f.swapped);
        if (!test.kind)
        {
            EXPECT_EQ(converter, nullptr) << key;
            continue;
        }
        ASSERT_NE(converter, nullptr) << key;
        // Applied to the object and not to the pointer, typeid gives the class that was really
        // created. It matches that class only, where a dynamic_cast would also accept one derived
        // from it.
        EXPECT_EQ(typeid(*converter.get()), *test.kind) << key;
        // A successful query hands over a reference, which is released here. The refused one after
        // it adds none, so there is nothing to release.
        void* object = nullptr;
        ASSERT_EQ(converter->queryInterface(IFloatConverter::iid, &object), kResultOk);
        static_cast<IFloatConverter*>(object)->release();
        EXPECT_EQ(converter->queryInterface(IAudioToolBox::iid, &object), kNoInterface);
    }

    // The toolbox hands over new objects, so the pointers adopt them and release them at the end
    // of the test.
    auto linear = SharedPtr<IResampler>::adopt(toolBox.createResampler(AudioToolBox::kLinearResampler));
    auto cubic = SharedPtr<IResampler>::adopt(toolBox.createResampler(AudioToolBox::kCubicResampler));
    EXPECT_NE(dynamic_cast<LinearResampler*>(linear.get()), nullptr);
    EXPECT_NE(dynamic_cast<CubicResampler*>(cubic.get()), nullptr);
    EXPECT_EQ(toolBox.createResampler(2), nullptr);
}

TEST(AudioToolBox, IsAClassOfTheMediaNamespace)
{
    // Created by its name through the class registry, which works only if the class is registered
    // in this program. The caller owns the new object, hence adopt.
    auto object =
        SharedPtr<Object>::adopt(Kernel::instance().getClassRegistry().createObject("AudioToolBox"));
    ASSERT_NE(object, nullptr);
    // The ID is compared in full, so a change to it cannot pass unnoticed by code that finds the
    // class through it.
    EXPECT_EQ(object->getMetaClass().getClassID(),
              UID(0x281FB535, 0x62A7, 0x4484, 0xA2, 0xDA, 0x1D, 0xE5, 0xB7, 0xE3, 0x74, 0x7D));
    EXPECT_STREQ(object->getMetaClass().getNamespace(), "Media");
    void* toolBox = nullptr;
    ASSERT_EQ(object->queryInterface(IAudioToolBox::iid, &toolBox), kResultOk);
    static_cast<IAudioToolBox*>(toolBox)->release();
    // Both calls must answer with the same object, so users of the shared toolbox can compare or
    // keep its address.
    EXPECT_EQ(&AudioToolBox::getInstance(), &AudioToolBox::getInstance());
    // No module offers a toolbox class to this program's plug-in manager.
    EXPECT_EQ(AudioToolBox::createToolBox(UIDBytes{}), nullptr);
}

TEST(FloatConverter, DitherSwitchIsReadFromTheConfigurationAtStart)
{
    // A value configured before the module starts is kept and read (an integer 0: off). The
    // kernel starts once per process, so a repeated run has nothing left to show.
    if (Kernel::instance().isStarted())
        GTEST_SKIP() << "the kernel starts once per process";
    // Set to true first, so that finding false afterwards can only come from the configured value.
    // DitherSwitch is not used, so the switch stays off, which is harmless to the tests above that
    // depend on it because they set it themselves.
    FloatConverterBase::ditherEnabled = true;
    // Must come before initialize, which is when the value is read.
    Configuration::Registry::instance().setValue("Media.AudioFile", "defaultDither", Variant(int32(0)));
    ASSERT_TRUE(Kernel::instance().initialize());
    EXPECT_FALSE(FloatConverterBase::ditherEnabled);
    Variant value;
    // Read back to show that starting the module did not replace the configured 0 with a default.
    ASSERT_TRUE(Configuration::Registry::instance().getValue(value, "Media.AudioFile", "defaultDither"));
    EXPECT_EQ(value.asInt(), 0);
}
