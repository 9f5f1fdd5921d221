// LevelProcessor: the peak meter of one input port for the measurement function. Every block's
// peak goes into the first float value ring of a level meter that its creator owns and polls
// on the main thread.
//
// Owned by its creator (the measurement server), which keeps the level meter alive for as long
// as the engine runs the processor. process runs on the audio thread and allocates nothing.
#pragma once

#include "app/audio/portprocessor.h"

namespace DSPKit
{
class LevelMeter;
}

namespace Vantorin::QX
{

class LevelProcessor : public PortProcessor
{
    ZYK_DECLARE_CLASS(LevelProcessor, PortProcessor)

    // The largest level a block reports: a clipping or runaway input shows as full scale
    // plus 24 dB, not as whatever the device delivered.
    static constexpr float kMaxLevel = 16.0f;

    LevelProcessor(Zyk::int32 direction = kInput, Zyk::int32 portIndex = 0, Zyk::int32 priority = 0,
                   DSPKit::LevelMeter* levelMeter = nullptr);

    void prepare(Zyk::int32 blockSize, double sampleRate) override;
    // The block's largest sample, from 0 to kMaxLevel, becomes the meter's current value.
    void process(float* buffer, Zyk::int32 frames, const Devices::ProcessTimeInfo& timeInfo) override;

    // The largest sample value of frames samples, at least 0 and at most kMaxLevel.
    static float peakLevel(const float* samples, Zyk::int32 frames);

private:
    DSPKit::LevelMeter* levelMeter;
};

} // namespace Vantorin::QX
