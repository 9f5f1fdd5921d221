/*
 * Checks the functions that mix, copy, clear, scale, range-check and fade the samples of an
 * AudioBufferData. Most tests walk a table of cases: they fill fresh buffers with constant values,
 * set silence masks where these matter, apply one operation and compare whole channels with the
 * expected frames. The helpers read and write samples as double, so the same table serves both
 * precisions. Gains and values are mostly exact binary fractions, which is why the results can be
 * compared for equality.
 */
#include "Plugins/Ovado/audio/audiobuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace Zyk;

namespace
{

const char* precisionName(int32 precision)
{
    return precision == kDoublePrecision ? "double" : "float";
}

// Widening a float to double is exact, so comparing in double hides no difference.
double sampleAt(const AudioBufferData& buffer, int32 channel, int32 frame)
{
    if (buffer.precision == kDoublePrecision)
        return getChannels<double>(buffer)[channel][frame];
    return getChannels<float>(buffer)[channel][frame];
}

// A float buffer rounds the value, so exact checks need values that float can hold; 0.1 would not
// read back as 0.1.
void setSample(AudioBufferData& buffer, int32 channel, int32 frame, double value)
{
    if (buffer.precision == kDoublePrecision)
        getChannels<double>(buffer)[channel][frame] = value;
    else
        getChannels<float>(buffer)[channel][frame] = float(value);
}

// Every frame of the channel set to the value.
void fillChannel(AudioBufferData& buffer, int32 channel, double value)
{
    for (int32 i = 0; i < buffer.frameCount; ++i)
        setSample(buffer, channel, i, value);
}

void fillAll(AudioBufferData& buffer, double value)
{
    for (int32 c = 0; c < buffer.channelCount; ++c)
        fillChannel(buffer, c, value);
}

std::vector<double> channelSamples(const AudioBufferData& buffer, int32 channel)
{
    std::vector<double> samples;
    for (int32 i = 0; i < buffer.frameCount; ++i)
        samples.push_back(sampleAt(buffer, channel, i));
    return samples;
}

constexpr int32 kPrecisions[] = {kFloatPrecision, kDoublePrecision};

} // namespace

// Channel mappings of mixFrames, for every pair of precisions: source channel c holds 10^c and
// the destination starts at 1000 everywhere.
TEST(AudioBufferKernels, MixFramesMapsChannels)
{
    struct Case
    {
        int32 dstChannels;
        int32 srcChannels;
        float gain;
        std::vector<double> added; // what each destination channel gains
    };
    // Source channel c goes to destination c modulo the destination count when the source has more
    // channels; otherwise destination c takes source c modulo the source count. So 3 into 2 gives
    // 1 + 100 = 101 and 10, and 3 into 4 at gain 2 gives the last channel source 0 again, 2. Only
    // stereo into mono is halved, (1 + 10) / 2 = 5.5; three channels into one add up to the full
    // 111.
    const Case cases[] = {
        {2, 2, 1.0f, {1, 10}},    // one to one
        {2, 2, 0.5f, {0.5, 5}},   // with a gain
        {1, 2, 1.0f, {5.5}},      // stereo into mono: (left + right) / 2
        {1, 2, 0.5f, {2.75}},     // the halved gain on top of the caller's
        {2, 1, 1.0f, {1, 1}},     // mono into both sides
        {2, 3, 1.0f, {101, 10}},  // source 0 and 2 into 0, source 1 into 1
        {3, 2, 1.0f, {1, 10, 1}}, // round robin over the larger count
        {4, 3, 2.0f, {2, 20, 200, 2}},
        {1, 3, 1.0f, {111}},
        {3, 0, 1.0f, {0, 0, 0}}, // a source without channels adds nothing
        {0, 3, 1.0f, {}},
    };
    for (int32 dstPrecision : kPrecisions)
        for (int32 srcPrecision : kPrecisions)
            for (const Case& test : cases)
            {
                SCOPED_TRACE(std::to_string(test.srcChannels) + " into " + std::to_string(test.dstChannels) +
                             " at " + std::to_string(test.gain) + ", " + precisionName(srcPrecision) +
                             " into " + precisionName(dstPrecision));
                AudioBuffer dst(8, test.dstChannels, dstPrecision);
                AudioBuffer src(8, test.srcChannels, srcPrecision);
                fillAll(dst.getData(), 1000);
                // Powers of ten let the sum tell which sources arrived: 101 can only be sources 0
                // and 2.
                for (int32 c = 0; c < test.srcChannels; ++c)
                    fillChannel(src.getData(), c, std::pow(10.0, c));
                mixBuffer(dst.getData(), src.getData(), -1, test.gain);
                for (int32 c = 0; c < test.dstChannels; ++c)
                    EXPECT_EQ(channelSamples(dst.getData(), c),
                              std::vector<double>(8, 1000 + test.added[size_t(c)]))
                        << "channel " << c;
            }

    // A description without channels but with frames maps nothing, either way round.
    AudioBuffer three(8, 3, kFloatPrecision);
    fillAll(three.getData(), 1);
    // The frame count is set while there are no channels, so only the channel count can stop the
    // mix.
    AudioBufferData none;
    none.frameCount = 8;
    mixBuffer(none, three.getData(), -1, 1.0f);
    mixBuffer(three.getData(), none, -1, 1.0f);
    EXPECT_EQ(channelSamples(three.getData(), 2), std::vector<double>(8, 1));
}

