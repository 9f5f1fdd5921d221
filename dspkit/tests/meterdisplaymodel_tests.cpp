/*
 * Checks the model that joins level parameters, a scale and listeners for a meter view. Parameters
 * are bound by row and channel, and the model turns their values into positions through its scale
 * curve or through a value curve handed to it. Listeners hear of changes by code: update sends 0
 * when values have moved, while a new channel count sends 1 and new thresholds send 2 at once.
 * Refused calls must leave the earlier state in place. The text formatter for levels is tested on
 * its own.
 */
#include "dspkit/meterdisplaymodel.h"

#include "framework/components/floatparam.h"
#include "framework/components/paramcurve.h"
#include "framework/core/portable/interpolator.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

using namespace DSPKit;
using namespace Zyk;

namespace
{

// Keeps the codes in order of arrival, so a test can check both how often and why it was called.
struct Listener : IMeterListener
{
    std::vector<int32> codes;
    void meterChanged(int32 code) override { codes.push_back(code); }
};

SharedPtr<MeterDisplayModel> stereoModel()
{
    auto model = SharedPtr<MeterDisplayModel>::adopt(new MeterDisplayModel);
    EXPECT_TRUE(model->setChannelCount(2));
    return model;
}

} // namespace

TEST(MeterDisplayModel, BoundParametersTakeTheRangeTheCurveAndForRowsOneAndThreeTheFormatter)
{
    auto model = stereoModel();
    IParameter* level = model->addDefaultParameter(0, 0);
    IParameter* hold = model->addDefaultParameter(1, 0);
    ASSERT_TRUE(level && hold);
    EXPECT_EQ(model->addDefaultParameter(0, 0), nullptr); // taken
    EXPECT_EQ(model->addDefaultParameter(0, 2), nullptr); // outside the rows
    Variant min, max;
    level->getMin(min);
    level->getMax(max);
    EXPECT_EQ(min.asDouble(), -60.0);
    EXPECT_EQ(max.asDouble(), 6.0);
    EXPECT_EQ(level->getCurve(), static_cast<IParamCurve*>(&model->getScaleCurve()));
    EXPECT_EQ(level->getFormatter(), nullptr);
    EXPECT_NE(hold->getFormatter(), nullptr);

    // A parameter brought by the caller keeps the curve it came with, unlike the default ones
    // above, which get the model's scale curve.
    auto own = SharedPtr<FloatParam>::adopt(new FloatParam(0, 1));
    auto concave = SharedPtr<ConcaveCurve>::adopt(new ConcaveCurve);
    own->setCurve(concave.get());
    ASSERT_TRUE(model->setParameter(2, 1, own.get()));
    EXPECT_EQ(own->getCurve(), static_cast<IParamCurve*>(concave.get()));
    EXPECT_EQ(own->getFormatter(), nullptr);
    EXPECT_FALSE(model->setParameter(0, 5, own.get()));
    // Positions start at 0, so -1 can stand for a place with no parameter or a channel outside the
    // count.
    EXPECT_EQ(model->getPosition(3, 1), -1.0);
    EXPECT_EQ(model->getPosition(0, 9), -1.0);

    level->setValue(Variant(-27.0), false);
    EXPECT_NEAR(model->getPosition(0, 0), 0.5, 1e-6);
    model->setFlags(MeterDisplayModel::kDbLaw | MeterDisplayModel::kLevelBar);
    ASSERT_TRUE(model->setRange(-144, 10));
    // The parameter gets the same limits as the model before 0 dB is set, so that value lies
    // inside its range and lands at 0.76.
    level->setMin(Variant(-144.0));
    level->setMax(Variant(10.0));
    level->setValue(Variant(0.0), false);
    EXPECT_NEAR(model->getPosition(0, 0), 0.76, 1e-6);
}

