/*
 * Compares the dB response of an equaliser band with worked values. curve() designs a filter and
 * samples its response on a logarithmic grid, grid() rebuilds the same frequencies, and
 * nearestPoint() turns a frequency in Hz into an index for both. The remaining tests hold the
 * design to its edge cases: types that do nothing, a biquad changed again and again against a
 * fresh one, and frequency ranges that allow no logarithmic grid.
 */
#include "dspkit/eqbiquad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace DSPKit;

namespace
{

constexpr int32 kPoints = 512;
constexpr float kMinHz = 20.0f;
constexpr float kMaxHz = 20000.0f;

std::vector<float> curve(int32 type, float frequency, float q, float gain)
{
    EqBiquad biquad;
    // Coefficients depend on the sampling rate, so it is set before the design in setParameters.
    biquad.setDisplayRate();
    biquad.setParameters(type, frequency, q, gain);
    std::vector<float> out(kPoints);
    biquad.getResponse(out.data(), kPoints, kMinHz, kMaxHz);
    return out;
}

// The grid exactly as the curve walks it: a single-precision ratio, accumulated.
std::vector<float> grid()
{
    // 1000 to the power 1/512 is about 1.01358, so neighbouring points lie some 1.4 percent apart.
    const float ratio = float(std::pow(double(kMaxHz / kMinHz), double(1.0f / float(kPoints))));
    std::vector<float> frequencies(kPoints);
    float f = kMinHz;
    for (float& point : frequencies)
    {
        point = f;
        // Multiplying on carries each rounding into the next point; a separate pow per point would
        // drift from the frequencies the response is taken at.
        f = f * ratio;
    }
    return frequencies;
}

int32 nearestPoint(float hz)
{
    const auto frequencies = grid();
    int32 best = 0;
    // Distance is measured in logarithms, as the grid is spaced, so the point found is at most
    // half a step, about 0.7 percent, from hz. A tie keeps the lower index.
    for (int32 i = 1; i < kPoints; ++i)
        if (std::fabs(std::log(frequencies[i] / hz)) < std::fabs(std::log(frequencies[best] / hz)))
            best = i;
    return best;
}

} // namespace

TEST(EqBiquad, GridEndsOneRatioStepBelowTheUpperFrequency)
{
    // The last of 512 points has had only 511 steps: 20000 / 1.01358 is about 19732, and the upper
    // frequency itself is never sampled.
    EXPECT_NEAR(grid().back(), 19732.5f, 0.5f);
    EXPECT_FLOAT_EQ(grid().front(), 20.0f);
}