// Ranges of mixFrames: negative frames mean the whole source; both buffers cut the count.
TEST(AudioBufferKernels, MixFramesCutsToBothBuffers)
{
    struct Case
    {
        int32 dstStart;
        int32 frames;
        int32 srcStart;
        std::vector<double> expected;
    };
    // Destination of 6 frames at 0, source of 4 frames 1, 2, 3, 4.
    const Case cases[] = {
        {0, -1, 0, {1, 2, 3, 4, 0, 0}}, {2, -1, 0, {0, 0, 1, 2, 3, 4}}, {4, -1, 0, {0, 0, 0, 0, 1, 2}},
        {1, 2, 1, {0, 2, 3, 0, 0, 0}},  {0, 9, 3, {4, 0, 0, 0, 0, 0}},  {6, -1, 0, {0, 0, 0, 0, 0, 0}},
        {0, -1, 4, {0, 0, 0, 0, 0, 0}}, {0, 0, 0, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.dstStart) + " " + std::to_string(test.frames) + " " +
                     std::to_string(test.srcStart));
        // The destination is not filled first, so the expected zeros rely on a new buffer starting
        // out cleared.
        AudioBuffer dst(6, 1, kFloatPrecision);
        AudioBuffer src(4, 1, kDoublePrecision);
        for (int32 i = 0; i < 4; ++i)
            setSample(src.getData(), 0, i, i + 1);
        mixFrames(dst.getData(), test.dstStart, src.getData(), test.frames, test.srcStart, 1.0f);
        EXPECT_EQ(channelSamples(dst.getData(), 0), test.expected);
    }
}

