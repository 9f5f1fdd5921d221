/*
 * Pins down the numbers of the meter code at three levels: the law between decibels and
 * deflection, the scale marks placed over a range, and the fall of peak and hold over time. The
 * law and scale tests call pure conversions or one freshly made scale object. The ballistics tests
 * share a fixture whose fake clock replaces the main loop's tick source, so time moves when a test
 * adds to it. There, setLevel feeds a reading, update applies the elapsed time, and the results
 * are read back from the bound parameters.
 */
#include "dspkit/meteridleballistics.h"
#include "dspkit/meterlaw.h"
#include "dspkit/meterscalecurve.h"

#include "componenttree/wire/remoteparamvalue.h"
#include "framework/components/floatparam.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace DSPKit;
using namespace Zyk;

TEST(MeterLaw, DeflectionAtTheListedLevelsExtendedAndNot)
{
    struct Row
    {
        double dB, extended, plain;
    };
    // Between -60 and -144 dB the two laws part: both start at 4, but the extended one runs down
    // to 0.1 and the plain one to 1.6. At -100 dB that gives 4 - 40 * 3.9 / 84 = 2.142857 and 4 -
    // 40 * 2.4 / 84 = 2.857143. At -144 itself both jump to 0, which is why -143.999 has its own
    // row.
    const Row rows[] = {
        {10, 100, 100},
        {20, 100, 100},
        {0, 76, 76},
        {-10, 52, 52},
        {-20, 40, 40},
        {-40, 16, 16},
        {-60, 4, 4},
        {-100, 2.142857, 2.857143},
        {-143.999, 0.10005, 1.60003},
        {-144, 0, 0},
        {-200, 0, 0},
        {NAN, 0, 0},
    };
    for (const Row& row : rows)
    {
        EXPECT_NEAR(meterDeflection(row.dB, true), row.extended, 1e-5) << row.dB;
        EXPECT_NEAR(meterDeflection(row.dB, false), row.plain, 1e-5) << row.dB;
    }
}

TEST(MeterLaw, InverseReturnsTheLevelAndEndsAtTheFloor)
{
    EXPECT_EQ(meterLevelFromDeflection(0.1, true), -144.0);
    EXPECT_EQ(meterLevelFromDeflection(100, true), 10.0);
    EXPECT_NEAR(meterLevelFromDeflection(52, true), -10.0, 1e-9);
    EXPECT_EQ(meterLevelFromDeflection(NAN, true), -144.0);
    // The round trip starts above -144, because the deflection jumps to 0 there. Steps of 0.5 are
    // exact in binary, so the loop does reach 10.
    for (double dB = -143.0; dB <= 10.0; dB += 0.5)
        for (bool extended : {true, false})
            ASSERT_NEAR(meterLevelFromDeflection(meterDeflection(dB, extended), extended), dB, 1e-6) << dB;
}

namespace
{

// Collects the mark texts of one kind in index order and checks on the way that each position lies
// within 0 to 1.
std::vector<std::string> labels(MeterScaleCurve& scale, int32 kind)
{
    std::vector<std::string> out;
    for (int32 i = 0; i < scale.countMarks(kind); ++i)
    {
        double position = -1;
        char text[16];
        EXPECT_TRUE(scale.getMark(position, text, sizeof(text), kind, i));
        EXPECT_GE(position, 0.0);
        EXPECT_LE(position, 1.0);
        out.push_back(text);
    }
    // The index just past the last mark must be refused, here with no text buffer at all.
    double position;
    EXPECT_FALSE(scale.getMark(position, nullptr, 0, kind, scale.countMarks(kind)));
    return out;
}

} // namespace

