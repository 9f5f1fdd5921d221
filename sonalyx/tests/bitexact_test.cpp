// Pins the measurement frame's numbers bit for bit: the smoother's passes and the averaged frame
// with its data set must not drift when their code is made faster. The expected fingerprints
// were taken from the straightforward implementation these optimisations replaced.
#include "sonalyx/datasettransferfunction.h"
#include "sonalyx/fft.h"
#include "sonalyx/signaltools.h"
#include "sonalyx/smoothing.h"
#include "sonalyx/transferfunction.h"
#include "testsignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace sonalyxtransferfunction;
using sonalyxtest::whiteNoise;

namespace
{
// FNV-1a over the bytes of the values: any change of a single bit changes the fingerprint.
class Fingerprint
{
public:
    template <typename T>
    void add(const std::vector<T>& values)
    {
        for (const T& v : values)
        {
            unsigned char bytes[sizeof(T)];
            std::memcpy(bytes, &v, sizeof(T));
            for (unsigned char b : bytes)
                hash = (hash ^ b) * 0x100000001b3ULL;
        }
    }
    std::uint64_t value() const { return hash; }

private:
    std::uint64_t hash = 0xcbf29ce484222325ULL;
};

// A rising log-spaced axis: the spacing changes at every point, so the weights differ.
std::vector<float> logAxis(int points)
{
    std::vector<float> axis(size_t(points), 0.0f);
    for (int k = 1; k < points; ++k)
        axis[size_t(k)] = 20.0f * std::pow(1000.0f, float(k) / float(points));
    return axis;
}

std::vector<float> linearAxis(int points, float spacing)
{
    std::vector<float> axis(size_t(points), 0.0f);
    for (int k = 1; k < points; ++k)
        axis[size_t(k)] = float(k) * spacing;
    return axis;
}

// Noise-like values with the missing value every `gap` points (0: none) and in one run.
std::vector<double> valuesWithGaps(int points, int gap, std::uint32_t seed)
{
    const auto noise = whiteNoise(size_t(points), 40.0f, seed);
    std::vector<double> values(static_cast<size_t>(points));
    for (int k = 0; k < points; ++k)
        values[size_t(k)] = double(noise[size_t(k)]) - 20.0 + 0.001 * double(k);
    if (gap > 0)
    {
        for (int k = 1; k < points; k += gap)
            values[size_t(k)] = kMissingValue;
        for (int k = points / 3; k < points / 3 + 17; ++k)
            values[size_t(k)] = kMissingValue;
    }
    return values;
}
} // namespace

TEST(BitExact, SmoothingPassesKeepTheirResults)
{
    struct Case
    {
        const char* what;
        int fraction;
        bool logSpaced;
        int gap;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"1/3 octave, linear axis, all valid", 3, false, 0, 0x1c22954f93b9a785ULL},
        {"1/3 octave, linear axis, gaps", 3, false, 7, 0xa634f343a7a2edb7ULL},
        {"1/1 octave, log axis, all valid", 1, true, 0, 0x54382c993618b5deULL},
        {"1/6 octave, log axis, gaps", 6, true, 5, 0xb9ff6cce8ff4356cULL},
        {"1/24 octave, linear axis, dense gaps", 24, false, 2, 0x98e4a371514d9ac3ULL},
    };
    constexpr int kPoints = 2049;
    for (const Case& c : cases)
    {
        CSmoothing smoother(c.fraction);
        const auto axis = c.logSpaced ? logAxis(kPoints) : linearAxis(kPoints, 11.71875f);
        ASSERT_TRUE(smoother.setFrequencies(axis.data(), kPoints)) << c.what;
        Fingerprint print;
        for (std::uint32_t seed = 1; seed <= 3; ++seed)
        {
            auto values = valuesWithGaps(kPoints, c.gap, seed);
            ASSERT_TRUE(smoother.apply(values.data(), kPoints)) << c.what;
            print.add(values);
        }
        EXPECT_EQ(print.value(), c.expected) << c.what << std::hex << " got 0x" << print.value();
    }
}

// Sweeping several arrays at once, and reusing the plan of an earlier call, give exactly what a
// fresh smoother gives for each array on its own.
TEST(BitExact, SmoothingTogetherMatchesOneArrayAtATime)
{
    struct Case
    {
        const char* what;
        int gaps[3];
    };
    const Case cases[] = {
        {"no gaps", {0, 0, 0}},
        {"the same gaps", {7, 7, 7}},
        {"different gaps", {7, 0, 3}},
        {"one array with gaps", {0, 0, 5}},
    };
    constexpr int kPoints = 1025;
    const auto axis = logAxis(kPoints);
    CSmoothing shared(3);
    ASSERT_TRUE(shared.setFrequencies(axis.data(), kPoints));
    for (int round = 0; round < 2; ++round)
    {
        for (const Case& c : cases)
        {
            std::vector<std::vector<double>> together, alone;
            for (std::uint32_t k = 0; k < 3; ++k)
                together.push_back(valuesWithGaps(kPoints, c.gaps[k], 10 + k));
            alone = together;
            double* const arrays[] = {together[0].data(), together[1].data(), together[2].data()};
            ASSERT_TRUE(shared.applyTogether(arrays, kPoints)) << c.what;
            for (size_t k = 0; k < 3; ++k)
            {
                CSmoothing fresh(3);
                ASSERT_TRUE(fresh.setFrequencies(axis.data(), kPoints));
                ASSERT_TRUE(fresh.apply(alone[k].data(), kPoints));
                EXPECT_TRUE(std::memcmp(alone[k].data(), together[k].data(), sizeof(double) * kPoints) == 0)
                    << c.what << ", array " << k << ", round " << round;
            }
        }
    }
    double* const none[] = {nullptr};
    EXPECT_FALSE(shared.applyTogether(none, kPoints));
}