TEST(AudioBufferKernels, SilenceMasksOfMixAndCopy)
{
    // Buffers of 8 frames, 2 channels: the destination holds 5 with mask dstMask, the source 3
    // with srcMask; frames and starts as given.
    enum Operation
    {
        Mix,
        Copy
    };
    struct Case
    {
        const char* name;
        Operation operation;
        uint32 dstMask;
        uint32 srcMask;
        int32 dstStart;
        int32 frames;
        int32 srcStart;
        std::vector<double> expected; // channel 0 afterwards
        uint32 expectedMask;
    };
    const std::vector<double> five(8, 5);
    // Mask 3 marks both channels silent, whatever their samples hold. Mixing 3 into such a
    // destination therefore gives 3, not 5 + 3 = 8, while mask 1 leaves one channel unmarked and
    // the samples count. A silent source copied over all frames leaves the old 5s in place beneath
    // the new mask. When a copy covers only part of a silent destination, the mask has to go, so
    // the frames outside the part must really become zero or the old 5s would be heard.
    const Case cases[] = {
        {"mix from a silent source changes nothing", Mix, 0, 3, 0, -1, 0, five, 0},
        {"mix into a silent destination zeroes it first", Mix, 3, 0, 0, -1, 0, std::vector<double>(8, 3), 0},
        {"mix of a part into a silent destination", Mix, 3, 0, 2, 2, 0, {0, 0, 3, 3, 0, 0, 0, 0}, 0},
        {"a partial mask is not silence", Mix, 1, 1, 0, -1, 0, std::vector<double>(8, 8), 1},
        {"copy of a silent source over all frames moves the mask only", Copy, 0, 3, 0, -1, 0, five, 3},
        {"copy of a silent source over part zeroes that part",
         Copy,
         0,
         3,
         2,
         3,
         0,
         {5, 5, 0, 0, 0, 5, 5, 5},
         0},
        {"copy of a silent source from a later start zeroes",
         Copy,
         0,
         3,
         0,
         -1,
         1,
         {0, 0, 0, 0, 0, 0, 0, 5},
         0},
        {"copy over all of a silent destination keeps its samples", Copy, 3, 0, 0, -1, 0,
         std::vector<double>(8, 3), 0},
        {"copy over part of a silent destination zeroes the rest",
         Copy,
         3,
         0,
         2,
         3,
         0,
         {0, 0, 3, 3, 3, 0, 0, 0},
         0},
        {"copy keeps a partial destination mask", Copy, 2, 0, 0, 4, 0, {3, 3, 3, 3, 5, 5, 5, 5}, 2},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        AudioBuffer dst(8, 2, kFloatPrecision);
        AudioBuffer src(8, 2, kFloatPrecision);
        // Both buffers hold non-zero samples even where a mask calls them silent, so the result
        // shows whether the mask or the samples were used.
        fillAll(dst.getData(), 5);
        fillAll(src.getData(), 3);
        dst.getData().silenceMask = test.dstMask;
        src.getData().silenceMask = test.srcMask;
        if (test.operation == Mix)
            mixFrames(dst.getData(), test.dstStart, src.getData(), test.frames, test.srcStart, 1.0f);
        else
            copyFrames(dst.getData(), test.dstStart, src.getData(), test.frames, test.srcStart);
        EXPECT_EQ(channelSamples(dst.getData(), 0), test.expected);
        EXPECT_EQ(dst.getData().silenceMask, test.expectedMask);
    }
}

TEST(AudioBufferKernels, IsSilentNeedsEveryChannelMarked)
{
    struct Case
    {
        int32 channels;
        uint32 mask;
        bool silent;
    };
    // Bits above the channel count are ignored, as with mask 7 for 2 channels. With no channels,
    // mask 0 is not silent but mask 4 is. The cases around 32 channels guard the edge where the
    // mask fills the whole word: shifting a 32-bit 1 by 32 is undefined in C++, and a missing bit
    // 31 must still count as not silent.
    const Case cases[] = {{2, 0, false},   {2, 1, false},           {2, 3, true},
                          {2, 7, true},    {0, 0, false},           {0, 4, true},
                          {32, ~0u, true}, {32, 0x7fffffff, false}, {31, 0x7fffffff, true}};
    for (const Case& test : cases)
    {
        AudioBufferData data;
        data.channelCount = test.channels;
        data.silenceMask = test.mask;
        EXPECT_EQ(isSilent(data), test.silent) << test.channels << " channels, mask " << test.mask;
    }
}

