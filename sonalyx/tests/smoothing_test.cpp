/*
 * Checks the fractional-octave smoother: it takes a frequency axis first, then smooths arrays with
 * the same number of points in place. Entry 0 is left alone, and missing points neither contribute
 * to their neighbours nor get filled in.
 */
#include "sonalyx/signaltools.h"
#include "sonalyx/smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace sonalyxtransferfunction;

namespace
{
// A linear FFT axis with entry 0 unused, as the transfer function produces it.
std::vector<float> linearAxis(int points, float spacing)
{
    std::vector<float> axis(size_t(points), 0.0f);
    for (int k = 1; k < points; ++k)
        axis[size_t(k)] = float(k) * spacing;
    return axis;
}
} // namespace

TEST(Smoothing, BandwidthFactor)
{
    // Both values fit an octave ratio of 10^0.3 instead of 2: 10^0.05 - 10^-0.05 = 0.2308, where
    // base 2 would give 0.2316 and miss the tolerance.
    EXPECT_NEAR(CSmoothing(3).bandwidthFactor(), 0.2308, 1e-4);
    EXPECT_NEAR(CSmoothing(1).bandwidthFactor(), 0.7046, 1e-3);
}

TEST(Smoothing, KeepsAConstantArrayConstant)
{
    for (int fraction : {1, 3, 6, 24})
    {
        CSmoothing smoother(fraction);
        const auto axis = linearAxis(1025, 23.4375f);
        ASSERT_TRUE(smoother.setFrequencies(axis.data(), int(axis.size())));
        std::vector<double> values(axis.size(), -12.5);
        ASSERT_TRUE(smoother.apply(values.data(), int(values.size())));
        // Averaging equal values must return them whatever the weights, apart from rounding; this
        // fails if the weights are not normalised.
        for (size_t i = 1; i < values.size(); ++i)
            ASSERT_NEAR(values[i], -12.5, 1e-12) << "fraction " << fraction << " point " << i;
    }
}

TEST(Smoothing, SpreadsAPeakOverNeighbours)
{
    CSmoothing smoother(3);
    const auto axis = linearAxis(513, 10.0f);
    smoother.setFrequencies(axis.data(), 513);
    std::vector<double> values(513, 0.0);
    // Point 100 lies at 1000 Hz, where a bandwidth of 0.2308 spans about 231 Hz or 23 points, so
    // both direct neighbours receive a share.
    values[100] = 1.0;
    ASSERT_TRUE(smoother.apply(values.data(), 513));
    EXPECT_LT(values[100], 1.0);
    EXPECT_GT(values[99], 0.0);
    EXPECT_GT(values[101], 0.0);
    EXPECT_EQ(values[0], 0.0); // entry 0 is never touched
}

TEST(Smoothing, SkipsMissingPoints)
{
    CSmoothing smoother(3);
    const auto axis = linearAxis(64, 100.0f);
    smoother.setFrequencies(axis.data(), 64);
    std::vector<double> values(64, kMissingValue);
    values[30] = 7.0;
    ASSERT_TRUE(smoother.apply(values.data(), 64));
    // Without a valid neighbour the point keeps its value exactly, so no tolerance is needed.
    EXPECT_EQ(values[30], 7.0);
    for (size_t i = 1; i < values.size(); ++i)
    {
        if (i != 30)
        {
            EXPECT_EQ(values[i], kMissingValue);
        }
    }

    // Across a gap, the valid neighbours still mix (weighted by their distance).
    std::vector<double> gap(64, 1.0);
    gap[20] = kMissingValue;
    gap[21] = 5.0;
    ASSERT_TRUE(smoother.apply(gap.data(), 64));
    EXPECT_EQ(gap[20], kMissingValue);
    EXPECT_LT(gap[21], 5.0);
}

TEST(Smoothing, RefusesWithoutAxisOrOtherPointCount)
{
    CSmoothing smoother(3);
    std::vector<double> values(16, 1.0);
    EXPECT_FALSE(smoother.apply(values.data(), 16));
    const auto axis = linearAxis(16, 10.0f);
    smoother.setFrequencies(axis.data(), 16);
    // The refused call leaves the axis in place, so the next call with 16 points succeeds.
    EXPECT_FALSE(smoother.apply(values.data(), 15));
    EXPECT_TRUE(smoother.apply(values.data(), 16));
}
