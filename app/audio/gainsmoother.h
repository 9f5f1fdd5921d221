// GainSmoother: applies a linear gain to blocks of samples without clicks. A new gain is reached
// over a short ramp in decibels (3 ms, counted in chunks of at most 32 samples), interpolated
// linearly across each chunk; a steady gain of 1 leaves the samples alone and a gain of 0 zeroes
// them exactly.
//
// Owned by its processor; configure, setGain and jump run where the processor's block runs (the
// audio thread once it runs, the main thread before).
#pragma once

#include "platform/base/types.h"

namespace Vantorin::QX
{

class GainSmoother
{
public:
    static constexpr Zyk::int32 kChunkFrames = 32;
    static constexpr float kSilenceDecibels = -144.0f;
    // The linear gain of kSilenceDecibels: anything smaller counts as that.
    static constexpr float kSilenceGain = 6.309573e-8f;

    // The ramp length in chunks for the rate and block size: 3 ms, at least 2, at most 512.
    void configure(double sampleRate, Zyk::int32 blockSize);
    // A new linear gain, ramped to from where the ramps stand; the same gain changes nothing.
    void setGain(float gain);
    float getGain() const { return gain; }
    // Every ramp stands at its target at once.
    void jump();
    // Multiplies the samples by the gain, ramping while a ramp runs.
    void apply(float* samples, Zyk::int32 frames);

    Zyk::int32 getRampChunks() const { return rampChunks; }
    bool isRamping() const { return decibels.active; }

private:
    struct Ramp
    {
        bool active = false;
        float step = 1.0f / 512.0f;
        float target = 0.0f;
        float current = 0.0f;
        float increment = 0.0f;

        void setTarget(float newTarget);
        void setStep(float newStep);
        void jump();
        // One chunk's advance; the ramp ends at its target instead of passing it.
        void advance();
    };

    static float toLinear(float decibels);

    Ramp decibels{false, 1.0f / 512.0f, kSilenceDecibels, kSilenceDecibels, 0.0f};
    float gain = 0.0f;
    Zyk::int32 rampChunks = 512;
};

} // namespace Vantorin::QX
