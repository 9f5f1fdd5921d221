/*
 * Checks the buffer's memory layout, what resizing keeps or refuses, and how copying treats
 * silence masks, unequal shapes and mixed sample formats.
 */
#include "dspkit/audiobuffer.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace DSPKit;

namespace
{

AudioBuffer filled(int32 frames, int32 channels, float value)
{
    AudioBuffer buffer;
    buffer.resize(frames, channels, 0, true);
    for (int32 c = 0; c < channels; ++c)
        for (int32 i = 0; i < frames; ++i)
            buffer.floatChannel(c)[i] = value;
    return buffer;
}

} // namespace

TEST(AudioBuffer, ChannelsStartOn32ByteBoundariesInOneBlock)
{
    AudioBuffer buffer;
    ASSERT_TRUE(buffer.resize(3, 2, 0, true));
    // Three floats take 12 bytes, which round up to 32 per channel; the expected 96 bytes are
    // those two channels and 32 more.
    EXPECT_EQ(buffer.getBlockSize(), 96);
    for (int32 c = 0; c < 2; ++c)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.floatChannel(c)) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<char*>(buffer.floatChannel(1)) -
                  reinterpret_cast<char*>(buffer.floatChannel(0)),
              32);
}

TEST(AudioBuffer, ResizeToNoFramesFreesTheBlockAndKeepsTheChannels)
{
    AudioBuffer buffer;
    ASSERT_TRUE(buffer.resize(64, 2, 0, true));
    buffer.floatChannel(0)[5] = 0.5f;
    // The last argument is false here, and the sample written above must survive the call.
    ASSERT_TRUE(buffer.resize(64, 2, 0, false)); // same shape: samples kept
    EXPECT_EQ(buffer.floatChannel(0)[5], 0.5f);
    ASSERT_TRUE(buffer.resize(0, 2, 0, false));
    EXPECT_EQ(buffer.getChannelCount(), 2);
    EXPECT_EQ(buffer.getFrameCount(), 0);
    EXPECT_EQ(buffer.getBlockSize(), 0);
}

TEST(AudioBuffer, MoreChannelsThanThePointerTableHoldsAreRefused)
{
    AudioBuffer buffer;
    ASSERT_TRUE(buffer.resize(16, 2, 0, true));
    buffer.floatChannel(1)[3] = 0.25f;
    // One channel over the limit must fail without touching the existing channels or samples,
    // while exactly kMaxChannels is accepted below. Note that allocate takes the channels first
    // and resize the frames.
    EXPECT_FALSE(buffer.resize(16, AudioBuffer::kMaxChannels + 1, 0, true));
    EXPECT_FALSE(buffer.allocate(AudioBuffer::kMaxChannels + 1, 16, 0, true));
    EXPECT_EQ(buffer.getChannelCount(), 2);
    EXPECT_EQ(buffer.floatChannel(1)[3], 0.25f);
    EXPECT_TRUE(buffer.resize(16, AudioBuffer::kMaxChannels, 0, true));
}

TEST(AudioBuffer, CopyingSilenceCopiesTheMaskOrZeroesTheCommonFrames)
{
    AudioBuffer silent = filled(100, 2, 0.0f);
    // Mask 3 sets bits 0 and 1, one for each of the two channels.
    silent.setSilenceMask(3);
    AudioBuffer same = filled(100, 2, 1.0f);
    same.copyFrom(silent);
    EXPECT_EQ(same.getSilenceMask(), 3u);
    EXPECT_EQ(same.floatChannel(0)[10], 1.0f); // samples untouched

    AudioBuffer longer = filled(200, 2, 1.0f);
    longer.setSilenceMask(0);
    longer.copyFrom(silent);
    // Only 100 of the 200 frames are overwritten, so the mask must stay clear: frame 99 becomes
    // zero and frame 100 keeps its 1.0.
    EXPECT_EQ(longer.getSilenceMask(), 0u);
    EXPECT_EQ(longer.floatChannel(1)[99], 0.0f);
    EXPECT_EQ(longer.floatChannel(1)[100], 1.0f);
}

TEST(AudioBuffer, CopiesConvertBetweenFloatAndDouble)
{
    AudioBuffer source = filled(10, 1, 0.375f);
    AudioBuffer wide;
    // The third argument, 1, selects double samples. The target is shorter and has one channel
    // more than the source, so frame 7 is the last one copied and channel 1 must read zero.
    ASSERT_TRUE(wide.resize(8, 2, 1, true));
    wide.copyFrom(source);
    // 0.375 is exact in both float and double, which allows an exact comparison.
    EXPECT_EQ(wide.doubleChannel(0)[7], 0.375);
    EXPECT_EQ(wide.doubleChannel(1)[7], 0.0);
    AudioBuffer copy(wide);
    EXPECT_EQ(copy.getSampleShift(), 1);
    EXPECT_EQ(copy.doubleChannel(0)[3], 0.375);
}