namespace
{
// The platform's FFT must round as it did when the fingerprints were taken; a different FFTW
// build or processor may choose other kernels, and then the frames cannot be compared.
std::uint64_t fftFingerprint(const std::vector<float>& signal, int n)
{
    CFFT fft;
    std::vector<double> input(signal.begin(), signal.begin() + n);
    std::vector<double> re(size_t(n / 2 + 1)), im(size_t(n / 2 + 1));
    if (!fft.setupRealFFT(n, CFFT::kForward) ||
        !fft.realForward(input.data(), re.data(), im.data(), n, false))
        return 0;
    Fingerprint print;
    print.add(re);
    print.add(im);
    return print.value();
}

// A measured path: a short echo and a gain, so magnitude and phase vary over frequency.
std::vector<float> throughPath(const std::vector<float>& reference)
{
    std::vector<float> measured(reference.size());
    for (size_t i = 0; i < reference.size(); ++i)
        measured[i] = 0.5f * reference[i] + (i >= 3 ? 0.25f * reference[i - 3] : 0.0f);
    return measured;
}

// Tones on a quiet floor: most points fall under the reference floor and go missing.
std::vector<float> tonesOnQuietNoise(size_t n)
{
    auto signal = whiteNoise(n, 1e-6f, 7);
    for (size_t i = 0; i < n; ++i)
        for (int tone = 1; tone <= 5; ++tone)
            signal[i] += 0.05f * float(std::sin(double(i) * 0.0137 * double(tone * tone)));
    return signal;
}
} // namespace

TEST(BitExact, AveragedFramesAndDataSetsKeepTheirResults)
{
    constexpr int kFft = 8192;
    constexpr int kRate = 48000;
    constexpr int kStep = 2048;
    // Enough frames for the fewest averages to pass from the cumulative to the smoothing stage.
    constexpr int kFrames = 8;
    struct Case
    {
        const char* what;
        bool tones;
        int averages;
        int smoothing;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"noise, 8 averages, 1/3 octave", false, 8, 3, 0x0910b80d8beb4edfULL},
        {"tones with gaps, 72 averages, 1/6 octave", true, 72, 6, 0x9a3057517f494247ULL},
        {"noise, 2 averages, 1/3 octave", false, 2, 3, 0x8acda61f27b06ef6ULL},
        {"noise, no averaging, 1/3 octave", false, 0, 3, 0xb8d6d4bc8390b4e3ULL},
    };
    const auto noise = whiteNoise(size_t(kRate + kFft + kFrames * kStep), 0.3f, 11);
    constexpr std::uint64_t kExpectedFft = 0x5dffeb8042e815bdULL;
    if (fftFingerprint(noise, kFft) != kExpectedFft)
        GTEST_SKIP() << std::hex << "this FFTW rounds differently: 0x" << fftFingerprint(noise, kFft);

    for (const Case& c : cases)
    {
        const auto reference = c.tones ? tonesOnQuietNoise(noise.size()) : noise;
        const auto measured = throughPath(reference);
        CTransferFunctionImpl impl;
        ASSERT_TRUE(impl.setFFTSize(kFft));
        ASSERT_TRUE(impl.setSampleRate(kRate));
        ASSERT_TRUE(impl.setAverages(c.averages));
        ASSERT_TRUE(impl.setSmoothing(c.smoothing));
        auto& module = impl.responseModule();
        const int head = kRate + kFft;
        ASSERT_TRUE(module.appendInput(reference.data(), measured.data(), head, float(kRate), 24));
        Fingerprint print;
        for (int frame = 0; frame < kFrames; ++frame)
        {
            if (frame > 0)
            {
                const size_t at = size_t(head + (frame - 1) * kStep);
                ASSERT_TRUE(
                    module.appendInput(reference.data() + at, measured.data() + at, kStep, float(kRate), 24));
            }
            module.processOnce();
            const auto result = module.latestResult();
            ASSERT_NE(result, nullptr) << c.what << " frame " << frame;
            print.add(result->magnitudeAveraged);
            print.add(result->reHAveraged);
            print.add(result->imHAveraged);
            print.add(result->validAveraged);
            print.add(result->coherence);
            const auto data = impl.buildDataSet();
            ASSERT_NE(data, nullptr) << c.what;
            print.add(data->magnitude);
            print.add(data->phase);
            print.add(data->coherence);
        }
        EXPECT_EQ(print.value(), c.expected) << c.what << std::hex << " got 0x" << print.value();
    }
}
