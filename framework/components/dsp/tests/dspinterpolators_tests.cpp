#include "framework/components/dsp/dspinterpolators.h"

#include "framework/core/portable/tests/roundtrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace
{

using Core::Interpolator;

enum class Direction
{
    kToValue,
    kToNormalized
};

constexpr auto kValue = Direction::kToValue;
constexpr auto kNormalized = Direction::kToNormalized;
constexpr float kNoRange = std::numeric_limits<float>::quiet_NaN(); // keep the state of creation

struct CurveCase
{
    const char* curve;
    float min, max, mid;
    Direction direction;
    float input;
    float expected;
    float tolerance;
};

std::unique_ptr<Interpolator> makeCurve(const char* name, float min = kNoRange, float max = kNoRange,
                                        float mid = kNoRange)
{
    auto curve = Interpolator::createInterpolator(name);
    if (curve && !std::isnan(min))
        curve->setRange(min, max, mid);
    return curve;
}

const CurveCase kCurveCases[] = {
    {"fader", kNoRange, 0, 0, kValue, 0.47f, -10.f, 1e-5f},
    {"fader", kNoRange, 0, 0, kValue, 0.5f, -8.868f, 1e-3f},
    {"fader", kNoRange, 0, 0, kValue, 0.f, -84.f, 0},
    {"fader", kNoRange, 0, 0, kValue, 1.f, 10.f, 0},
    {"fader", kNoRange, 0, 0, kNormalized, -40.f, 0.09f, 1e-7f},
    {"fader", kNoRange, 0, 0, kNormalized, 20.f, 1.f, 0},
    {"fader", kNoRange, 0, 0, kNormalized, -100.f, 0.f, 0},
    {"gaterange", kNoRange, 0, 0, kValue, 0.5f, -21.f, 1e-5f},
    {"gaterange", kNoRange, 0, 0, kNormalized, -21.f, 0.5f, 1e-7f},
    {"gaterange", kNoRange, 0, 0, kValue, 0.f, -84.f, 0},
    {"fadercurve", kNoRange, 0, 0, kValue, 1.f, 0.9999949f, 1e-7f},
    {"fadercurve", kNoRange, 0, 0, kValue, 0.f, 0.f, 0},
    {"fadercurve", kNoRange, 0, 0, kValue, 0.1f, 0.52f, 1e-5f},
    {"fadercurve", kNoRange, 0, 0, kNormalized, 0.52f, 0.1f, 1e-5f},
    {"fadercurve", kNoRange, 0, 0, kNormalized, 1.f, 1.0000246f, 1e-7f}, // +10 dB
    {"fadercurve", kNoRange, 0, 0, kNormalized, 0.f, 2.0e-8f, 1e-10f},
    {"fadercurve", kNoRange, 0, 0, kNormalized, 0.16f, 0.0031623f, 1e-7f}, // -40 dB
    {"skew", 0.05f, 2.f, 0.7f, kValue, 0.5f, 0.7f, 1e-6f},
    {"skew", 0.05f, 2.f, 0.7f, kNormalized, 0.7f, 0.5f, 1e-6f},
    {"skew", kNoRange, 0, 0, kNormalized, 1.f, 0.5f, 1e-6f}, // created as (0.1, 10, 1)
    {"skew", kNoRange, 0, 0, kValue, 1.f, 10.f, 1e-5f},
    {"exp", 0.00002f, 0.5f, 0.005f, kValue, 0.5f, 0.005f, 1e-8f},
    {"exp", 0.00002f, 0.5f, 0.005f, kValue, 0.f, 0.00002f, 1e-10f},
    {"exp", 0.00002f, 0.5f, 0.005f, kValue, 1.f, 0.5f, 1e-6f},
    {"exp", 0.00002f, 0.5f, 0.005f, kNormalized, 0.005f, 0.5f, 1e-6f},
    {"exp", kNoRange, 0, 0, kValue, 0.5f, 0.1f, 1e-7f}, // created as (0, 1, 0.1)
    {"exp", 0, 1, 0.9f, kValue, 0.5f, 0.9f, 1e-6f},     // concave
    {"ratio", kNoRange, 0, 0, kValue, 0.f, 1.f, 0},     // created as (1, 20)
    {"ratio", kNoRange, 0, 0, kValue, 1.f, 20.f, 1e-4f},
    {"ratio", kNoRange, 0, 0, kValue, 0.5f, 1.905f, 1e-3f},
    {"ratio", 1, 20, 0, kNormalized, 20.f, 1.f, 1e-6f},
    {"ratio", 1, 20, 0, kNormalized, 2.f, 0.526f, 1e-3f},
    {"ratio", 1, 20, 0, kNormalized, 0.5f, 0.f, 0},
    {"ratio", 1, 20, 0, kNormalized, -3.f, 0.f, 0},
    {"bilinear", 10, 20, 12, kValue, 0.25f, 11.f, 1e-6f},
    {"bilinear", 10, 20, 12, kValue, 0.75f, 16.f, 1e-6f},
    {"bilinear", 10, 20, 12, kNormalized, 11.f, 0.25f, 1e-7f},
    {"bilinear", 10, 20, 12, kNormalized, 16.f, 0.75f, 1e-7f},
    {"bilinear", kNoRange, 0, 0, kValue, 0.3f, 0.3f, 1e-7f}, // created as (0, 1, 1) with slopes 1
    // A degenerate range: 0 both ways, and ratio 1.
    {"fader", -5, -5, 1, kValue, 0.5f, 0, 0},
    {"fader", -5, -5, 1, kNormalized, -5, 0, 0},
    {"gaterange", 0, -84, 1, kValue, 0.5f, 0, 0},
    {"skew", 3, 3, 3, kValue, 0.5f, 0, 0},
    {"skew", 3, 3, 3, kNormalized, 3, 0, 0},
    {"ratio", 5, 5, 0, kValue, 0.5f, 1.f, 0},
    {"ratio", 0, 20, 0, kValue, 0.5f, 1.f, 0},
    // Ranges without an exponential or power law through mid give a straight line, and a range
    // that does not increase gives 0.
    {"exp", 0, 10, 5, kValue, 0.3f, 3.f, 1e-6f},
    {"exp", 0, 10, 5, kNormalized, 3.f, 0.3f, 1e-7f},
    {"exp", 0, 10, 12, kValue, 0.3f, 3.f, 1e-6f},
    {"exp", 0, 10, -1, kValue, 0.3f, 3.f, 1e-6f},
    {"exp", 0, 10, 0, kNormalized, 3.f, 0.3f, 1e-7f},
    {"exp", 10, 0, 5, kValue, 0.3f, 0.f, 0},
    {"exp", 10, 0, 5, kNormalized, 3.f, 0.f, 0},
    {"exp", -100, -200, -150, kNormalized, -150.f, 0.f, 0},
    {"skew", 0, 10, 20, kValue, 0.3f, 3.f, 1e-6f},
    {"skew", 0, 10, 10, kValue, 0.3f, 3.f, 1e-6f},
    {"skew", 0, 10, 0, kNormalized, 3.f, 0.3f, 1e-7f},
    // A mid outside the range moves to the nearer end; the curve stays continuous and in range.
    {"bilinear", 10, 20, 30, kValue, 0.25f, 15.f, 1e-6f},
    {"bilinear", 10, 20, 30, kValue, 1.f, 20.f, 0},
    {"bilinear", 10, 20, 20, kNormalized, 20.f, 0.5f, 0},
    {"bilinear", 10, 20, 5, kValue, 0.25f, 10.f, 0},
    {"bilinear", 10, 20, 5, kValue, 0.75f, 15.f, 1e-6f},
    {"bilinear", 10, 20, 5, kNormalized, 15.f, 0.75f, 1e-7f},
    {"bilinear", 5, 5, 5, kNormalized, 5.f, 0.f, 0},
};

class DspCurveExamples : public testing::TestWithParam<CurveCase>
{
};

TEST_P(DspCurveExamples, MapKnownPointsBothWaysAndFallBackOnBadRanges)
{
    const CurveCase& c = GetParam();
    auto curve = makeCurve(c.curve, c.min, c.max, c.mid);
    ASSERT_TRUE(curve) << c.curve;
    const float result = c.direction == kValue ? curve->toValue(c.input) : curve->toNormalized(c.input);
    EXPECT_NEAR(result, c.expected, c.tolerance)
        << c.curve << " [" << c.min << ", " << c.max << ", " << c.mid << "] "
        << (c.direction == kValue ? "toValue " : "toNormalized ") << c.input;
}

INSTANTIATE_TEST_SUITE_P(Dsp, DspCurveExamples, testing::ValuesIn(kCurveCases));

const char* const kDspCurves[] = {"skew", "exp", "fader", "fadercurve", "gaterange", "ratio", "bilinear"};

TEST(DspCurves, RegisteredByExactName)
{
    for (const char* name : kDspCurves)
    {
        auto curve = Interpolator::createInterpolator(name);
        ASSERT_TRUE(curve) << name;
        EXPECT_STREQ(curve->getName(), name);
    }
    EXPECT_FALSE(Interpolator::createInterpolator("Fader"));
    EXPECT_FALSE(Interpolator::createInterpolator("bilinear "));
}

TEST(DspCurves, StatesAfterCreation)
{
    auto fader = makeCurve("fader");
    EXPECT_EQ(fader->getMin(), -84.f);
    EXPECT_EQ(fader->getMax(), 10.f);
    auto gate = makeCurve("gaterange");
    EXPECT_EQ(gate->getMin(), -84.f);
    EXPECT_EQ(gate->getMax(), 0.f);
    auto ratio = makeCurve("ratio");
    EXPECT_EQ(ratio->getMin(), 0.f);
    EXPECT_FLOAT_EQ(ratio->getMax(), 0.95f);
    EXPECT_EQ(ratio->getMid(), -1.f);
    auto exp = makeCurve("exp");
    EXPECT_FLOAT_EQ(exp->getMid(), 0.1f);
    // The default skew has the exponent ln 0.5 / ln(0.9 / 9.9).
    auto skew = makeCurve("skew");
    EXPECT_NEAR(skew->toNormalized(5.05f), std::pow(0.5f, 0.28906f), 1e-5f);
}

TEST(DspCurves, SetRangeOfTableCurvesKeepsTheTable)
{
    auto fader = makeCurve("fader", -60.f, 0.f, 1.f);
    EXPECT_NEAR(fader->toValue(0.47f), -10.f, 1e-5f);
    EXPECT_NEAR(fader->toNormalized(5.f), 0.735f, 1e-6f); // clamped to the new max of 0 dB
}

TEST(DspCurves, NeverProduceNaNOrInfinity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float inputs[] = {nan,    inf,   -inf, -1e30f, -100.f, -1.f,  0.f,
                            1e-30f, 0.25f, 0.5f, 1.f,    2.f,    100.f, 1e30f};
    struct Range
    {
        float min, max, mid;
    };
    const Range ranges[] = {
        {0, 1, 0.1f},       {0.1f, 10, 1},       {0, 10, 5},     {0, 10, 0},     {0, 10, 10},
        {0, 10, -5},        {0, 10, 15},         {10, 0, 5},     {5, 5, 5},      {0, 0, 0},
        {-100, -200, -150}, {1, 20, 0},          {0, 20, 0},     {1, 0, 0},      {1e-30f, 1, 0.5f},
        {0, 1, 1e-30f},     {0, 1, 0.99999994f}, {nan, 1, 0.5f}, {0, nan, 0.5f}, {0, 1, nan},
        {-1e30f, 1e30f, 0}, {0, 1e30f, 1},
    };
    for (const char* name : kDspCurves)
    {
        for (const Range& range : ranges)
        {
            auto curve = makeCurve(name, 0, 1, 0.5f);
            curve->setRange(range.min, range.max, range.mid);
            for (float input : inputs)
            {
                const float value = curve->toValue(input);
                const float normalized = curve->toNormalized(input);
                EXPECT_TRUE(std::isfinite(value)) << name << " [" << range.min << ", " << range.max << ", "
                                                  << range.mid << "] toValue " << input;
                EXPECT_TRUE(std::isfinite(normalized)) << name << " [" << range.min << ", " << range.max
                                                       << ", " << range.mid << "] toNormalized " << input;
            }
        }
    }
}

// Ranges at the ends of float's range, found by fuzzing. Every curve's toNormalized gives a
// finite position within 0..1, except "fadercurve", whose result is an amplitude from about
// 2.0e-8 (silence) to about 1.00002 (+10 dB). expected NaN: only the bounds are checked.
struct BoundsCase
{
    const char* curve;
    float min, max, mid;
    float value;
    float expected;
    float tolerance;
};

constexpr float kAnyPosition = std::numeric_limits<float>::quiet_NaN();

const BoundsCase kBoundsCases[] = {
    // The inverse slope of a segment only denormals wide overflows.
    {"bilinear", 0, 5.5e-44f, 3.5e-41f, 0.f, 0.f, 0},
    {"bilinear", 0, 5.5e-44f, 3.5e-41f, 2.8e-44f, 0.25f, 0.01f},
    {"bilinear", 0, 5.5e-44f, 3.5e-41f, 5.5e-44f, 0.5f, 0},
    // A slope too steep for float: the segment still spans its half.
    {"bilinear", -1.7e38f, 1.7e38f, 1.7e38f, 0.f, 0.25f, 1e-6f},
    {"bilinear", -1.7e38f, 1.7e38f, 1.7e38f, -1.7e38f, 0.f, 0},
    // The offset swamps the scale: rounding carried the top past 1.
    {"exp", -1.9e16f, 4.7e-10f, -6.4e12f, 4.7e-10f, 1.f, 0},
    {"exp", -1.9e16f, 4.7e-10f, -6.4e12f, -1.9e16f, 0.f, 0},
    {"exp", -1.9e16f, 4.7e-10f, -3.3e12f, -1.f, kAnyPosition, 0},
    {"exp", -1.9e16f, 4.7e-10f, -3.3e12f, -1e10f, kAnyPosition, 0},
    // Bounds whose logarithms round to the same float.
    {"log", 1e30f, 1.0000001e30f, 0, 1e30f, 0.f, 0},
    {"log", 1e30f, 1.0000001e30f, 0, 2e30f, 0.f, 0},
    // A minimum below the table's first point.
    {"fader", -1e30f, 10, 0, -1e30f, 0.f, 0},
    {"gaterange", -1e30f, 0, 0, -500.f, 0.f, 0},
    {"linear", -1e38f, 1e38f, 0, 1e38f, 1.f, 0},
    {"zoom", 0, 1, 1e-30f, 0.5f, kAnyPosition, 0},
    {"skew", 0, 1, 0.99999994f, 0.5f, kAnyPosition, 0},
    {"ratio", 1e-38f, 20, 0, 1e-45f, 0.f, 0},
};

TEST(DspCurves, PositionsAreFiniteAndWithinZeroToOne)
{
    for (const BoundsCase& c : kBoundsCases)
    {
        auto curve = makeCurve(c.curve, c.min, c.max, c.mid);
        ASSERT_TRUE(curve) << c.curve;
        const float position = curve->toNormalized(c.value);
        const std::string row = std::string(c.curve) + " [" + std::to_string(c.min) + ", " +
                                std::to_string(c.max) + ", " + std::to_string(c.mid) + "] " +
                                std::to_string(c.value);
        EXPECT_TRUE(position >= 0.f && position <= 1.f) << row << " gives " << position;
        if (!std::isnan(c.expected))
        {
            EXPECT_NEAR(position, c.expected, c.tolerance) << row;
        }
    }
}

// "fadercurve" ignores its range, so no range takes its amplitudes past the bounds that its
// fader law fixes.
TEST(DspCurves, FaderCurveAmplitudesKeepTheirOwnBounds)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto curve = makeCurve("fadercurve", -1.9e16f, 4.7e-10f, 3.5e-41f);
    for (float position : {-inf, -1.f, 0.f, 0.5f, 1.f, 2.f, inf, nan})
    {
        const float amplitude = curve->toNormalized(position);
        EXPECT_GE(amplitude, 1.99e-8f) << position;
        EXPECT_LE(amplitude, 1.00003f) << position;
    }
    EXPECT_NEAR(curve->toNormalized(1.f), 1.0000245f, 1e-6f);
    EXPECT_NEAR(curve->toNormalized(0.f), 1.9953e-8f, 1e-12f);
}

