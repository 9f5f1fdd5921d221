// The level processor: the peak of a block, bounded to 0..16, in the level meter's first ring.
#include "app/audio/levelprocessor.h"
#include "dspkit/levelmeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Vantorin::QX;
using Zyk::int32;

// Blocks of several lengths (below, at and past the sixteen-sample groups) with their peak at
// every place a group or the tail can hold it; negative samples never raise the level and
// anything above 16 reads 16.
TEST(LevelProcessor, PeakOfTheBlockIntoTheMetersCurrentValue)
{
    struct Case
    {
        const char* what;
        int32 frames;
        float fill;
        int32 peakAt; // -1: no peak sample
        float peak;
        float level;
    };
    const Case cases[] = {
        {"only negative samples", 64, -0.75f, 10, -0.01f, 0.0f},
        {"a sample of 20.0", 64, 0.1f, 5, 20.0f, 16.0f},
        {"exactly full range", 32, 0.0f, 31, 16.0f, 16.0f},
        {"peak in the first lane", 48, 0.2f, 16, 0.9f, 0.9f},
        {"peak in the last lane of the last group", 48, 0.2f, 47, 0.8f, 0.8f},
        {"peak in the tail", 53, 0.2f, 52, 0.7f, 0.7f},
        {"block shorter than a group", 7, -0.3f, 3, 0.4f, 0.4f},
        {"silence", 512, 0.0f, -1, 0.0f, 0.0f},
        {"negative full scale", 512, -1.0f, 100, -20.0f, 0.0f},
        {"not a number beside a peak", 32, 0.1f, 4, std::numeric_limits<float>::quiet_NaN(), 0.1f},
    };
    for (const Case& c : cases)
    {
        DSPKit::LevelMeter meter;
        LevelProcessor processor(PortProcessor::kInput, 3, 0, &meter);
        processor.prepare(c.frames, 48000.0);
        std::vector<float> block(size_t(c.frames), c.fill);
        if (c.peakAt >= 0)
            block[size_t(c.peakAt)] = c.peak;
        processor.process(block.data(), c.frames, {});
        EXPECT_EQ(meter.getFloatValues(0).getCurrent(), c.level) << c.what;
    }
}

// Each block replaces the level of the one before: a quiet block after a loud one reads quiet.
TEST(LevelProcessor, EveryBlockReplacesTheLevel)
{
    DSPKit::LevelMeter meter;
    LevelProcessor processor(PortProcessor::kInput, 0, 0, &meter);
    std::vector<float> loud(256, 0.5f), quiet(256, 0.01f);
    processor.process(loud.data(), 256, {});
    EXPECT_EQ(meter.getFloatValues(0).getCurrent(), 0.5f);
    processor.process(quiet.data(), 256, {});
    EXPECT_EQ(meter.getFloatValues(0).getCurrent(), 0.01f);
    EXPECT_EQ(processor.getDirection(), PortProcessor::kInput);
    EXPECT_EQ(processor.getPriority(), 0);
}
