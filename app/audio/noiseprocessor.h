// SonalyxNoiseProcessor: the pink-noise generator of the measurement function. It plays on the
// device's output port 0 with a gain that the measurement server sets or fades in; silent
// while the gain is 0.
//
// setGain and fadeIn come from the main thread and only store their request; the audio thread
// takes it up at the start of its next block, so the two threads share nothing but those
// atomic fields. prepare runs on the main thread before the processor runs.
#pragma once

#include "app/audio/gainsmoother.h"
#include "app/audio/pinknoise.h"
#include "app/audio/portprocessor.h"

#include <atomic>

namespace Vantorin::QX
{

class SonalyxNoiseProcessor : public PortProcessor
{
    ZYK_DECLARE_CLASS(SonalyxNoiseProcessor, PortProcessor)

    SonalyxNoiseProcessor();

    void prepare(Zyk::int32 blockSize, double sampleRate) override;
    // Fills the buffer with noise at the gain of this block.
    void process(float* buffer, Zyk::int32 frames, const Devices::ProcessTimeInfo& timeInfo) override;

    // The linear gain from the next block on (ramped over a few milliseconds; 0 is silence at once).
    void setGain(float gain);
    // The gain, reached in a straight line over milliseconds when the generator is silent at the
    // next block; otherwise as setGain.
    void fadeIn(float gain, float milliseconds);

    // The gain the last block was given; audio thread, or the main thread while it does not run.
    float getAppliedGain() const { return appliedGain; }

private:
    // The gain of this block from the target and a running fade.
    void updateGain();

    DSP::VCOPinkNoise<float> noise;
    GainSmoother smoother;
    std::atomic<float> targetGain{0.0f};
    // A fade asked for by fadeIn, in samples; -1 when none is pending.
    std::atomic<Zyk::int32> fadeRequest{-1};
    float appliedGain = 0.0f;
    Zyk::int32 sampleRate = 44100;
    Zyk::int32 blockSize = 0;
    Zyk::int32 fadePosition = 0;
    Zyk::int32 fadeLength = 0; // 0: no fade runs
};

} // namespace Vantorin::QX