TEST(AudioBufferKernels, CopyConvertsBetweenPrecisions)
{
    for (int32 dstPrecision : kPrecisions)
        for (int32 srcPrecision : kPrecisions)
        {
            SCOPED_TRACE(std::string(precisionName(srcPrecision)) + " into " + precisionName(dstPrecision));
            // The destination is shorter but has one channel more, so the copy must stop at 4
            // frames and leave the third channel alone.
            AudioBuffer dst(4, 3, dstPrecision);
            AudioBuffer src(6, 2, srcPrecision);
            fillAll(dst.getData(), 7);
            fillAll(src.getData(), 0.1);
            copyBuffer(dst.getData(), src.getData(), -1);
            // 0.1 as the source holds it, then as the destination can.
            const double source = srcPrecision == kDoublePrecision ? 0.1 : double(0.1f);
            const double expected = dstPrecision == kDoublePrecision ? source : double(float(source));
            EXPECT_EQ(channelSamples(dst.getData(), 0), std::vector<double>(4, expected));
            EXPECT_EQ(channelSamples(dst.getData(), 1), std::vector<double>(4, expected));
            EXPECT_EQ(channelSamples(dst.getData(), 2), std::vector<double>(4, 7)); // no source channel
        }
}

TEST(AudioBufferKernels, MixSamplesGainZeroIgnoresNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float dst[3] = {1, 2, 3};
    const float src[3] = {nan, nan, nan};
    // NaN times 0 is still NaN, so the samples survive only if a zero gain skips the arithmetic.
    mixSamples(dst, src, 3, 0.0f);
    EXPECT_EQ(dst[0], 1);
    EXPECT_EQ(dst[2], 3);
    double wide[2] = {1, 2};
    const double wideNaN[2] = {double(nan), double(nan)};
    mixSamples(wide, wideNaN, 2, 0.0f);
    EXPECT_EQ(wide[1], 2);

    // Float into double: the product is taken in float, then widened.
    double into[1] = {0};
    // The two ways differ here: three times the float third is about 1.00000003 in double but
    // rounds to 1 in float.
    const float third[1] = {1.0f / 3.0f};
    mixSamples(into, third, 1, 3.0f);
    EXPECT_EQ(into[0], double((1.0f / 3.0f) * 3.0f));
}

TEST(AudioBufferKernels, ClearFramesAndScale)
{
    for (int32 precision : kPrecisions)
    {
        SCOPED_TRACE(precisionName(precision));
        AudioBuffer buffer(12, 2, precision);
        fillAll(buffer.getData(), 1);
        // Ten frames are cleared from frame 0 on, leaving frames 10 and 11; trimming the count by
        // the start would have cleared only five. Channel -1 means all channels.
        clearFrames(buffer.getData(), -5, 10, -1); // the count is not shortened by the start
        std::vector<double> expected(12, 0);
        expected[10] = expected[11] = 1;
        EXPECT_EQ(channelSamples(buffer.getData(), 0), expected);
        EXPECT_EQ(channelSamples(buffer.getData(), 1), expected);

        fillAll(buffer.getData(), 1);
        clearFrames(buffer.getData(), 8, 100, 1); // one channel, cut at the end
        EXPECT_EQ(channelSamples(buffer.getData(), 0), std::vector<double>(12, 1));
        EXPECT_EQ(channelSamples(buffer.getData(), 1),
                  (std::vector<double>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0}));

        fillAll(buffer.getData(), 4);
        scaleBuffer(buffer.getData(), 0.25f);
        EXPECT_EQ(channelSamples(buffer.getData(), 1), std::vector<double>(12, 1));
        scaleBuffer(buffer.getData(), 0.0f);
        EXPECT_EQ(channelSamples(buffer.getData(), 0), std::vector<double>(12, 0));
    }

    // A gain of exactly 1 touches no sample: a signalling NaN would come back quiet otherwise.
    AudioBuffer buffer(4, 1, kFloatPrecision);
    const uint32 signalling = 0x7f800001;
    float* samples = getChannels<float>(buffer.getData())[0];
    // The pattern goes in and out by memcpy and is compared as an integer, because a NaN never
    // equals itself and float arithmetic could change its bits.
    std::memcpy(&samples[2], &signalling, sizeof(float));
    scaleBuffer(buffer.getData(), 1.0f);
    uint32 bits = 0;
    std::memcpy(&bits, &samples[2], sizeof(float));
    EXPECT_EQ(bits, signalling);
}

