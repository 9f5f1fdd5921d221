// The pink-noise generator: its spectrum, the gain it applies per block, its fade-in, and the
// gain smoother's ramp.
#include "app/audio/noiseprocessor.h"
#include "dspkit/realfft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vantorin::QX;
using Zyk::int32;

namespace
{

constexpr double kRate = 48000.0;

Devices::ProcessTimeInfo blockTime()
{
    return {};
}

// The processor's output over blocks of blockSize frames.
std::vector<float> play(SonalyxNoiseProcessor& processor, int32 blocks, int32 blockSize)
{
    std::vector<float> out(size_t(blocks) * size_t(blockSize));
    for (int32 b = 0; b < blocks; b++)
        processor.process(out.data() + size_t(b) * size_t(blockSize), blockSize, blockTime());
    return out;
}

} // namespace

// The mean power density of octave bands from 100 Hz to 6.4 kHz, fitted by a straight line
// over the octaves: pink noise loses 3 dB of density per octave.
TEST(PinkNoise, DensityFallsThreeDecibelsPerOctave)
{
    constexpr int32 kSize = 4096;
    constexpr int32 kFrames = 256;
    DSP::VCOPinkNoise<float> noise;
    noise.setSampleRate(kRate);
    DSPKit::RealFFT fft;
    ASSERT_TRUE(fft.setSize(kSize));
    std::vector<double> density(kSize / 2, 0.0);
    std::vector<float> frame(kSize), spectrum(kSize);
    for (int32 f = 0; f < kFrames; f++)
    {
        noise.generate(frame.data(), kSize);
        for (int32 i = 0; i < kSize; i++)
            frame[size_t(i)] *= float(0.5 - 0.5 * std::cos(2.0 * M_PI * i / kSize));
        fft.forward(frame.data(), spectrum.data());
        for (int32 k = 1; k < kSize / 2; k++)
            density[size_t(k)] += double(spectrum[size_t(2 * k)]) * spectrum[size_t(2 * k)] +
                                  double(spectrum[size_t(2 * k + 1)]) * spectrum[size_t(2 * k + 1)];
    }
    std::vector<double> levels;
    for (double low = 100.0; low < 6400.0; low *= 2.0)
    {
        double sum = 0.0;
        int32 bins = 0;
        for (int32 k = 1; k < kSize / 2; k++)
        {
            const double frequency = k * kRate / kSize;
            if (frequency >= low && frequency < 2.0 * low)
                sum += density[size_t(k)], bins++;
        }
        levels.push_back(10.0 * std::log10(sum / bins));
    }
    ASSERT_EQ(levels.size(), 6u);
    double meanX = 0.0, meanY = 0.0;
    for (size_t i = 0; i < levels.size(); i++)
        meanX += double(i), meanY += levels[i];
    meanX /= double(levels.size());
    meanY /= double(levels.size());
    double covariance = 0.0, variance = 0.0;
    for (size_t i = 0; i < levels.size(); i++)
        covariance += (double(i) - meanX) * (levels[i] - meanY),
            variance += (double(i) - meanX) * (double(i) - meanX);
    EXPECT_NEAR(covariance / variance, -3.0, 0.5);
    for (size_t i = 1; i < levels.size(); i++)
        EXPECT_NEAR(levels[i] - levels[i - 1], -3.15, 0.45) << i;
}

TEST(NoiseProcessor, PlaysOnOutputZeroAndIsSilentUntilAGainIsSet)
{
    SonalyxNoiseProcessor processor;
    EXPECT_EQ(processor.getDirection(), PortProcessor::kOutput);
    EXPECT_EQ(processor.getPortIndex(), 0);
    EXPECT_EQ(processor.getPriority(), 0);
    processor.prepare(480, kRate);
    for (float sample : play(processor, 3, 480))
        ASSERT_EQ(sample, 0.0f);
}

TEST(NoiseProcessor, GainZeroSilencesTheNextBlockExactly)
{
    SonalyxNoiseProcessor processor;
    processor.prepare(480, kRate);
    processor.setGain(1.0f);
    const std::vector<float> audible = play(processor, 4, 480);
    EXPECT_NE(*std::max_element(audible.begin(), audible.end()), 0.0f);
    processor.setGain(0.0f);
    for (float sample : play(processor, 2, 480))
        ASSERT_EQ(sample, 0.0f);
    EXPECT_EQ(processor.getAppliedGain(), 0.0f);
}

