/*
 * Checks the curves that map a normalized position to a value and back. A table pins known points
 * and the fallbacks for unusable ranges, registry tests cover creation by name, and the segment
 * tests work through small point tables. Two broader checks follow: odd inputs and ranges must
 * never give NaN or infinity, and a sweep from position to value and back must return to its start
 * within a tolerance. A named curve is created first and then given its range, which makeCurve
 * does in one step.
 */
#include "framework/core/portable/interpolator.h"

#include "framework/core/portable/tests/roundtrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{

using Core::Interpolator;

enum class Direction
{
    kToValue,
    kToNormalized
};

// One mapping to check. The third range number, mid, acts as the exponent of "zoom"; a tolerance
// of 0 demands the exact result.
struct CurveCase
{
    const char* curve;
    float min, max, mid;
    Direction direction;
    float input;
    float expected;
    float tolerance;
};

// Returns null for an unknown name, so a caller that is not sure of the name must check before
// using the curve.
std::unique_ptr<Interpolator> makeCurve(const char* name, float min, float max, float mid)
{
    auto curve = Interpolator::createInterpolator(name);
    if (curve)
        curve->setRange(min, max, mid);
    return curve;
}

constexpr auto kValue = Direction::kToValue;
constexpr auto kNormalized = Direction::kToNormalized;

const CurveCase kCurveCases[] = {
    {"linear", 0, 10, 1, kValue, -0.5f, 0, 0},
    {"linear", 0, 10, 1, kValue, 1.5f, 10, 0},
    {"linear", 0, 10, 1, kValue, 0.25f, 2.5f, 0},
    {"linear", 0, 10, 1, kNormalized, 12, 1, 0},
    {"linear", 0, 10, 1, kNormalized, -3, 0, 0},
    {"linear", 0, 10, 1, kNormalized, 10, 1, 0},
    {"log", 20, 20000, 1, kValue, 0.5f, 632.456f, 0.01f},
    {"log", 20, 20000, 1, kValue, 0, 20, 0.001f},
    {"log", 20, 20000, 1, kValue, 1, 20000, 0.02f},
    {"log", 20, 20000, 1, kNormalized, 632.456f, 0.5f, 1e-6f},
    {"log", 0, 20000, 1, kValue, 0.5f, 0, 0},
    {"log", 0, 20000, 1, kNormalized, 100, 0, 0},
    {"log", -20, 20000, 1, kValue, 0.5f, 0, 0},
    {"zoom", 0, 1, 2, kValue, 0.25f, 0.5f, 1e-7f},
    {"zoom", 0, 1, 2, kNormalized, 0.5f, 0.25f, 1e-7f},
    {"zoom", 0, 1, 0.5f, kValue, 0.5f, 0.25f, 1e-7f},
    // Any curve with min equal to max, or a decreasing range, gives 0 both ways.
    {"linear", 5, 5, 1, kValue, 0.5f, 0, 0},
    {"linear", 5, 5, 1, kNormalized, 5, 0, 0},
    {"linear", 10, 0, 1, kValue, 0.5f, 0, 0},
    {"log", 100, 100, 1, kValue, 0.5f, 0, 0},
    {"log", 100, 100, 1, kNormalized, 100, 0, 0},
    {"zoom", 3, 3, 2, kValue, 0.5f, 0, 0},
    {"zoom", 3, 3, 2, kNormalized, 3, 0, 0},
    // Exponents that are no power law fall back to linear instead of infinities.
    {"zoom", 0, 1, 0, kValue, 0.5f, 0.5f, 0},
    {"zoom", 0, 1, -2, kValue, 0, 0, 0},
    {"zoom", 0, 1, -2, kNormalized, 0.25f, 0.25f, 0},
};

class CurveExamples : public testing::TestWithParam<CurveCase>
{
};

TEST_P(CurveExamples, MapKnownPointsBothWaysAndFallBackOnBadRanges)
{
    const CurveCase& c = GetParam();
    auto curve = makeCurve(c.curve, c.min, c.max, c.mid);
    ASSERT_TRUE(curve) << c.curve;
    const float result = c.direction == kValue ? curve->toValue(c.input) : curve->toNormalized(c.input);
    EXPECT_NEAR(result, c.expected, c.tolerance)
        << c.curve << " [" << c.min << ", " << c.max << ", " << c.mid << "] of " << c.input;
}