TEST(AudioBufferKernels, DownMixAndUpMix)
{
    for (int32 precision : kPrecisions)
    {
        SCOPED_TRACE(precisionName(precision));
        AudioBuffer buffer(6, 4, precision);
        for (int32 c = 0; c < 4; ++c)
            fillChannel(buffer.getData(), c, c + 1);
        // The first four frames become the average (1 + 2 + 3 + 4) / 4 = 2.5. Frames 4 and 5 keep
        // channel 0's own 1, and the other channels are only read.
        mixDownToFirstChannel(buffer.getData(), 4);
        EXPECT_EQ(channelSamples(buffer.getData(), 0), (std::vector<double>{2.5, 2.5, 2.5, 2.5, 1, 1}));
        EXPECT_EQ(channelSamples(buffer.getData(), 3), std::vector<double>(6, 4));

        copyFirstChannelToAll(buffer.getData(), -1);
        for (int32 c = 1; c < 4; ++c)
            EXPECT_EQ(channelSamples(buffer.getData(), c), channelSamples(buffer.getData(), 0));

        // More frames than the buffer holds stop at its end.
        fillChannel(buffer.getData(), 0, 8);
        copyFirstChannelToAll(buffer.getData(), 100);
        EXPECT_EQ(channelSamples(buffer.getData(), 2), std::vector<double>(6, 8));

        // With one channel the average is the channel itself.
        AudioBuffer mono(4, 1, precision);
        fillAll(mono.getData(), 3);
        mixDownToFirstChannel(mono.getData(), -1);
        EXPECT_EQ(channelSamples(mono.getData(), 0), std::vector<double>(4, 3));
    }
}

TEST(AudioBufferKernels, CheckSampleRange)
{
    struct Case
    {
        double sample;
        int32 frames;
        bool inRange;
    };
    // The limits of plus and minus 10000 are themselves in range. Over 3 frames only frames 0 to 2
    // are looked at, so the bad sample at frame 3 goes unnoticed. Asking for 9 frames of an
    // 8-frame buffer fails even though every sample is 0.
    const Case cases[] = {{10000, -1, true},  {10000.5, -1, false}, {-10000, -1, true}, {-10000.5, -1, false},
                          {10000.5, 3, true}, {0, 8, true},         {0, 9, false}};
    for (int32 precision : kPrecisions)
        for (const Case& test : cases)
        {
            AudioBuffer buffer(8, 2, precision);
            setSample(buffer.getData(), 1, 3, test.sample); // frame 3 of the second channel
            EXPECT_EQ(checkSampleRange(buffer.getData(), test.frames), test.inRange)
                << precisionName(precision) << " " << test.sample << " over " << test.frames;
        }
}

