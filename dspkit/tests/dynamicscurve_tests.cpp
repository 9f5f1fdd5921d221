/*
 * Checks the geometry of a dynamics transfer curve: compute() maps levels in dB onto a unit square
 * and fills in start, knee, threshold and end points, and outputAt() then evaluates the curve
 * between them. Values come either from a plain struct or from an editor interface, which also
 * picks the ratio by type. A successful compute() has to come before outputAt() gives a meaningful
 * curve.
 */
#include "dspkit/dynamicscurve.h"
#include "dspkit/idynamicseditor.h"

#include "platform/base/refcounted.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace DSPKit;

namespace
{

// The range is 56 dB wide, so the threshold lies at (-20 + 56) / 56 = 0.642857, and each dB of
// knee covers 1/56 = 0.017857.
DynamicsValues compressor(float knee)
{
    DynamicsValues values;
    values.rangeMin = -56;
    values.rangeMax = 0;
    values.threshold = -20;
    values.ratio = 4;
    values.knee = knee;
    values.type = 0;
    return values;
}

// The threshold lies at (-40 + 84) / 84 = 0.523810. A ratio of 0.1 means the output falls ten
// times as fast as the input below it.
DynamicsValues expander()
{
    DynamicsValues values;
    values.rangeMin = -84;
    values.rangeMax = 0;
    values.threshold = -40;
    values.ratio = 0.1f;
    values.type = 1;
    return values;
}

void expectPoint(const CurvePoint& point, float x, float y)
{
    EXPECT_NEAR(point.x, x, 1e-5f);
    EXPECT_NEAR(point.y, y, 1e-5f);
}

} // namespace

TEST(DynamicsTransferCurve, PointsOfACompressorAndAnExpander)
{
    struct Row
    {
        const char* what;
        DynamicsValues values;
        CurvePoint start, knee1, threshold, knee2, end;
    };
    // Beyond the compressor's threshold the slope is 1/4, so the end is 0.642857 + 0.25 * 0.357143
    // = 0.732143. The 3 dB knee reaches 3/56 = 0.053571 to either side, and without a knee the
    // three middle points coincide. The expander's line hits zero output at 0.523810 - 0.523810 /
    // 10 = 0.471429, its start.
    const Row rows[] = {
        {"compressor, hard knee",
         compressor(0),
         {0, 0},
         {0.642857f, 0.642857f},
         {0.642857f, 0.642857f},
         {0.642857f, 0.642857f},
         {1, 0.732143f}},
        {"compressor, 3 dB knee",
         compressor(3),
         {0, 0},
         {0.589286f, 0.589286f},
         {0.642857f, 0.642857f},
         {0.696429f, 0.642857f + 0.25f * 0.053571f},
         {1, 0.732143f}},
        {"expander",
         expander(),
         {0.471429f, 0},
         {0.523810f, 0.523810f},
         {0.523810f, 0.523810f},
         {0.523810f, 0.523810f},
         {1, 1}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        DynamicsTransferCurve curve;
        ASSERT_TRUE(curve.compute(row.values));
        expectPoint(curve.start, row.start.x, row.start.y);
        expectPoint(curve.knee1, row.knee1.x, row.knee1.y);
        expectPoint(curve.threshold, row.threshold.x, row.threshold.y);
        expectPoint(curve.knee2, row.knee2.x, row.knee2.y);
        expectPoint(curve.end, row.end.x, row.end.y);
    }
}

TEST(DynamicsTransferCurve, KneeMeetsBothLinesWithoutAStep)
{
    for (float knee : {1.0f, 3.0f, 10.0f})
    {
        SCOPED_TRACE(knee);
        DynamicsTransferCurve curve;
        ASSERT_TRUE(curve.compute(compressor(knee)));
        constexpr float eps = 1e-4f;
        for (const CurvePoint& end : {curve.knee1, curve.knee2})
        {
            EXPECT_NEAR(curve.outputAt(end.x), end.y, 1e-5f);
            // The two samples are 2 * eps apart and the slope never exceeds 1 here, so a
            // continuous curve differs by at most 2 * eps; anything beyond 3 * eps is a step.
            EXPECT_NEAR(curve.outputAt(end.x - eps), curve.outputAt(end.x + eps), 3 * eps);
        }
        // Unity below the knee, the 1:4 line above it.
        EXPECT_NEAR(curve.outputAt(0.3f), 0.3f, 1e-5f);
        // The widest knee, 10 dB, spans 0.464286 to 0.821429, so 0.3 and 0.9 lie on the straight
        // lines for every width tried.
        EXPECT_NEAR(curve.outputAt(0.9f), 0.642857f + (0.9f - 0.642857f) * 0.25f, 1e-5f);
    }
}

TEST(DynamicsTransferCurve, ExpanderLineIsTenTimesSteeperThanUnity)
{
    DynamicsTransferCurve curve;
    ASSERT_TRUE(curve.compute(expander()));
    // 0.028571 past the start, times ten, gives about 0.2857.
    EXPECT_NEAR(curve.outputAt(0.5f), (0.5f - 0.471429f) * 10.0f, 1e-4f);
    // Left of the start point the line would go negative; the output is held at zero.
    EXPECT_EQ(curve.outputAt(0.2f), 0.0f);
    EXPECT_NEAR(curve.outputAt(0.8f), 0.8f, 1e-5f);
}

TEST(DynamicsTransferCurve, ZeroRatioAndZeroWidthRangeStayFinite)
{
    DynamicsValues values = compressor(0);
    values.ratio = 0;
    DynamicsTransferCurve curve;
    ASSERT_TRUE(curve.compute(values));
    // rho is the reciprocal of the ratio; a ratio of zero has none, so it is capped at 1e8.
    EXPECT_FLOAT_EQ(curve.rho, 1e8f);
    // A range without width has nothing to normalise by, so compute() reports failure, yet the
    // points must still be finite for a caller that reads them.
    values.rangeMin = values.rangeMax = -20;
    EXPECT_FALSE(curve.compute(values));
    for (const CurvePoint& point : {curve.start, curve.knee1, curve.threshold, curve.knee2, curve.end})
        EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y));
}

