/*
 * Produces one port's noise block by block: process writes raw noise, updateGain settles the gain
 * for the block, and the smoother applies it. A request stored by setGain or fadeIn therefore
 * counts from the block that next reads it. prepare has to come first, because fades are measured
 * with its sample rate and advanced by its block size.
 */
#include "app/audio/noiseprocessor.h"

namespace Vantorin::QX
{

ZYK_DEFINE_CLASS(SonalyxNoiseProcessor, PortProcessor)

SonalyxNoiseProcessor::SonalyxNoiseProcessor() : PortProcessor(kOutput, 0, 0) {}

void SonalyxNoiseProcessor::prepare(Zyk::int32 newBlockSize, double newSampleRate)
{
    blockSize = newBlockSize;
    sampleRate = Zyk::int32(newSampleRate);
    noise.setSampleRate(newSampleRate);
    smoother.configure(newSampleRate, newBlockSize);
    smoother.setGain(targetGain.load());
    smoother.jump();
}

void SonalyxNoiseProcessor::setGain(float gain)
{
    targetGain.store(gain);
}

void SonalyxNoiseProcessor::fadeIn(float gain, float milliseconds)
{
    targetGain.store(gain);
    fadeRequest.store(Zyk::int32(double(sampleRate) * double(milliseconds) / 1000.0));
}

void SonalyxNoiseProcessor::updateGain()
{
    const float target = targetGain.load();
    // Taking the request and leaving -1 in one step uses it once; a request that finds the
    // generator audible is dropped here.
    const Zyk::int32 requested = fadeRequest.exchange(-1);
    // A fade starts only from silence; over an audible generator the smoother's ramp serves.
    if (requested >= 0 && appliedGain == 0.0f)
    {
        fadePosition = 0;
        fadeLength = requested;
    }
    float gain = target;
    if (fadeLength != 0)
    {
        // At 48000 Hz a 10 ms fade is 480 samples: blocks of 128 get 0, 0.27, 0.53 and 0.8 of the
        // target, then position 512 gives the full target and ends the fade.
        if (float(fadePosition) / float(fadeLength) < 1.0f)
            gain = target * float(fadePosition) / float(fadeLength);
        if (fadePosition >= fadeLength)
            fadeLength = 0;
        fadePosition += blockSize;
    }
    smoother.setGain(gain);
    // Silence comes at once, not after a ramp down.
    if (gain == 0.0f && appliedGain > 0.0f)
        smoother.jump();
    appliedGain = gain;
}

void SonalyxNoiseProcessor::process(float* buffer, Zyk::int32 frames, const Devices::ProcessTimeInfo&)
{
    noise.generate(buffer, frames);
    updateGain();
    smoother.apply(buffer, frames);
}

} // namespace Vantorin::QX
