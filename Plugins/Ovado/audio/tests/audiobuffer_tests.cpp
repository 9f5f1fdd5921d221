/*
 * Checks how AudioBuffer lays out, keeps, frees and copies its sample memory. Tests that expect
 * the samples to survive fill them with number, make the call and ask numbered whether any value
 * moved; tests that expect fresh memory use allZero. Failed allocations are provoked through the
 * global allocator, and the very next call must use up the failure, or it would hit a later
 * allocation.
 */
#include "Plugins/Ovado/audio/audiobuffer.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/objects/metaclassregistry.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/imemoryallocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace Zyk;

namespace
{

uintptr_t address(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer);
}

// Looks at raw bytes, so one check serves both precisions: a sample takes 4 << precision bytes, 4
// for precision 0 and 8 for precision 1. Padding after a channel is not examined, and a negative
// zero would count as non-zero.
bool allZero(const AudioBuffer& buffer)
{
    const AudioBufferData& data = buffer.getData();
    const size_t bytes = size_t(data.frameCount) * (size_t(4) << data.precision);
    for (int32 c = 0; c < data.channelCount; ++c)
    {
        const auto* samples = static_cast<const unsigned char*>(data.channels[c]);
        for (size_t i = 0; i < bytes; ++i)
            if (samples[i] != 0)
                return false;
    }
    return true;
}

// Fills the float channels with distinct values: channel c, frame i holds c * 1000 + i.
void number(AudioBuffer& buffer)
{
    for (int32 c = 0; c < buffer.getChannelCount(); ++c)
        for (int32 i = 0; i < buffer.getFrameCount(); ++i)
            getChannels<float>(buffer.getData())[c][i] = float(c * 1000 + i);
}

// The exact comparison works because the values are small whole numbers, which float holds without
// rounding.
bool numbered(const AudioBuffer& buffer)
{
    for (int32 c = 0; c < buffer.getChannelCount(); ++c)
        for (int32 i = 0; i < buffer.getFrameCount(); ++i)
            if (getChannels<float>(buffer.getData())[c][i] != float(c * 1000 + i))
                return false;
    return true;
}

} // namespace

TEST(AudioBuffer, ResizeLaysChannelsOutAligned)
{
    struct Case
    {
        int32 frames;
        int32 channels;
        int32 precision;
        size_t stride; // bytes from one channel to the next
        size_t blockSize;
    };
    // The stride is the channel's bytes rounded up to a multiple of 32, and the block is all
    // strides plus 32 bytes. For 100 float frames in 2 channels, 400 bytes round up to 416, and 2
    // * 416 + 32 = 864. One frame in 32 channels still costs 32 bytes per channel: 32 * 32 + 32 =
    // 1056.
    const Case cases[] = {
        {256, 1, 0, 1024, 1056}, {256, 1, 1, 2048, 2080}, {100, 2, 0, 416, 864},
        {100, 2, 1, 800, 1632},  {1, 32, 0, 32, 1056},    {9, 3, 1, 96, 320},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.frames) + " frames, " + std::to_string(test.channels) +
                     " channels, precision " + std::to_string(test.precision));
        AudioBuffer buffer;
        getChannels<float>(buffer.getData()); // an empty buffer has a table of null channels
        ASSERT_TRUE(buffer.resize(test.frames, test.channels, test.precision, true));
        const AudioBufferData& data = buffer.getData();
        EXPECT_EQ(data.frameCount, test.frames);
        EXPECT_EQ(data.channelCount, test.channels);
        EXPECT_EQ(data.precision, test.precision);
        EXPECT_EQ(data.silenceMask, 0u);
        EXPECT_EQ(buffer.getBlockSize(), test.blockSize);
        for (int32 c = 0; c < test.channels; ++c)
        {
            EXPECT_EQ(address(data.channels[c]) % 32, 0u) << c;
            EXPECT_EQ(address(data.channels[c]) - address(data.channels[0]), size_t(c) * test.stride) << c;
        }
        EXPECT_TRUE(allZero(buffer));
    }
}

TEST(AudioBuffer, ResizeKeepsOrFreesTheSamples)
{
    AudioBuffer buffer(64, 2, kFloatPrecision);
    number(buffer);
    // A non-zero mask reveals a resize that resets the description although nothing changed.
    buffer.getData().silenceMask = 2;
    const void* channel = buffer.getData().channels[0];
    // The same description changes nothing, not even with clear.
    EXPECT_TRUE(buffer.resize(64, 2, kFloatPrecision, true));
    EXPECT_EQ(buffer.getData().channels[0], channel);
    EXPECT_TRUE(numbered(buffer));
    EXPECT_EQ(buffer.getData().silenceMask, 2u);

    // No frames: the samples go, one channel stays.
    EXPECT_TRUE(buffer.resize(0, 1, kFloatPrecision, true));
    EXPECT_EQ(buffer.getChannelCount(), 1);
    EXPECT_EQ(buffer.getFrameCount(), 0);
    EXPECT_EQ(buffer.getBlockSize(), 0u);
    EXPECT_EQ(buffer.getData().channels[0], nullptr);

    // freeSamples keeps the precision.
    ASSERT_TRUE(buffer.resize(16, 1, kDoublePrecision, false));
    buffer.freeSamples();
    EXPECT_EQ(buffer.getChannelCount(), 0);
    EXPECT_EQ(buffer.getFrameCount(), 0);
    EXPECT_EQ(buffer.getPrecision(), kDoublePrecision);
    EXPECT_EQ(buffer.getData().channels[0], nullptr);
}