TEST(MeterDisplayModel, UpdateTellsItsListenersOnceAndOnlyWhenSomethingChanged)
{
    auto model = stereoModel();
    IParameter* left = model->addDefaultParameter(0, 0);
    IParameter* right = model->addDefaultParameter(0, 1);
    left->setValue(Variant(-10.0), false);
    model->update(); // no listener: nothing cached
    Listener listener;
    model->addListener(&listener);
    model->update();
    // The update made without a listener must not use up the change: the -10 set before it is
    // still reported now.
    EXPECT_EQ(listener.codes, (std::vector<int32>{0}));
    model->update();
    EXPECT_EQ(listener.codes.size(), 1u);
    left->setValue(Variant(-5.0), false);
    right->setValue(Variant(-5.0), false);
    model->update();
    // Two channels moved, but one update makes one call, so the list grows by a single 0.
    EXPECT_EQ(listener.codes, (std::vector<int32>{0, 0}));
    model->setThresholds(-12, -3);
    EXPECT_EQ(listener.codes.back(), 2);
    // The listener is declared after the model and destroyed before it, so it has to be removed
    // while it still exists.
    model->removeListener(&listener);
}

TEST(MeterDisplayModel, ChannelCountsBeyondTheMeterAreRefusedAndRowsNeverShrink)
{
    auto model = stereoModel();
    Listener listener;
    model->addListener(&listener);
    EXPECT_FALSE(model->setChannelCount(-1));
    EXPECT_FALSE(model->setChannelCount(MeterDisplayModel::kMaxChannels + 1));
    EXPECT_EQ(model->getChannelCount(), 2);
    EXPECT_TRUE(listener.codes.empty());
    model->addDefaultParameter(0, 1);
    EXPECT_TRUE(model->setChannelCount(1));
    EXPECT_EQ(listener.codes, (std::vector<int32>{1}));
    // Shrinking to one channel keeps the second channel's parameter bound, so its pointer is still
    // returned.
    EXPECT_NE(model->getParameter(0, 1), nullptr);
    EXPECT_FALSE(model->setRange(-6, -6));
    EXPECT_EQ(model->getMinLevel(), -60.0f);
    model->removeListener(&listener);
}

TEST(MeterLevelFormatter, DecimalsFollowTheLevelAndTheFloorReadsMinusInfinity)
{
    MeterLevelFormatter formatter(-60.0f);
    // Decimals shrink as the magnitude grows: two at -3.456, one at -12.34 and none at -123.4
    // below. The floor itself counts as minus infinity, as does anything lower.
    const std::pair<double, const char*> rows[] = {{-3.456, "-3.46"},
                                                   {0.0, "0.00"},
                                                   {-12.34, "-12.3"},
                                                   {-60.0, "-\xE2\x88\x9E"},
                                                   {-70.0, "-\xE2\x88\x9E"}};
    for (auto [value, expected] : rows)
    {
        String text;
        ASSERT_TRUE(formatter.printString(text, Variant(value)));
        EXPECT_EQ(text, String::fromUTF8(expected)) << value;
    }
    // The floor of -200 lets -123.4 print as a number.
    MeterLevelFormatter deep(-200.0f);
    String text;
    deep.printString(text, Variant(-123.4));
    EXPECT_EQ(text, String("-123"));
}

namespace
{

// Positions as the square root of the linear fraction, so the curve's part is visible.
class RootCurve : public Core::Interpolator
{
public:
    // For -40 to 0 the level -30 gives sqrt(10 / 40) = 0.5, where a linear scale would give 0.25.
    float toNormalized(float value) const override { return std::sqrt((value - min) / (max - min)); }
    float toValue(float position) const override { return min + position * position * (max - min); }
};

} // namespace

TEST(MeterDisplayModel, AValueCurveGivesTheRangeAndThePositions)
{
    auto model = stereoModel();
    RootCurve curve;
    curve.setRange(-40, 0, 1);
    ASSERT_TRUE(model->setCurve(&curve));
    EXPECT_EQ(model->getMinLevel(), -40.0f);
    EXPECT_NEAR(model->levelPosition(-30), 0.5, 1e-6);
    EXPECT_NEAR(model->positionLevel(0.5), -30, 1e-4);
    EXPECT_FALSE(model->setCurve(nullptr));
    // A curve of zero width would divide by zero in toNormalized. It is refused like the null one,
    // and the first curve's minimum of -40 remains.
    RootCurve flat;
    flat.setRange(-6, -6, 1);
    EXPECT_FALSE(model->setCurve(&flat));
    EXPECT_EQ(model->getMinLevel(), -40.0f);
}