namespace
{

// An editor with fixed values; the gate has no knee and answers its low ratio.
class FixedEditor final : public Zyk::Uncounted<IDynamicsEditor>
{
public:
    int32 type = kExpander;
    // When false, getThresholdRange leaves its arguments untouched, which tells the caller to keep
    // the range it put in.
    bool hasThreshold = true;
    void editGain(bool) override {}
    void editRatio(bool, int32) override {}
    void editThreshold(bool, int32) override {}
    void editKnee(bool) override {}
    void setGain(float) override {}
    void setRatio(float, int32) override {}
    void setThreshold(float, int32) override {}
    void setKnee(float) override {}
    float getGain() override { return 0; }
    // Index 1 is the low ratio, the one an expander reads; the other indices answer the
    // compressor's 4.
    float getRatio(int32 index) override { return index == 1 ? 0.1f : 4.0f; }
    float getThreshold(int32 index) override { return index == 2 ? -40.0f : -144.0f; }
    float getKnee() override { return 0; }
    bool isActive() override { return true; }
    int32 getDynamicsType() override { return type; }
    float getInputLevel() override { return -1000; }
    bool hasLinkedHandle() override { return false; }
    bool hasGainHandle() override { return false; }
    void getThresholdRange(float& min, float& max) override
    {
        if (hasThreshold)
        {
            min = -84;
            max = 0;
        }
    }
};

} // namespace

TEST(DynamicsTransferCurve, ReadsTheRatioOfItsTypeFromTheEditor)
{
    FixedEditor editor;
    DynamicsTransferCurve curve;
    ASSERT_TRUE(curve.compute(editor, -56, 0));
    // The start agrees with the -84..0 of the editor, not with the -56..0 passed in, so the
    // editor's range wins.
    EXPECT_NEAR(curve.start.x, 0.471429f, 1e-5f); // low ratio 0.1 over -84..0
    editor.type = IDynamicsEditor::kCompressor;
    ASSERT_TRUE(curve.compute(editor, -56, 0));
    EXPECT_FLOAT_EQ(curve.rho, 0.25f);
    editor.hasThreshold = false; // the view's own range stays
    ASSERT_TRUE(curve.compute(editor, -56, 0));
    // With the range left alone, -40 is placed in the view's -56..0: 1 - 40/56 = 0.285714.
    EXPECT_NEAR(curve.threshold.x, 1.0f - 40.0f / 56.0f, 1e-5f);
}