struct RoundTripCase
{
    const char* curve;
    float min, max, mid;
    float tolerance;
    // "skew" is a power law min + range * p^k: with a strong bend the small term vanishes beside
    // min below float resolution, so positions up to here cannot be told apart (see roundtrip.h).
    float flatBelow = 0.f;
};

const RoundTripCase kRoundTrips[] = {
    {"skew", kNoRange, 0, 0, 1e-6f, 0.03f},
    {"skew", 0.05f, 2.f, 0.7f, 1e-6f},
    {"skew", 20.f, 20000.f, 1000.f, 1e-6f, 0.04f},
    {"exp", kNoRange, 0, 0, 1e-6f},
    {"exp", 0.00002f, 0.5f, 0.005f, 1e-6f},
    {"exp", 0, 1, 0.9f, 1e-6f},
    {"exp", 20.f, 20000.f, 632.f, 1e-6f},
    {"fader", kNoRange, 0, 0, 1e-6f},
    {"gaterange", kNoRange, 0, 0, 1e-6f},
    {"ratio", kNoRange, 0, 0, 1e-6f},
    {"ratio", 1.5f, 100.f, 0, 1e-6f},
    {"bilinear", 10, 20, 12, 1e-6f},
    {"bilinear", -84, 10, 0, 1e-6f},
};

class DspCurveRoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(DspCurveRoundTrip, ReturnsToThePosition)
{
    const RoundTripCase& c = GetParam();
    auto curve = makeCurve(c.curve, c.min, c.max, c.mid);
    const RoundTripResult result = sweepRoundTrip(*curve);
    EXPECT_LE(result.worstPositionError, c.tolerance)
        << c.curve << " [" << c.min << ", " << c.max << ", " << c.mid << "]";
    EXPECT_LE(result.highestIndistinct, c.flatBelow) << c.curve;
}

INSTANTIATE_TEST_SUITE_P(Dsp, DspCurveRoundTrip, testing::ValuesIn(kRoundTrips));

// "fadercurve" runs the other way round: toNormalized gives the amplitude of a position and
// toValue the position of an amplitude. Below 1.6 % every position is the same silence (-144 dB),
// so only positions above it return; the silence itself returns to 0.
TEST(FaderCurve, PositionsAboveSilenceReturn)
{
    Vantorin::Dsp::FaderCurveInterpolator curve;
    constexpr int kSteps = 20000;
    float worst = 0;
    for (int i = 0; i <= kSteps; i++)
    {
        const float position = 0.0161f + (1.f - 0.0161f) * float(i) / kSteps;
        const float amplitude = curve.toNormalized(position);
        worst = std::max(worst, std::fabs(curve.toValue(amplitude) - position));
    }
    // Amplitudes above +10 dB all sit at the top.
    EXPECT_EQ(curve.toValue(2.f), 1.f);
    EXPECT_LE(worst, 1e-6f);
    for (float position : {0.f, 0.005f, 0.0159f})
    {
        EXPECT_NEAR(curve.toNormalized(position), 2.0e-8f, 1e-10f) << position;
        EXPECT_EQ(curve.toValue(curve.toNormalized(position)), 0.f) << position;
    }
}

} // namespace
