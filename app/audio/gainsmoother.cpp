/*
 * Moves a gain in decibel steps, one per chunk, and multiplies samples by its linear value.
 * setGain turns a linear gain into the ramp's target, and apply advances the ramp and interpolates
 * within the chunk. Once the ramp rests, apply uses the exact linear gain instead.
 */
#include "app/audio/gainsmoother.h"

#include <algorithm>
#include <cmath>

namespace Vantorin::QX
{

namespace
{

constexpr double kRampSeconds = 0.003;
constexpr Zyk::int32 kMinimumChunks = 2;
constexpr Zyk::int32 kMaximumChunks = 512;

} // namespace

void GainSmoother::Ramp::setTarget(float newTarget)
{
    if (newTarget == target)
        return;
    target = newTarget;
    active = target != current;
    increment = (target - current) * step;
}

void GainSmoother::Ramp::setStep(float newStep)
{
    step = newStep;
    increment = (target - current) * step;
}

void GainSmoother::Ramp::jump()
{
    current = target;
    active = false;
    increment = 0.0f;
}

void GainSmoother::Ramp::advance()
{
    // Landing exactly on the target does not end the ramp; the next call does. From -144 to 0 with
    // step 0.5 the calls give -72, 0 and again 0, now inactive.
    if (std::fabs(increment) > std::fabs(target - current))
    {
        current = target;
        active = false;
    }
    else
        current += increment;
}

float GainSmoother::toLinear(float value)
{
    // A value of -144 gives about 6.3e-8, not 0, so true silence comes from the gain test in apply
    // once the ramp has ended.
    return value < kSilenceDecibels ? kSilenceGain : float(std::pow(10.0, double(value) / 20.0));
}

void GainSmoother::configure(double sampleRate, Zyk::int32 blockSize)
{
    const Zyk::int32 chunk = std::max(std::min(blockSize, kChunkFrames), Zyk::int32(1));
    Zyk::int32 chunks = Zyk::int32(sampleRate * kRampSeconds / double(chunk) + 0.5) / kChunkFrames;
    if (chunks < 3)
        chunks = kMinimumChunks;
    rampChunks = std::min(chunks, kMaximumChunks);
    decibels.setStep(1.0f / float(rampChunks));
}

void GainSmoother::setGain(float newGain)
{
    if (newGain == gain)
        return;
    gain = newGain;
    // The logarithm of 0 would be minus infinity, hence the floor; a gain of 0.5 becomes about
    // -6.02.
    decibels.setTarget(newGain < kSilenceGain
                           ? kSilenceDecibels
                           : std::max(float(20.0 * std::log10(double(newGain))), kSilenceDecibels));
}

void GainSmoother::jump()
{
    decibels.jump();
}

void GainSmoother::apply(float* samples, Zyk::int32 frames)
{
    for (Zyk::int32 start = 0; start < frames; start += kChunkFrames)
    {
        const Zyk::int32 length = std::min(kChunkFrames, frames - start);
        float* chunk = samples + start;
        if (decibels.active)
        {
            const float from = toLinear(decibels.current);
            decibels.advance();
            const float to = toLinear(decibels.current);
            // Dividing by the real length lets a short last chunk also end at the new gain: 100
            // frames run as 32, 32, 32 and 4, each a full ramp step.
            const float slope = (to - from) / float(length);
            for (Zyk::int32 i = 0; i < length; i++)
                chunk[i] *= from + slope * float(i);
        }
        else if (gain == 0.0f)
            std::fill(chunk, chunk + length, 0.0f);
        else if (gain != 1.0f)
            for (Zyk::int32 i = 0; i < length; i++)
                chunk[i] *= gain;
    }
}

} // namespace Vantorin::QX
