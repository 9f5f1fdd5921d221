// The input rings: what they report valid while blocks arrive, with and without gaps, and what
// a reader gets back for positions inside, before and after that span.
#include "app/audio/portbuffer.h"
#include "dspkit/audiobuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace Vantorin::QX;
using Zyk::int32;
using Zyk::int64;

namespace
{

// Every sample carries its device position, so a read shows exactly which samples it got.
float sampleAt(int64 position)
{
    return float(position % (int64(1) << 24)); // exact in a float
}

void feed(PortBuffer& buffer, int64 position, int32 frames)
{
    std::vector<float> block(static_cast<size_t>(frames));
    for (int32 i = 0; i < frames; i++)
        block[size_t(i)] = sampleAt(position + i);
    Devices::ProcessTimeInfo time;
    time.samplePosition = position;
    buffer.process(block.data(), frames, time);
}

// The read's samples are those of positions from position on.
void expectSamplesFrom(const std::vector<float>& samples, int64 position, int32 count, const char* what)
{
    for (int32 i = 0; i < count; i++)
        ASSERT_EQ(samples[size_t(i)], sampleAt(position + i)) << what << ", sample " << i;
}

} // namespace

TEST(PortBuffer, NothingValidBeforeTheFirstBlock)
{
    PortMeteringBuffer buffer(3);
    EXPECT_EQ(buffer.getDirection(), PortProcessor::kInput);
    EXPECT_EQ(buffer.getPortIndex(), 3);
    EXPECT_EQ(buffer.getPriority(), 100000);
    EXPECT_EQ(buffer.getCapacity(), 32768);
    std::vector<float> out(16);
    int64 start = 0, length = 0;
    EXPECT_FALSE(buffer.getRange(start, length));
    EXPECT_EQ(buffer.read(out.data(), 0, 16), -1);
    EXPECT_FALSE(buffer.readLatest(out.data(), 16));
    EXPECT_EQ(buffer.position(), -1);
    EXPECT_EQ(buffer.channelCount(), 1);
    EXPECT_EQ(buffer.sampleRate(), 44100.0f);
}

// A plain ring is sized by its first prepare (100 blocks) and keeps that size; the metering
// ring keeps its 32768 frames and takes the rate.
TEST(PortBuffer, PrepareSizesOnlyAnEmptyRing)
{
    PortBuffer buffer(0);
    EXPECT_EQ(buffer.getCapacity(), 0);
    feed(buffer, 0, 64); // no ring yet: ignored
    int64 start = 0, length = 0;
    EXPECT_FALSE(buffer.getRange(start, length));
    buffer.prepare(256, 48000.0);
    EXPECT_EQ(buffer.getCapacity(), 25600);
    buffer.prepare(512, 96000.0);
    EXPECT_EQ(buffer.getCapacity(), 25600);

    PortMeteringBuffer metering(0);
    metering.prepare(512, 48000.0);
    EXPECT_EQ(metering.getCapacity(), 32768);
    EXPECT_EQ(metering.sampleRate(), 48000.0f);
    metering.setCapacity(4096);
    EXPECT_EQ(metering.getCapacity(), 4096);
    EXPECT_FALSE(metering.getRange(start, length));
}