INSTANTIATE_TEST_SUITE_P(Portable, CurveExamples, testing::ValuesIn(kCurveCases));

TEST(InterpolatorRegistry, FindsCurvesByExactName)
{
    for (const char* name : {"linear", "log", "zoom"})
    {
        auto curve = Interpolator::createInterpolator(name);
        ASSERT_TRUE(curve) << name;
        EXPECT_STREQ(curve->getName(), name);
    }
    EXPECT_FALSE(Interpolator::createInterpolator("Linear"));
    EXPECT_FALSE(Interpolator::createInterpolator("lin"));
    EXPECT_FALSE(Interpolator::createInterpolator(""));
    EXPECT_FALSE(Interpolator::createInterpolator(nullptr));
    // A curve constructed directly, without the registry, has no name.
    EXPECT_EQ(Core::LinearInterpolator(0, 1).getName(), nullptr);
}

TEST(InterpolatorRegistry, CreatesDefaultStates)
{
    auto linear = Interpolator::createInterpolator("linear");
    auto zoom = Interpolator::createInterpolator("zoom");
    EXPECT_FLOAT_EQ(linear->toValue(0.3f), 0.3f);
    // The default exponent leaves "zoom" equal to the straight line.
    EXPECT_FLOAT_EQ(zoom->toValue(0.3f), 0.3f);
    EXPECT_EQ(linear->getMin(), 0.f);
    EXPECT_EQ(linear->getMax(), 1.f);
    EXPECT_EQ(linear->getMid(), 1.f);
}

// Overrides nothing; it exists as a type of its own that dynamic_cast can tell from the real
// curves.
struct ImpostorCurve : Interpolator
{
};

TEST(InterpolatorRegistry, FirstRegistrationOfANameWins)
{
    // "linear" is already taken, so this registration must have no effect, while the next one,
    // under a new name, must work.
    Interpolator::registerInterpolator("linear", []() -> Interpolator* { return new ImpostorCurve; });
    Interpolator::registerInterpolator("test.impostor", []() -> Interpolator* { return new ImpostorCurve; });
    auto curve = Interpolator::createInterpolator("linear");
    EXPECT_TRUE(dynamic_cast<Core::LinearInterpolator*>(curve.get()));
    auto added = Interpolator::createInterpolator("test.impostor");
    EXPECT_TRUE(dynamic_cast<ImpostorCurve*>(added.get()));
    // The create function sets no name, so the name must come from the registration.
    EXPECT_STREQ(added->getName(), "test.impostor");
}

TEST(InterpolatorRegistry, CreateFunctionOutOfMemoryGivesNull)
{
    // The null must be passed on to the caller, not dereferenced on the way, for instance to set
    // the name.
    Interpolator::registerInterpolator("test.nomemory", []() -> Interpolator* { return nullptr; });
    EXPECT_FALSE(Interpolator::createInterpolator("test.nomemory"));
}

// Pairs of position and value, in rising order. The first quarter of the positions covers -10 to
// 0, the rest 0 to 30.
const Core::SegmentInterpolator::Point kSteps[] = {{0.f, -10.f}, {0.25f, 0.f}, {1.f, 30.f}};
const Core::SegmentInterpolator::Point kOnePoint[] = {{0.f, 5.f}};

TEST(SegmentInterpolator, InterpolatesBetweenTablePoints)
{
    Core::SegmentInterpolator curve(3, kSteps);
    EXPECT_EQ(curve.getMin(), -10.f);
    EXPECT_EQ(curve.getMax(), 30.f);
    // 0.125 is halfway through the first segment, so -10 + 0.5 * 10 = -5. In the second, (0.625 -
    // 0.25) / 0.75 = 0.5 gives 15.
    EXPECT_FLOAT_EQ(curve.toValue(0.125f), -5.f);
    EXPECT_FLOAT_EQ(curve.toValue(0.625f), 15.f);
    // Positions beyond 1 are clamped and give the last point; values below the table give position
    // 0.
    EXPECT_FLOAT_EQ(curve.toValue(2.f), 30.f);
    EXPECT_FLOAT_EQ(curve.toNormalized(15.f), 0.625f);
    EXPECT_FLOAT_EQ(curve.toNormalized(-50.f), 0.f);
}