TEST(AudioBuffer, FailedAllocationKeepsTheOldSamples)
{
    AudioBuffer buffer(64, 2, kFloatPrecision);
    number(buffer);
    buffer.getData().silenceMask = 1;
    // Equal values alone could come from a copy, so the addresses are compared as well.
    const void* channels[2] = {buffer.getData().channels[0], buffer.getData().channels[1]};

    GetMemoryAllocator().failNextAllocations(1);
    // The request differs in frames, channels and precision, so a field changed before the
    // allocation failed would show up below.
    EXPECT_FALSE(buffer.resize(128, 4, kDoublePrecision, true));
    EXPECT_EQ(buffer.getFrameCount(), 64);
    EXPECT_EQ(buffer.getChannelCount(), 2);
    EXPECT_EQ(buffer.getPrecision(), kFloatPrecision);
    EXPECT_EQ(buffer.getData().silenceMask, 1u);
    // 64 float frames take 256 bytes per channel: 2 * 256 + 32 = 544.
    EXPECT_EQ(buffer.getBlockSize(), 544u);
    EXPECT_EQ(buffer.getData().channels[0], channels[0]);
    EXPECT_EQ(buffer.getData().channels[1], channels[1]);
    EXPECT_TRUE(numbered(buffer));

    // The memory is back: the same request succeeds.
    EXPECT_TRUE(buffer.resize(128, 4, kDoublePrecision, true));
    EXPECT_EQ(buffer.getFrameCount(), 128);
    EXPECT_TRUE(allZero(buffer));
}

TEST(AudioBuffer, RefusesChannelCountsAndPrecisionsItHasNoRoomFor)
{
    struct Case
    {
        int32 frames;
        int32 channels;
        int32 precision;
    };
    // 33 is the first count above the limit and is refused even with no frames to store. Negative
    // counts and precisions on either side of 0 and 1 are refused too, and a refusal must leave
    // the existing buffer as it was.
    const Case refused[] = {{64, 33, 0}, {0, 33, 0}, {64, 100, 1}, {64, -1, 0}, {64, 2, 2}, {64, 2, -1}};
    for (const Case& test : refused)
    {
        SCOPED_TRACE(std::to_string(test.frames) + " " + std::to_string(test.channels) + " " +
                     std::to_string(test.precision));
        AudioBuffer buffer(64, 2, kFloatPrecision);
        number(buffer);
        EXPECT_FALSE(buffer.resize(test.frames, test.channels, test.precision, true));
        EXPECT_EQ(buffer.getFrameCount(), 64);
        EXPECT_EQ(buffer.getChannelCount(), 2);
        EXPECT_EQ(buffer.getPrecision(), kFloatPrecision);
        EXPECT_TRUE(numbered(buffer));
    }
    // The limit itself is allowed. The constructor returns no status, so the channel count shows
    // whether it took effect.
    AudioBuffer full(8, 32, kFloatPrecision);
    EXPECT_EQ(full.getChannelCount(), 32);
}

TEST(AudioBuffer, CloneIsDeep)
{
    AudioBuffer source(40, 3, kDoublePrecision);
    // Sixty-fourths are exact in binary, and the values differ from frame to frame, so a shifted
    // or shortened copy cannot pass.
    for (int32 c = 0; c < 3; ++c)
        for (int32 i = 0; i < 40; ++i)
            getChannels<double>(source.getData())[c][i] = c + i / 64.0;
    source.getData().silenceMask = 4; // a partly silent buffer keeps its mask in the copy

    auto copy = SharedPtr<Object>::adopt(source.clone());
    // A plain pointer to the object that copy holds; it must not be used after copy is gone.
    auto* buffer = unknown_cast<AudioBuffer>(static_cast<IObject*>(copy.get()));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->getFrameCount(), 40);
    EXPECT_EQ(buffer->getChannelCount(), 3);
    EXPECT_EQ(buffer->getPrecision(), kDoublePrecision);
    EXPECT_EQ(buffer->getData().silenceMask, 4u);
    for (int32 c = 0; c < 3; ++c)
    {
        // Different addresses prove that the copy has its own samples and does not share the
        // source's.
        EXPECT_NE(buffer->getData().channels[c], source.getData().channels[c]);
        for (int32 i = 0; i < 40; ++i)
            ASSERT_EQ(getChannels<double>(buffer->getData())[c][i], c + i / 64.0);
    }

    // An empty buffer gives an empty buffer of the same description.
    AudioBuffer empty;
    auto emptyCopy = SharedPtr<Object>::adopt(empty.clone());
    auto* emptyBuffer = unknown_cast<AudioBuffer>(static_cast<IObject*>(emptyCopy.get()));
    ASSERT_NE(emptyBuffer, nullptr);
    EXPECT_EQ(emptyBuffer->getFrameCount(), 0);
    EXPECT_EQ(emptyBuffer->getChannelCount(), 1);
    EXPECT_EQ(emptyBuffer->getBlockSize(), 0u);

    // With memory refused, clone returns null rather than a buffer without its samples.
    GetMemoryAllocator().failNextAllocations(1);
    EXPECT_EQ(source.clone(), nullptr);
}

// An object made from its class name must start in the default state: one channel, no frames,
// float.
TEST(AudioBuffer, IsCreatedByClassName)
{
    auto object = SharedPtr<Object>::adopt(Kernel::instance().getClassRegistry().createObject("AudioBuffer"));
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->getMetaClass().getName(), "AudioBuffer");
    auto* buffer = unknown_cast<AudioBuffer>(static_cast<IObject*>(object.get()));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->getChannelCount(), 1);
    EXPECT_EQ(buffer->getFrameCount(), 0);
    EXPECT_EQ(buffer->getPrecision(), kFloatPrecision);
}