// Filter types with worked values on the 512-point grid: each row reads the band at some
// frequencies and expects the dB value there.
TEST(EqBiquad, MagnitudesOnTheDisplayGridReachGainsAndAsymptotes)
{
    struct Probe
    {
        float hz; // 0 = the grid's last point
        float dB;
        float tolerance;
    };
    struct Row
    {
        const char* what;
        int32 type;
        float frequency, q, gain;
        std::vector<Probe> probes;
    };
    // A probe reads the nearest grid point and not its exact frequency, which the tolerances allow
    // for; they are wider where the curve is steep. Shelves pass half their gain at the corner, 3
    // of 6 dB. The low cut falls 12 dB per octave, so 20 Hz, two octaves under 80, is near -24.
    // Four sections with q 0.707 give 4 * -3.01 dB at the corner.
    const std::vector<Row> rows = {
        {"peaking reads its gain at its frequency, 0 dB far away",
         6,
         1000,
         0.7f,
         6,
         {{1000, 6.0f, 0.05f}, {20, 0.0f, 0.03f}, {0, 0.0f, 0.03f}}},
        {"peaking cut mirrors the boost", 6, 1000, 0.7f, -6, {{1000, -6.0f, 0.05f}, {20, 0.0f, 0.03f}}},
        {"peaking from omega reads its gain at its frequency",
         11,
         1000,
         0.7f,
         6,
         {{1000, 6.0f, 0.1f}, {20, 0.0f, 0.05f}}},
        {"low cut is -3 dB at the corner and 12 dB per octave below",
         3,
         80,
         0.7f,
         0,
         {{80, -3.06f, 0.1f}, {20, -24.1f, 0.2f}, {0, 0.0f, 0.01f}}},
        {"low shelf reaches its gain below and 0 dB above",
         8,
         100,
         0.7f,
         6,
         {{20, 6.0f, 0.1f}, {100, 3.0f, 0.1f}, {0, 0.0f, 0.02f}}},
        {"high shelf reaches its gain above and 0 dB below",
         9,
         5000,
         0.7f,
         -6,
         {{0, -6.0f, 0.15f}, {5000, -3.0f, 0.1f}, {20, 0.0f, 0.02f}}},
        {"four-section low-pass is four times -3 dB at the corner",
         23,
         1000,
         0.707f,
         0,
         {{1000, -12.07f, 0.1f}, {20, 0.0f, 0.01f}}},
        {"four-section low shelf sums to the band's gain",
         29,
         200,
         0.7f,
         12,
         {{20, 12.0f, 0.2f}, {0, 0.0f, 0.05f}}},
        {"first-order high shelf boost", 5, 2000, 0.7f, 6, {{0, 5.95f, 0.05f}, {20, 0.0f, 0.05f}}},
        {"first-order high shelf cut", 5, 2000, 0.7f, -6, {{0, -5.95f, 0.05f}, {20, 0.0f, 0.05f}}},
        {"first-order low shelf reaches its gain at the bottom",
         4,
         500,
         0.7f,
         6,
         {{20, 6.0f, 0.1f}, {0, 0.0f, 0.2f}}},
        {"second-order low-pass passes the bottom",
         2,
         1000,
         0.7f,
         0,
         {{20, 0.0f, 0.01f}, {1000, -3.1f, 0.1f}}},
        {"band-pass is 0 dB at its centre", 7, 1000, 0.7f, 0, {{1000, 0.0f, 0.05f}}},
        {"two-section high-pass passes the top", 19, 100, 0.707f, 0, {{0, 0.0f, 0.05f}, {100, -6.0f, 0.15f}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const auto dB = curve(row.type, row.frequency, row.q, row.gain);
        for (const Probe& probe : row.probes)
        {
            // Zero has to be caught here: with hz 0 every distance is infinite, no point beats
            // another, and nearestPoint would return the bottom of the grid instead of the top.
            const int32 at = probe.hz == 0 ? kPoints - 1 : nearestPoint(probe.hz);
            EXPECT_NEAR(dB[at], probe.dB, probe.tolerance) << "at " << grid()[at] << " Hz";
        }
    }
}

TEST(EqBiquad, OffTypesReadZeroDbAtEveryPointWhateverTheGain)
{
    // Besides types within the numbering, 99 and -1 lie outside it and must fall back to a flat
    // line as well. Gains of 12 dB either way would show at once if they leaked through.
    for (int32 type : {10, 12, 13, 31, 99, -1})
        for (float gain : {-12.0f, 0.0f, 12.0f})
        {
            SCOPED_TRACE(::testing::Message() << "type " << type << " gain " << gain);
            const auto dB = curve(type, 1000, 0.7f, gain);
            for (float value : dB)
                ASSERT_NEAR(value, 0.0f, 0.01f);
        }
}

TEST(EqBiquad, ChangingValuesDesignsTheSameCoefficientsAsAFreshDesign)
{
    struct Step
    {
        float frequency, q, gain;
    };
    // From the start at 100 Hz the steps change frequency alone, q alone, gain alone, then
    // frequency and q together, then gain again. A term kept from an earlier design would show up
    // after one of them.
    const Step steps[] = {{250, 0.7f, 6}, {250, 1.2f, 6}, {250, 1.2f, -3}, {4000, 2.0f, -3}, {4000, 2.0f, 9}};
    for (int32 type = 0; type < EqBiquad::kTypeCount; ++type)
    {
        EqBiquad changed;
        changed.setDisplayRate();
        changed.setParameters(type, 100, 0.7f, 6);
        for (const Step& step : steps)
        {
            changed.setParameters(type, step.frequency, step.q, step.gain);
            EqBiquad fresh;
            fresh.setDisplayRate();
            fresh.setParameters(type, step.frequency, step.q, step.gain);
            SCOPED_TRACE(::testing::Message() << "type " << type << " at " << step.frequency << " Hz");
            // Compared exactly, not within a tolerance: both objects should run the same
            // arithmetic on the same inputs, so even the last bit agrees.
            EXPECT_EQ(changed.getB0(), fresh.getB0());
            EXPECT_EQ(changed.getB1(), fresh.getB1());
            EXPECT_EQ(changed.getB2(), fresh.getB2());
            EXPECT_EQ(changed.getA1(), fresh.getA1());
            EXPECT_EQ(changed.getA2(), fresh.getA2());
        }
    }
}

TEST(EqBiquad, RangesWithoutALogarithmicGridGiveFiniteValues)
{
    EqBiquad biquad;
    biquad.setDisplayRate();
    biquad.setParameters(6, 1000, 0.7f, 6);
    std::vector<float> out(16, 99.0f);
    // The ratio of the ends is 0/0, a division by zero and a negative number in turn, none of
    // which has a usable root for the step.
    for (auto [low, high] : {std::pair{0.0f, 0.0f}, std::pair{0.0f, 20000.0f}, std::pair{-5.0f, 100.0f}})
    {
        biquad.getResponse(out.data(), 16, low, high);
        for (float value : out)
            EXPECT_TRUE(std::isfinite(value));
    }
    // A frequency that is not a number would spread through every coefficient; the response has to
    // stay finite all the same.
    biquad.setParameters(6, NAN, 0.7f, 6);
    biquad.getResponse(out.data(), 16, 20.0f, 20000.0f);
    for (float value : out)
        EXPECT_TRUE(std::isfinite(value));
    std::vector<float> untouched(4, 7.0f);
    // With a count of zero nothing may be written, so the 7 stays.
    biquad.getResponse(untouched.data(), 0, 20.0f, 20000.0f);
    EXPECT_EQ(untouched[0], 7.0f);
}
