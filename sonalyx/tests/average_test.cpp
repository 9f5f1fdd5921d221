/*
 * Checks the three averagers, cumulative, two-stage smoothing and moving window, by feeding short
 * frames and comparing the output after each. The first tests use one-point frames with means
 * worked out by hand. The later ones run several points at once, to show that each point keeps its
 * own count through missing values, masks, size changes and clearing. Frame order matters
 * throughout, since every expected value depends on the frames fed before it.
 */
#include "sonalyx/average.h"
#include "sonalyx/signaltools.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace sonalyxtransferfunction;

namespace
{
// Each call advances the averager by one frame, so the order of the calls in a test is part of its
// expectation.
double addOne(IAverage& averager, double x)
{
    averager.addFrame(&x, 1);
    return averager.output()[0];
}
} // namespace

TEST(AverageInfinite, CumulativeMean)
{
    CAverageInfinite average;
    // There is no output array until a first frame has fixed the point count.
    EXPECT_EQ(average.output(), nullptr);
    EXPECT_NEAR(addOne(average, 2.0), 2.0, 1e-6);
    EXPECT_NEAR(addOne(average, 4.0), 3.0, 1e-6);
    EXPECT_NEAR(addOne(average, 9.0), 5.0, 1e-6);
    EXPECT_NEAR(addOne(average, kMissingValue), 5.0, 1e-6); // skipped, not counted
    EXPECT_NEAR(addOne(average, 0.0), 3.75, 1e-6);          // (2 + 4 + 9 + 0) / 4
}

TEST(AverageVariable, PlainMeanThenTwoSmoothers)
{
    // N = 5: five frames of plain mean, then alpha1 = 2/2 = 1 and alpha2 = 2/5.
    CAverageVariable average(5);
    const double frames[] = {1.0, 2.0, 3.0, 4.0, 5.0};
    double expected = 0.0;
    for (int i = 0; i < 5; ++i)
    {
        expected += frames[i];
        // The last pass leaves the mean at 15 / 5 = 3, the value the smoothers start from below.
        EXPECT_NEAR(addOne(average, frames[i]), expected / (i + 1), 1e-6); // counts are 32-bit floats
    }
    // First stage follows the input at once; the output moves 2/5 of the way.
    EXPECT_NEAR(addOne(average, 13.0), 0.4 * 13.0 + 0.6 * 3.0, 1e-6);
    // The previous step gave 5.2 + 1.8 = 7, so this one gives 5.2 + 0.6 * 7 = 9.4.
    EXPECT_NEAR(addOne(average, 13.0), 0.4 * 13.0 + 0.6 * (0.4 * 13.0 + 0.6 * 3.0), 1e-6);
}

TEST(AverageVariable, SeventyTwoAveragesReachAStepThroughBothStages)
{
    CAverageVariable average(73);
    // The integer division (i + 1) / 2 counts the frames of value 2 so far: at i = 2 the frames 0,
    // 2, 0 give 1 * 2 / 3 = 0.667. All 16 frames lie within the plain mean.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(addOne(average, i % 2 ? 2.0 : 0.0), (i + 1) / 2 * 2.0 / (i + 1), 1e-6);
    const double mean = 1.0; // 16 frames alternating 0 and 2
    // 36 is 73 / 2 in integers. The quotients are formed as 32-bit floats before they are widened.
    const double a1 = double(2.0f / 36.0f), a2 = double(2.0f / 73.0f);
    // The first stage starts from the mean: a1 is 1/18, so s = 1 + 9/18 = 1.5, and the output
    // moves only to about 1.014.
    const double s = (1.0 - a1) * mean + a1 * 10.0;
    EXPECT_NEAR(addOne(average, 10.0), a2 * s + (1.0 - a2) * mean, 1e-6);
}

TEST(AverageFIFO, MovingMean)
{
    CAverageFIFO average(2);
    EXPECT_NEAR(addOne(average, 1.0), 1.0, 1e-6);
    EXPECT_NEAR(addOne(average, 2.0), 1.5, 1e-6);
    // The window holds two values, so 6 pushes out 1 and the mean is (2 + 6) / 2. The missing
    // value after it pushes nothing out.
    EXPECT_NEAR(addOne(average, 6.0), 4.0, 1e-6);
    EXPECT_NEAR(addOne(average, kMissingValue), 4.0, 1e-6);
}

TEST(Averagers, MissingPointsAndValidity)
{
    // The lengths 73 and 4 exceed the frames fed here, so all three kinds still form a plain mean
    // and can share one set of expectations.
    std::vector<std::unique_ptr<IAverage>> kinds;
    kinds.emplace_back(new CAverageInfinite());
    kinds.emplace_back(new CAverageVariable(73));
    kinds.emplace_back(new CAverageFIFO(4));
    for (auto& average : kinds)
    {
        EXPECT_TRUE(average->isValid(0)); // nothing added yet
        const double first[] = {1.0, kMissingValue, 3.0};
        average->addFrame(first, 3);
        EXPECT_TRUE(average->isValid(0));
        EXPECT_FALSE(average->isValid(1)); // never received a value
        EXPECT_TRUE(average->isValid(7));  // beyond the point count
        const double second[] = {kMissingValue, 5.0, 5.0};
        average->addFrame(second, 3);
        EXPECT_DOUBLE_EQ(average->output()[0], 1.0); // left untouched
        EXPECT_DOUBLE_EQ(average->output()[1], 5.0); // its first value
        // Point 2 has had two values, (3 + 5) / 2, while points 0 and 1 have had one each.
        EXPECT_DOUBLE_EQ(average->output()[2], 4.0);

        // A frame of another size discards everything before it.
        const double other[] = {9.0, 9.0};
        average->addFrame(other, 2);
        EXPECT_EQ(average->pointCount(), 2);
        EXPECT_DOUBLE_EQ(average->output()[0], 9.0);
        average->addFrame(first, 3);
        EXPECT_DOUBLE_EQ(average->output()[0], 1.0);
        // Going back to three points restarts as well: the result is 3 alone, not a mean with the
        // values from before the size change.
        EXPECT_DOUBLE_EQ(average->output()[2], 3.0);

        average->clear();
        // A cleared averager reports the point as invalid, unlike the new one at the top of the
        // loop.
        EXPECT_FALSE(average->isValid(0));
        average->addFrame(second, 3);
        EXPECT_DOUBLE_EQ(average->output()[2], 5.0); // counts were cleared too

        std::unique_ptr<IAverage> copy(average->clone());
        ASSERT_NE(copy, nullptr);
        // The clone starts without data although its source holds some.
        EXPECT_EQ(copy->output(), nullptr);
        // A null frame and an empty one must both be ignored, leaving the output as it was.
        average->addFrame(nullptr, 3);
        average->addFrame(first, 0);
        EXPECT_DOUBLE_EQ(average->output()[2], 5.0);
    }
}