TEST(MeterScaleCurve, MarksOfTheBuiltInTablesWithinTheRange)
{
    auto scale = SharedPtr<MeterScaleCurve>::adopt(new MeterScaleCurve);
    ASSERT_TRUE(scale->setRange(-60, 6));
    using L = std::vector<std::string>;
    EXPECT_EQ(labels(*scale, 2), (L{"-60", "-48", "-36", "-24", "-12", "-9", "-6", "-3", "0", "3", "6"}));
    EXPECT_EQ(labels(*scale, 3), (L{"-60", "-48", "-36", "-24", "-12", "0"}));
    EXPECT_EQ(scale->countMarks(1), 66);
    EXPECT_EQ(scale->countMarks(7), 0);

    scale->setFlags(MeterScaleCurve::kMarkAtMaximum);
    // The maximum of 5 drops the table's 6, and the flag adds a mark at 5 itself, so kind 2 still
    // has 11 marks.
    ASSERT_TRUE(scale->setRange(-60, 5));
    EXPECT_EQ(labels(*scale, 2).back(), "5");
    EXPECT_EQ(labels(*scale, 2).size(), 11u);
    EXPECT_EQ(labels(*scale, 3), (L{"-60", "-48", "-36", "-24", "-12", "0", "5"}));

    scale->setFlags(0);
    ASSERT_TRUE(scale->setRange(-100, -80));
    EXPECT_EQ(scale->countMarks(2), 0);
    double position;
    EXPECT_FALSE(scale->getMark(position, nullptr, 0, 3, 0));

    // With this flag kind 3 yields other marks than before, and positions follow the meter law:
    // index 6 is 0 dB, whose deflection of 76 out of 100 becomes 0.76.
    scale->setFlags(MeterScaleCurve::kDbLaw);
    ASSERT_TRUE(scale->setRange(-144, 10));
    EXPECT_EQ(labels(*scale, 3), (L{"-72", "-48", "-36", "-24", "-12", "-6", "0", "6", "10"}));
    ASSERT_TRUE(scale->getMark(position, nullptr, 0, 3, 6));
    EXPECT_DOUBLE_EQ(position, 0.76);
}

TEST(MeterScaleCurve, AZeroWidthRangeIsRefusedAndPositionsStayFinite)
{
    auto scale = SharedPtr<MeterScaleCurve>::adopt(new MeterScaleCurve);
    ASSERT_TRUE(scale->setRange(-60, 6));
    // A refused range must leave the earlier one in force. The level -27 is then still halfway, 33
    // dB above -60 and 33 below 6.
    EXPECT_FALSE(scale->setRange(-6, -6));
    EXPECT_FALSE(scale->setRange(NAN, 0));
    EXPECT_EQ(scale->getMinLevel(), -60.0f);
    EXPECT_EQ(scale->getMaxLevel(), 6.0f);
    EXPECT_NEAR(scale->levelPosition(-27), 0.5, 1e-6);
    EXPECT_NEAR(scale->positionLevel(0.5), -27, 1e-4);
    EXPECT_EQ(scale->levelPosition(NAN), 0.0);
    EXPECT_EQ(scale->normalizedToPosition(NAN), 0.0);
}

namespace
{

struct FakeClock final : Uncounted<ITickSource>
{
    uint64 now = 1000;
    uint64 getTicks() override { return now; }
};

SharedPtr<FloatParam> positionParam()
{
    return SharedPtr<FloatParam>::adopt(new FloatParam(0.0, 1.0, CString("level")));
}

double read(IParameter* parameter)
{
    return Vantorin::QX::RemoteParamValue(parameter).getRemote();
}

// The ballistics object is declared last and so destroyed first, while the parameters and the
// clock it worked with still exist.
class MeterBallistics : public ::testing::Test
{
protected:
    FakeClock clock;
    SharedPtr<FloatParam> peak = positionParam();
    SharedPtr<FloatParam> hold = positionParam();
    MeterIdleBallistics ballistics;

    void SetUp() override
    {
        GetMainLoop().setTickSource(&clock);
        ballistics.setPeakParameter(peak.get());
        ballistics.setHoldParameter(hold.get());
    }
    // The main loop outlives the fixture, so it must let go of the clock before that member is
    // destroyed.
    void TearDown() override { GetMainLoop().setTickSource(nullptr); }
};

} // namespace

TEST_F(MeterBallistics, PeakFallsInProportionAndHoldStaysForItsTime)
{
    ballistics.setLevel(0.8f);
    const uint64 reading = clock.now;
    clock.now += 100;
    ballistics.update();
    // The fall is proportional to the value: 100 ticks of a 3000 tick fall time take off one
    // thirtieth, so 0.8 becomes 0.7733.
    EXPECT_NEAR(read(peak.get()), 0.8 * (1.0 - 1.0 / 30.0), 1e-6);
    double expected = 0.8 * (1.0 - 1.0 / 30.0);
    // Runs up to and including 3000 ticks after the reading; the hold still stands at exactly that
    // age and drops at the next step, 3100.
    while (clock.now + 100 <= reading + 3000)
    {
        clock.now += 100;
        ballistics.update();
        expected *= 1.0 - 1.0 / 30.0;
        ASSERT_NEAR(read(hold.get()), 0.8, 1e-6) << clock.now - reading;
    }
    EXPECT_EQ(clock.now - reading, 3000u);
    clock.now += 100;
    ballistics.update();
    expected *= 1.0 - 1.0 / 30.0;
    EXPECT_NEAR(read(peak.get()), expected, 1e-5);
    EXPECT_NEAR(read(hold.get()), read(peak.get()), 1e-9); // dropped to the falling peak
}