// Continuous 512-frame blocks: the span grows to capacity - 2 blocks (31744) and no further, and
// a read anywhere in it, across the ring's wrap too, returns exactly those positions.
TEST(PortBuffer, ContinuousBlocksKeepTwoBlocksOfMargin)
{
    PortMeteringBuffer buffer(0);
    buffer.prepare(512, 48000.0);
    const int64 first = 7000;
    int64 start = 0, length = 0;
    for (int32 b = 0; b < 200; b++)
    {
        feed(buffer, first + int64(b) * 512, 512);
        ASSERT_TRUE(buffer.getRange(start, length));
        ASSERT_EQ(start + length, first + int64(b + 1) * 512);
        ASSERT_EQ(length, std::min<int64>(int64(b + 1) * 512, 31744)) << "block " << b;
    }
    EXPECT_EQ(buffer.position(), start + length);

    struct Case
    {
        const char* what;
        int64 offset; // from the span's start
        int32 count;
        int32 copied;
    };
    const Case cases[] = {
        {"the whole span", 0, 31744, 31744},
        {"the newest samples", 31744 - 100, 100, 100},
        {"across the ring's end", 30000, 1744, 1744},
        {"more than remain", 31000, 5000, 744},
        {"at the end", 31744, 10, 0},
        {"before the span", -1, 10, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<float> out(size_t(c.count), -1.0f);
        EXPECT_EQ(buffer.read(out.data(), start + c.offset, c.count), c.copied) << c.what;
        if (c.copied > 0)
            expectSamplesFrom(out, start + c.offset, c.copied, c.what);
    }
}

// A block that does not follow the end starts the ring over: only its samples are found.
TEST(PortBuffer, AGapStartsTheRingOver)
{
    PortMeteringBuffer buffer(0);
    for (int32 b = 0; b < 40; b++)
        feed(buffer, int64(b) * 512, 512);
    feed(buffer, 500000, 512);
    int64 start = 0, length = 0;
    ASSERT_TRUE(buffer.getRange(start, length));
    EXPECT_EQ(start, 500000);
    EXPECT_EQ(length, 512);
    std::vector<float> out(512);
    EXPECT_EQ(buffer.read(out.data(), 39 * 512, 512), 0);
    EXPECT_EQ(buffer.read(out.data(), 500000, 512), 512);
    expectSamplesFrom(out, 500000, 512, "after the gap");
    EXPECT_FALSE(buffer.readLatest(out.data(), 513));
}

// The analysis' 16384 samples: refused until that many are valid, then found on every tick,
// also when no block came since.
TEST(PortBuffer, ReadLatestOnceEnoughSamplesExist)
{
    PortMeteringBuffer buffer(0);
    buffer.prepare(512, 48000.0);
    std::vector<float> out(16384);
    for (int32 b = 0; b < 31; b++)
    {
        feed(buffer, int64(b) * 512, 512);
        ASSERT_FALSE(buffer.readLatest(out.data(), 16384)) << "block " << b;
    }
    feed(buffer, 31 * 512, 512);
    ASSERT_TRUE(buffer.readLatest(out.data(), 16384));
    expectSamplesFrom(out, 0, 16384, "first read");
    ASSERT_TRUE(buffer.readLatest(out.data(), 16384));
    feed(buffer, 32 * 512, 512);
    ASSERT_TRUE(buffer.readLatest(out.data(), 16384));
    expectSamplesFrom(out, 512, 16384, "after one more block");

    DSPKit::AudioBuffer block;
    ASSERT_TRUE(block.allocate(1, 16384, 0, true));
    ASSERT_TRUE(buffer.read(block, 16384));
    EXPECT_EQ(block.floatChannel(0)[16383], sampleAt(33 * 512 - 1));
}

// Blocks longer than half the ring leave no room for the margin: nothing is ever valid.
TEST(PortBuffer, BlocksOverHalfTheRingNeverValid)
{
    PortMeteringBuffer buffer(0);
    std::vector<float> out(16);
    for (int32 b = 0; b < 4; b++)
    {
        feed(buffer, int64(b) * 20000, 20000);
        int64 start = 0, length = 0;
        EXPECT_FALSE(buffer.getRange(start, length)) << "block " << b;
        EXPECT_FALSE(buffer.readLatest(out.data(), 16)) << "block " << b;
        EXPECT_EQ(buffer.position(), -1);
    }
}

// The audio thread writes blocks while the main thread reads the newest samples: every read
// that succeeds holds consecutive positions ending at a block's end, never a mix of an old and
// a new block; once the writer stops, the newest samples are found.
TEST(PortBuffer, ReadsBesideTheWritingThreadAreWholeOrDropped)
{
    constexpr int32 kFrames = 512;
    constexpr int32 kBlocks = 4000;
    constexpr int32 kCount = 4096;
    PortMeteringBuffer buffer(0);
    buffer.prepare(kFrames, 48000.0);
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            for (int32 b = 0; b < kBlocks; b++)
                feed(buffer, int64(b) * kFrames, kFrames);
            done.store(true);
        });
    std::vector<float> out(kCount);
    int32 torn = 0;
    while (!done.load())
    {
        if (!buffer.readLatest(out.data(), kCount))
            continue;
        const float first = out[0];
        for (int32 i = 1; i < kCount; i++)
            torn += out[size_t(i)] != first + float(i) ? 1 : 0;
        torn += std::fmod(double(first) + kCount, double(kFrames)) != 0.0 ? 1 : 0;
    }
    audio.join();
    EXPECT_EQ(torn, 0);
    ASSERT_TRUE(buffer.readLatest(out.data(), kCount));
    expectSamplesFrom(out, int64(kBlocks) * kFrames - kCount, kCount, "after the writer stopped");
}