// fadeIn(0.5, 500) at 48 kHz is 24000 samples: 50 blocks of 480 frames, a straight line from 0.
// From block 50 on the gain is 0.5, and once the short ramp has ended the samples are the
// noise times 0.5 exactly.
TEST(NoiseProcessor, AFadeFromSilenceRisesLinearlyOverItsLength)
{
    constexpr int32 kBlock = 480;
    SonalyxNoiseProcessor processor;
    processor.prepare(kBlock, kRate);
    DSP::VCOPinkNoise<float> reference;
    reference.setSampleRate(kRate);
    std::vector<float> expected(kBlock);
    processor.setGain(0.0f);
    play(processor, 1, kBlock);
    reference.generate(expected.data(), kBlock);
    processor.fadeIn(0.5f, 500.0f);
    for (int32 block = 0; block < 60; block++)
    {
        const std::vector<float> out = play(processor, 1, kBlock);
        reference.generate(expected.data(), kBlock);
        const float gain = block < 50 ? 0.5f * float(block * kBlock) / 24000.0f : 0.5f;
        ASSERT_FLOAT_EQ(processor.getAppliedGain(), gain) << block;
        if (block < 51)
            continue;
        for (int32 i = 0; i < kBlock; i++)
            ASSERT_EQ(out[size_t(i)], expected[size_t(i)] * 0.5f) << block << " " << i;
    }
}

TEST(NoiseProcessor, AFadeOverAnAudibleGeneratorOnlyChangesTheTarget)
{
    SonalyxNoiseProcessor processor;
    processor.prepare(480, kRate);
    processor.setGain(0.25f);
    play(processor, 1, 480);
    processor.fadeIn(0.5f, 500.0f);
    play(processor, 1, 480);
    EXPECT_EQ(processor.getAppliedGain(), 0.5f);
}

TEST(GainSmoother, RampLengthInChunks)
{
    struct Case
    {
        double rate;
        int32 block;
        int32 chunks;
    };
    // rate × 3 ms over the chunk (at most 32 frames), rounded, in units of 32; 2 at least.
    const Case cases[] = {{48000.0, 480, 2}, {44100.0, 512, 2}, {192000.0, 1, 18},
                          {384000.0, 1, 36}, {384000.0, 2, 18}, {96000.0, 4, 2}};
    for (const Case& c : cases)
    {
        GainSmoother smoother;
        smoother.configure(c.rate, c.block);
        EXPECT_EQ(smoother.getRampChunks(), c.chunks) << c.rate << " " << c.block;
    }
}

// A new gain is reached over the ramp (two chunks here) in decibels, then held exactly; a gain
// of 1 leaves the samples as they are, and a gain below -144 dB counts as -144 dB.
TEST(GainSmoother, RampsInDecibelsThenHolds)
{
    GainSmoother smoother;
    smoother.configure(kRate, 480);
    smoother.setGain(1.0f);
    smoother.jump();
    std::vector<float> ones(128, 1.0f);
    smoother.apply(ones.data(), 128);
    for (float sample : ones)
        ASSERT_EQ(sample, 1.0f);

    smoother.setGain(0.5f); // -6.02 dB, half of it per chunk
    EXPECT_TRUE(smoother.isRamping());
    smoother.apply(ones.data(), 128);
    EXPECT_EQ(ones[0], 1.0f);
    EXPECT_NEAR(ones[32], std::pow(10.0f, -3.0103f / 20.0f), 1e-4);
    EXPECT_NEAR(ones[63], 0.5f, 0.01f);
    EXPECT_FALSE(smoother.isRamping());
    EXPECT_EQ(ones[64], 0.5f);
    EXPECT_EQ(ones[127], 0.5f);

    smoother.setGain(1e-9f);
    smoother.jump();
    std::vector<float> quiet(32, 1.0f);
    smoother.apply(quiet.data(), 32);
    EXPECT_FLOAT_EQ(quiet[0], 1e-9f); // the held gain itself: only the ramp stops at -144 dB
}