TEST_F(MeterBallistics, FirstReadingSetsBothAndEqualReadingsKeepTheTimers)
{
    ballistics.setLevel(0.0f);
    EXPECT_EQ(read(peak.get()), 0.0);
    clock.now += 50;
    ballistics.update(); // at rest: nothing falls, nothing is written
    EXPECT_EQ(read(peak.get()), 0.0);

    ballistics.setLevel(0.5f);
    clock.now += 500;
    ballistics.setLevel(0.5f); // equal: the peak timer keeps the earlier time
    ballistics.update();
    // If the equal reading had restarted the timer, the peak would still be 0.5; the 500 ticks
    // since the first one bring it to 0.4167.
    EXPECT_NEAR(read(peak.get()), 0.5 * (1.0 - 500.0 / 3000.0), 1e-6);
}

// A resting meter gives its owner's tick nothing to do: once the peak rests and the hold shows
// it, update reports nothing new, however much time passes, until a reading moves a value; a
// reading that moves nothing (a mixer's silence) keeps it at rest.
TEST_F(MeterBallistics, ARestingMeterReportsNothingNewUntilAReadingMovesIt)
{
    ballistics.setLevel(0.5f);
    clock.now += 10000; // longer than the fall and the hold
    EXPECT_TRUE(ballistics.update());
    EXPECT_EQ(read(peak.get()), 0.0);
    EXPECT_EQ(read(hold.get()), 0.0);
    clock.now += 10;
    // Reaching rest takes two calls: the first moves the values down, the second finds nothing
    // left to move and still returns true. From the third on update returns false.
    EXPECT_TRUE(ballistics.update()) << "the call that finds it at rest";
    EXPECT_TRUE(ballistics.isSettled());
    clock.now += 10;
    EXPECT_FALSE(ballistics.update());
    clock.now += 5000;
    EXPECT_FALSE(ballistics.update()) << "the hold time passing changes nothing at rest";

    ballistics.setLevel(0.0f);
    EXPECT_TRUE(ballistics.isSettled());
    EXPECT_FALSE(ballistics.update());

    ballistics.setLevel(0.25f);
    EXPECT_FALSE(ballistics.isSettled());
    // No time has passed since the reading, yet update must report it, since setLevel has moved
    // the values.
    EXPECT_TRUE(ballistics.update());
    EXPECT_NEAR(read(peak.get()), 0.25, 1e-6);
    EXPECT_NEAR(read(hold.get()), 0.25, 1e-6);
    clock.now += 100;
    EXPECT_TRUE(ballistics.update());
    EXPECT_NEAR(read(peak.get()), 0.25 * (1.0 - 1.0 / 30.0), 1e-6) << "falls again";
}

TEST_F(MeterBallistics, InvertedMeterFallsTowardsOneAndLongGapsReachRestInOneStep)
{
    ballistics.setInverted(true);
    ballistics.setLevel(0.2f);
    clock.now += 300;
    ballistics.update();
    // The distance to 1 is what shrinks: 0.8 less a tenth for 300 ticks is 0.72, which puts the
    // peak at 0.28.
    EXPECT_NEAR(read(peak.get()), 1.0 - 0.8 * 0.9, 1e-6);
    ballistics.setLevel(0.1f); // lower rises for an inverted meter
    EXPECT_NEAR(read(peak.get()), 0.1, 1e-6);
    clock.now += 10000;
    ballistics.update();
    EXPECT_EQ(read(peak.get()), 1.0);
}

TEST_F(MeterBallistics, FallTimeOfZeroIsRefusedAndHoldWithoutPeakIsNeverWritten)
{
    // The refused zero leaves the 3000 tick fall time in use, so 0.6 falls to 0.58.
    ballistics.setFallTime(0.0f);
    ballistics.setLevel(0.6f);
    clock.now += 100;
    ballistics.update();
    EXPECT_NEAR(read(peak.get()), 0.6 * (1.0 - 1.0 / 30.0), 1e-6);

    // The hold follows the peak, so without a peak parameter neither the reading nor the elapsed
    // time may reach it.
    MeterIdleBallistics holdOnly;
    auto other = positionParam();
    holdOnly.setHoldParameter(other.get());
    holdOnly.setLevel(0.9f);
    clock.now += 5000;
    holdOnly.update();
    EXPECT_EQ(read(other.get()), 0.0);
    EXPECT_TRUE(holdOnly.isSettled()) << "nothing to move: its tick may stop";
    holdOnly.setPeakParameter(other.get());
    EXPECT_FALSE(holdOnly.isSettled()) << "until a peak parameter is set";
}