TEST(AudioBufferKernels, GainRampsAndFades)
{
    // 8-frame buffers of ones (with silentFrames and so on as named), channel 0 afterwards.
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*apply)(AudioBufferData&);
        std::vector<double> expected;
    };
    // A ramp spreads its change over the frame count, so the end gain would fall on the frame
    // after it: 0 to 1 over 4 stops at 0.75. From start -2 two frames remain, giving steps of 1/2.
    // With t as the fraction of the fade done, the curved values equal 2t^3 up to the middle, less
    // 8(t - 1/2)^3 beyond it: frame 6 of 8 has t = 0.75 and gives 0.84375 - 0.125 = 0.71875. The
    // fade-out runs the same values backwards.
    const Case cases[] = {
        {"ramp 0 to 1 over 4",
         [](AudioBufferData& b) { applyGainRamp(b, 0, 1, 0, 4); },
         {0, 0.25, 0.5, 0.75, 1, 1, 1, 1}},
        // The step follows the shortened count.
        {"ramp from a negative start",
         [](AudioBufferData& b) { applyGainRamp(b, 0, 1, -2, 4); },
         {0, 0.5, 1, 1, 1, 1, 1, 1}},
        {"ramp cut at the end",
         [](AudioBufferData& b) { applyGainRamp(b, 1, 0, 6, 4); },
         {1, 1, 1, 1, 1, 1, 1, 0.5}},
        {"curved fade-in",
         [](AudioBufferData& b) { applyFadeCurve(b, 0, 8, true, 8); },
         {0, 0.00390625, 0.03125, 0.10546875, 0.25, 0.47265625, 0.71875, 0.91796875}},
        {"curved fade-out",
         [](AudioBufferData& b) { applyFadeCurve(b, 0, 8, false, 8); },
         {1, 0.91796875, 0.71875, 0.47265625, 0.25, 0.10546875, 0.03125, 0.00390625}},
        {"fade curve of no length",
         [](AudioBufferData& b) { applyFadeCurve(b, 0, 0, true, 8); },
         {1, 1, 1, 1, 1, 1, 1, 1}},
        {"fadeIn after silence, straight",
         [](AudioBufferData& b) { fadeIn(b, 2, 4, false); },
         {0, 0, 0, 0.25, 0.5, 0.75, 1, 1}},
        {"fadeIn after silence, curved",
         [](AudioBufferData& b) { fadeIn(b, 1, 4, true); },
         {0, 0, 0.03125, 0.25, 0.71875, 1, 1, 1}},
        {"fadeIn silence longer than the buffer",
         [](AudioBufferData& b) { fadeIn(b, 20, 4, false); },
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"fadeOut straight, then silence",
         [](AudioBufferData& b) { fadeOut(b, 2, 4, false); },
         {1, 1, 1, 0.75, 0.5, 0.25, 0, 0}},
        {"fadeOut curved, then silence",
         [](AudioBufferData& b) { fadeOut(b, 1, 4, true); },
         {1, 1, 0.71875, 0.25, 0.03125, 0, 0, 0}},
        {"fadeOut reaching the end",
         [](AudioBufferData& b) { fadeOut(b, 4, 4, false); },
         {1, 1, 1, 1, 1, 0.75, 0.5, 0.25}},
    };
    for (int32 precision : kPrecisions)
        for (const Case& test : cases)
        {
            SCOPED_TRACE(std::string(test.name) + ", " + precisionName(precision));
            AudioBuffer buffer(8, 2, precision);
            fillAll(buffer.getData(), 1);
            test.apply(buffer.getData());
            EXPECT_EQ(channelSamples(buffer.getData(), 0), test.expected);
            // Both channels must get the same gain at the same frame.
            EXPECT_EQ(channelSamples(buffer.getData(), 1), test.expected);
        }
}

TEST(AudioBufferKernels, FadeOutRampsDownToTheLastStepAndClearsTheRest)
{
    for (int32 precision : kPrecisions)
    {
        SCOPED_TRACE(precisionName(precision));
        AudioBuffer buffer(256, 1, precision);
        fillAll(buffer.getData(), 1);
        // The fade starts at frame 100 with gain 1 and falls by 1/50 = 0.02 per frame, so its last
        // frame, 149, is still at 1 - 49 * 0.02 = 0.02.
        fadeOut(buffer.getData(), 100, 50, false);
        const std::vector<double> samples = channelSamples(buffer.getData(), 0);
        EXPECT_EQ(samples[99], 1);
        EXPECT_EQ(samples[100], 1);
        // 0.02 has no exact binary form, so the ramp is compared with a tolerance, unlike the
        // untouched and cleared frames around it.
        for (int32 i = 100; i < 150; ++i)
            EXPECT_NEAR(samples[size_t(i)], 1 - (i - 100) * 0.02, 1e-5) << i;
        EXPECT_NEAR(samples[149], 0.02, 1e-5);
        // The cleared frames must be exactly zero; ASSERT stops at the first that is not, instead
        // of reporting up to 106 failures.
        for (int32 i = 150; i < 256; ++i)
            ASSERT_EQ(samples[size_t(i)], 0) << i;
    }
}