// A validity mask leaves points out exactly as the missing value in a masked copy would; point
// 0 is never masked.
TEST(Averagers, MaskLeavesOutWhatAMaskedCopyWould)
{
    struct Case
    {
        const char* what;
        std::unique_ptr<IAverage> masked;
        std::unique_ptr<IAverage> copied;
    };
    Case cases[3];
    cases[0] = {"infinite", std::make_unique<CAverageInfinite>(), std::make_unique<CAverageInfinite>()};
    cases[1] = {"variable", std::make_unique<CAverageVariable>(5), std::make_unique<CAverageVariable>(5)};
    cases[2] = {"fifo", std::make_unique<CAverageFIFO>(3), std::make_unique<CAverageFIFO>(3)};
    constexpr int kPoints = 9;
    for (Case& c : cases)
    {
        for (int frame = 0; frame < 24; ++frame)
        {
            std::vector<double> values(kPoints);
            std::vector<uint8> valid(kPoints);
            for (int k = 0; k < kPoints; ++k)
            {
                values[size_t(k)] = double((frame * 7 + k * 3) % 11) - 4.5;
                // Each point is masked in every fourth frame, shifted by one frame from point to
                // point, so the counts of the points drift apart.
                valid[size_t(k)] = (frame + k) % 4 == 0 ? 0 : 1;
            }
            // Point 4 is missing in every frame, so the mask also meets a value that is already
            // missing.
            values[4] = kMissingValue;
            auto copy = values;
            // Starts at 1 because the mask for point 0 is ignored: it reads 0 in frame 0, yet the
            // copy must keep that value.
            for (int k = 1; k < kPoints; ++k)
                if (!valid[size_t(k)])
                    copy[size_t(k)] = kMissingValue;
            c.masked->addFrame(values.data(), kPoints, valid.data());
            c.copied->addFrame(copy.data(), kPoints);
            for (int k = 0; k < kPoints; ++k)
                ASSERT_EQ(c.masked->output()[k], c.copied->output()[k])
                    << c.what << " frame " << frame << " point " << k;
        }
    }
}

TEST(AverageVariable, EachPointCountsItsOwnFramesThroughGapsAndClear)
{
    // Points that miss frames enter the smoothers later than the others, one that never gets a
    // value stays missing, and clear() restarts every count; checked against a one-point model.
    constexpr int kLength = 5;
    constexpr int kPoints = 6;
    // For length 5 the integer half is 2, so a1 is 1 and a2 is 0.4. The first five values form a
    // plain mean.
    struct Model
    {
        int count = 0;
        double output = kMissingValue;
        double stage = 0.0;
        void add(double x)
        {
            const double a1 = double(2.0f / float(kLength / 2));
            const double a2 = double(2.0f / float(kLength));
            // The count stops at kLength + 1, which is enough to tell that the plain mean is over.
            if (count <= kLength)
                ++count;
            if (count <= kLength)
            {
                // The count is a 32-bit float so that the quotient rounds as in the averager; the
                // comparison below is exact and would show a difference in the last bit.
                const float c = float(count);
                output = count == 1 ? x : (c - 1.0f) / c * output + x / c;
                // The first stage follows the mean, so the smoothing continues from it without a
                // jump.
                stage = output;
                return;
            }
            stage = (1.0 - a1) * stage + a1 * x;
            output = a2 * stage + (1.0 - a2) * output;
        }
    };
    CAverageVariable average(kLength);
    Model models[kPoints];
    for (int frame = 0; frame < 40; ++frame)
    {
        // By now even point 2, which started at frame 10, is past its plain mean, so clearing has
        // to undo the smoothing phase too.
        if (frame == 22)
        {
            average.clear();
            for (auto& m : models)
                m = Model{};
        }
        std::vector<double> values(kPoints);
        for (int k = 0; k < kPoints; ++k)
        {
            values[size_t(k)] = double((frame * 5 + k * 7) % 13) - 6.0;
            // Point 2 starts late, point 3 misses every third frame and point 5 gets no value at
            // all. A model is fed only when its point has a value.
            const bool missing = (k == 2 && frame < 10) || (k == 3 && frame % 3 == 0) || k == 5;
            if (missing)
                values[size_t(k)] = kMissingValue;
            else
                models[k].add(values[size_t(k)]);
        }
        average.addFrame(values.data(), kPoints);
        // For point 5 the model still holds the missing value, so the averager must output exactly
        // that.
        for (int k = 0; k < kPoints; ++k)
            ASSERT_EQ(average.output()[k], models[k].output) << "frame " << frame << " point " << k;
    }
}