TEST(SegmentInterpolator, SetRangeKeepsTheTableAndClampsValues)
{
    Core::SegmentInterpolator curve(3, kSteps);
    curve.setRange(0.f, 10.f, 1.f);
    // The table value -5 comes back although it lies below the new minimum 0: the range does not
    // limit toValue.
    EXPECT_FLOAT_EQ(curve.toValue(0.125f), -5.f);
    // 15 is first clamped to the new maximum 10, which lies a third of the way from 0 to 30, so
    // the position is 0.25 + 0.25 = 0.5.
    EXPECT_FLOAT_EQ(curve.toNormalized(15.f), 0.25f + 10.f / 30.f * 0.75f);
    // An empty range turns the curve off: both directions give 0, table or not.
    curve.setRange(2.f, 2.f, 1.f);
    EXPECT_EQ(curve.toValue(0.5f), 0.f);
    EXPECT_EQ(curve.toNormalized(2.f), 0.f);
}

TEST(SegmentInterpolator, OnePointTableGivesTheUpperEnd)
{
    Core::SegmentInterpolator curve(1, kOnePoint);
    // One point has no range of its own: 0 until a usable range is set.
    EXPECT_EQ(curve.toValue(0.5f), 0.f);
    curve.setRange(0.f, 10.f, 1.f);
    // The result is the maximum of the range, 10, and not the value 5 of the single point.
    EXPECT_EQ(curve.toValue(0.5f), 10.f);
    EXPECT_EQ(curve.toNormalized(3.f), 1.f);
}

// Every finite or infinite input gives a finite result, NaN included.
TEST(Interpolator, NeverProducesNaNOrInfinity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float inputs[] = {nan, inf, -inf, -1.f, 0.f, 0.5f, 1.f, 2.f, 1e30f, -1e30f};
    struct Range
    {
        float min, max, mid;
    };
    // After two usable ranges come exponents of 0 and -1 for "zoom", an empty range, a decreasing
    // one and one with a NaN limit. Every curve gets all of them, with each input in both
    // directions.
    const Range ranges[] = {{0, 1, 1}, {20, 20000, 2}, {0, 1, 0},  {0, 1, -1},
                            {5, 5, 5}, {1, -1, 0},     {nan, 1, 1}};
    for (const char* name : {"linear", "log", "zoom"})
    {
        for (const Range& range : ranges)
        {
            auto curve = makeCurve(name, range.min, range.max, range.mid);
            for (float input : inputs)
            {
                EXPECT_TRUE(std::isfinite(curve->toValue(input))) << name << " toValue " << input;
                EXPECT_TRUE(std::isfinite(curve->toNormalized(input))) << name << " toNormalized " << input;
            }
        }
    }
}

// Position -> value -> position over the whole range, in fine steps.
// flatBelow: the end of the region where the curve is flatter than float resolution.
void expectRoundTrip(const Interpolator& curve, float tolerance, const char* what, float flatBelow = 0.f)
{
    const RoundTripResult result = sweepRoundTrip(curve);
    EXPECT_LE(result.worstPositionError, tolerance) << what;
    // With the default flatBelow of 0, a highestIndistinct above 0 fails the test.
    EXPECT_LE(result.highestIndistinct, flatBelow) << what;
}

TEST(InterpolatorRoundTrip, PortableCurvesInvertOverTheirWholeRange)
{
    expectRoundTrip(*makeCurve("linear", 0, 1, 1), 1e-7f, "linear 0..1");
    // Floats near -84 lie about 7.6e-6 apart, which over a span of 94 is about 8e-8 in position; a
    // tolerance of 1e-7 would leave hardly any room.
    expectRoundTrip(*makeCurve("linear", -84, 10, 1), 1e-6f, "linear -84..10");
    expectRoundTrip(*makeCurve("log", 20, 20000, 1), 2e-6f, "log 20..20000");
    expectRoundTrip(*makeCurve("log", 0.001f, 10, 1), 2e-6f, "log 0.001..10");
    expectRoundTrip(*makeCurve("zoom", 0, 1, 2), 1e-6f, "zoom exponent 2");
    // p^(1/0.3) added to -10 vanishes below float resolution for positions under about 0.12.
    expectRoundTrip(*makeCurve("zoom", -10, 10, 0.3f), 1e-6f, "zoom exponent 0.3", 0.15f);
    expectRoundTrip(Core::SegmentInterpolator(3, kSteps), 1e-6f, "segment");
}

} // namespace
