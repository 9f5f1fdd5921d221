/*
 * Checks the helper functions on raw sample arrays: conversions between time and samples and
 * between linear values and decibels, the search for a peak, and the test that rejects clipped or
 * dropped-out input. The decibel functions overwrite the array they are given. The expected values
 * pin the edge cases, such as zero, negative, empty and null input, and the exact run length at
 * which a signal becomes unusable.
 */
#include "sonalyx/signaltools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace sonalyxtransferfunction;

TEST(Units, MillisecondsAndSamples)
{
    EXPECT_EQ(msToSamples(1000.0f, 48000.0f), 48000);
    EXPECT_EQ(msToSamples(10.0f, 44100.0f), 441);
    EXPECT_EQ(msToSamples(0.01f, 48000.0f), 0); // 0.48 rounds down
    EXPECT_EQ(msToSamples(-1.0f, 48000.0f), 0);
    EXPECT_EQ(msToSamples(1.0f, 0.0f), 0);
    EXPECT_FLOAT_EQ(samplesToMs(4800, 48000.0f), 100.0f);
    EXPECT_FLOAT_EQ(samplesToMs(480, 48000.0f), 10.0f);
    EXPECT_EQ(samplesToMs(0, 48000.0f), 0.0f);
    EXPECT_EQ(samplesToMs(10, -1.0f), 0.0f);
}

TEST(Units, FullScaleByBitDepth)
{
    struct Case
    {
        int bits;
        double fullScale;
    };
    // The general rule is 2^(bits-1) - 1, as in 2047 for 12 bits. The 18 and 20 bit values are
    // scaled up to the 24 bit range: 131071 * 64 = 8388544 and 524287 * 16 = 8388592.
    const Case cases[] = {{16, 32767.0},   {18, 8388544.0},    {20, 8388592.0},
                          {24, 8388607.0}, {32, 2147483647.0}, {12, 2047.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(fullScaleDb(c.bits), 20.0 * std::log10(c.fullScale)) << c.bits;
    EXPECT_NEAR(fullScaleDb(24), 138.4738, 1e-4);
}

TEST(Units, DecibelConversionsInPlace)
{
    // Power uses 10 * log10, so 100 gives 20 dB. A negative value is converted by its magnitude,
    // and zero gives the negated 24 bit full scale instead of minus infinity.
    std::vector<double> power = {100.0, -0.01, 0.0};
    powerToDb(power.data(), 3);
    EXPECT_DOUBLE_EQ(power[0], 20.0);
    EXPECT_DOUBLE_EQ(power[1], -20.0);
    EXPECT_NEAR(power[2], -138.4738, 1e-4);

    // Amplitude uses 20 * log10, so 10 gives 20 dB here; zero ends at the same floor as for power.
    std::vector<double> amplitude = {0.5, 10.0, 0.0};
    amplitudeToDb(amplitude.data(), 3);
    EXPECT_NEAR(amplitude[0], -6.0206, 1e-4);
    EXPECT_DOUBLE_EQ(amplitude[1], 20.0);
    EXPECT_NEAR(amplitude[2], -138.4738, 1e-4);

    std::vector<double> db = {-6.0205999132796239, 20.0, 0.0};
    dbToAmplitude(db.data(), 3);
    EXPECT_NEAR(db[0], 0.5, 1e-12);
    EXPECT_NEAR(db[1], 10.0, 1e-12);
    EXPECT_DOUBLE_EQ(db[2], 1.0);
}

TEST(Units, PeakIndex)
{
    const std::vector<double> v = {1.0, -5.0, 3.0, 3.0, -5.0};
    EXPECT_EQ(peakIndex(v.data(), 5, false), 2); // the first of equal maxima
    // By magnitude the two values of -5 win, and again the first is returned.
    EXPECT_EQ(peakIndex(v.data(), 5, true), 1);
    EXPECT_EQ(peakIndex(v.data(), 0, false), -1);
    EXPECT_EQ(peakIndex(nullptr, 5, true), -1);
    const std::vector<double> zeros(4, 0.0);
    // An array of zeros still has a peak, at index 0; -1 is kept for empty or null input.
    EXPECT_EQ(peakIndex(zeros.data(), 4, true), 0);
}

TEST(InputCheck, ClipAndDropOutRuns)
{
    constexpr double c = 0.99;
    struct Case
    {
        const char* what;
        std::vector<double> samples;
        bool unusable;
    };
    // With the limit of 3, a fourth clipped sample in one run makes the input unusable, and 0.99
    // itself counts as clipped. Across the single zero the counts add up, 2 + 2 = 4, while a sign
    // change or a small sample starts again from nothing.
    const std::vector<Case> cases = {
        {"three clipped", {0.1, c, c, c, 0.1}, false},
        {"four clipped", {0.1, c, c, c, c, 0.1}, true},
        {"four negative clipped", {0.1, -c, -1.0, -c, -c}, true},
        {"sign change ends the run", {0.1, c, c, -c, -c, c, c}, false},
        {"a zero does not end the clip run", {0.1, c, c, 0.0, c, c}, true},
        {"a small sample ends the clip run", {0.1, c, c, 0.5, c, c}, false},
        {"sample 0 is not examined", {c, c, c, c, 0.1}, false},
        {"ten zeros", {0.1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.1}, false},
        {"eleven zeros", {0.1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.1}, true},
        {"quiet signal", {0.1, -0.2, 0.3, 0.01, -0.5}, false},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(isInputUnusable(tc.samples.data(), int(tc.samples.size()), 3), tc.unusable) << tc.what;
}

TEST(InputCheck, LongSignalsAreJudgedByTheirRunsWherever)
{
    // Long quiet signals with a stretch placed in a later block: samples just below the clip
    // level, NaN and denormals start no run; clipped samples and zeros do.
    constexpr int kLength = 1000;
    struct Case
    {
        const char* what;
        double stretchValue;
        int stretchLength;
        int at;
        bool unusable;
    };
    // The largest double below 0.99, so the case fails if the clip level is lowered by even one
    // step.
    const double belowClip = std::nextafter(0.99, 0.0);
    const Case cases[] = {
        {"quiet", 0.2, 0, 0, false},
        {"four clipped late", 0.99, 4, 700, true},
        {"three clipped late", 0.99, 3, 700, false},
        {"four negative clipped at the end", -1.5, 4, kLength - 4, true},
        {"just below the clip level", belowClip, 20, 300, false},
        {"not a number", std::nan(""), 20, 300, false},
        {"denormals", 1e-310, 20, 300, false},
        {"eleven zeros late", 0.0, 11, 900, true},
        {"ten zeros late", 0.0, 10, 900, false},
    };
    for (const auto& tc : cases)
    {
        std::vector<double> samples(kLength);
        // The filler alternates in sign and is neither zero nor near the clip level, so the
        // stretch alone decides the result.
        for (int i = 0; i < kLength; ++i)
            samples[size_t(i)] = i % 2 ? 0.2 : -0.3;
        for (int i = 0; i < tc.stretchLength; ++i)
            samples[size_t(tc.at + i)] = tc.stretchValue;
        EXPECT_EQ(isInputUnusable(samples.data(), kLength, 3), tc.unusable) << tc.what;
    }
}
