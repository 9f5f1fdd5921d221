// KVChannelComponent's meters: the level meter with its peak hold and the four gain-reduction
// meters, fed by the mixer's meter readings and advanced on the idle tick.
#include "Plugins/korviapanel/channels/kvchannelcomponent.h"

#include "Plugins/korviapanel/channels/kvmeterscales.h"
#include "Plugins/korviapanel/views/kvchanneliconview.h"
#include "componenttree/wire/remoteparamvalue.h"
#include "dspkit/meterdisplaymodel.h"
#include "dspkit/views/levelmeterdisplay.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

// These thresholds are given to each model made here, whichever scale it uses.
constexpr float kWarnThresholdDb = -12.0f;
constexpr float kClipThresholdDb = -6.0f;

// The reduction meters rest at "no reduction".
void setRest(IParameter* parameter, double position)
{
    if (parameter)
        parameter->setNormalized(float(position), false);
}

} // namespace

// Ties the four reduction meters to their parameters and puts those at rest. The level meter is
// not bound here, since its parameters come into being with the model in makeMeterModel.
void KVChannelComponent::setupBallistics()
{
    reductionBallistics.setPeakParameter(reduction);
    gateReductionBallistics.setPeakParameter(gateReduction);
    compReductionBallistics.setPeakParameter(compReduction);
    limiterReductionBallistics.setPeakParameter(limiterReduction);
    requestIdle();
    setRest(reduction, 1.0);
    setRest(compReduction, 1.0);
    setRest(limiterReduction, 1.0);
    // An inverted gate meter is fed 1 - value, so "no reduction", 1.0 on the other meters, lies at
    // 0.0 here.
    setRest(gateReduction, gateReductionInverted ? 0.0 : 1.0);
}

// Without the parameter there is no peak hold; otherwise any value but zero means on.
bool KVChannelComponent::showsPeakHold() const
{
    if (!showPeakHold)
        return false;
    Variant value;
    showPeakHold->getValue(value);
    return value.asDouble() != 0.0;
}

// Changes only a model that exists, and the state is not kept: a model made later reads the
// parameter through showsPeakHold instead.
void KVChannelComponent::setPeakHold(bool state)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (meterModel)
        setPeakLine(*meterModel, state);
}

// Unlike the state of setPeakHold, the option is remembered, so makeMeterModel finds it even if no
// model exists yet. Switching it off leaves the line on while the parameter still asks for it.
void KVChannelComponent::setPeakHoldOption(bool state)
{
    const std::lock_guard<std::mutex> guard(lock);
    peakHoldOption = state;
    if (meterModel)
        setPeakLine(*meterModel, showsPeakHold());
}

// Any one of the three sources is enough to show the line, and the model's other flags are kept.
// It takes no lock itself: the setters above call it with the lock held, and makeMeterModel calls
// it on a model that is not yet shared.
void KVChannelComponent::setPeakLine(DSPKit::MeterDisplayModel& model, bool state) const
{
    const uint32 flags = model.getFlags();
    model.setFlags(state || alwaysPeakHold || peakHoldOption
                       ? flags | DSPKit::MeterDisplayModel::kPeakLine
                       : flags & ~uint32(DSPKit::MeterDisplayModel::kPeakLine));
}

// Makes the strip's model once and returns null if there is one already, which tells
// makeStereoMeterModel not to bind its right side again. The returned pointer is borrowed, as
// meterModel holds the reference.
DSPKit::MeterDisplayModel* KVChannelComponent::makeMeterModel(int32 channelCount, bool outputScale)
{
    if (getMeterModel())
        return nullptr;
    auto model = makeShared<DSPKit::MeterDisplayModel>();
    if (channelCount != model->getChannelCount())
    {
        model->resizeRows(channelCount);
        model->setChannelCount(channelCount);
    }
    model->setThresholds(kWarnThresholdDb, kClipThresholdDb);
    setPeakLine(*model, showsPeakHold());
    if (outputScale)
        applyOutputScale(*model);
    else
        applyChannelScale(*model);
    // Row 0 carries the moving level and row 1 the held peak, both for channel 0, the left or only
    // side.
    levelBallistics.setPeakParameter(model->addDefaultParameter(0, 0));
    levelBallistics.setHoldParameter(model->addDefaultParameter(1, 0));
    model->setController(static_cast<IComponent*>(this));
    requestIdle();
    // The model is published last, under the lock that feedLevel takes, so a reading finds either
    // no model or one with its scale and parameters complete.
    const std::lock_guard<std::mutex> guard(lock);
    meterModel = model;
    return model.get();
}

void KVChannelComponent::createMeterModel(int32 channelCount)
{
    makeMeterModel(channelCount, false);
}

void KVChannelComponent::feedLevel(DSPKit::MeterIdleBallistics& ballistics, float value, float offsetDb,
                                   int64 time)
{
    // The model's scale turns the reading into a position. With no model there is no scale, so the
    // value goes on unchanged and the offset is not used. The inner block ends the lock before
    // feed runs.
    float position = value;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (meterModel)
            position = meterPosition(*meterModel, value, offsetDb);
    }
    feed(ballistics, position, time);
}

void KVChannelComponent::feed(DSPKit::MeterIdleBallistics& ballistics, float position, int64 time)
{
    // The level has to be set before isSettled is asked, since it is the new reading that may
    // unsettle the meter and call for the tick.
    ballistics.setLevel(position, time);
    // A reading that moves nothing (a silent mixer's) leaves a resting strip out of the tick.
    if (!ballistics.isSettled())
        requestIdle();
}

// Sends a reading to the ballistics of its kind. Only the level goes through the model's scale;
// reductions are taken as positions already, and unknown kinds are ignored. Stereo and output
// strips override this to add their offset to the level.
void KVChannelComponent::setMeterValue(int64 time, float value, uint32 kind)
{
    switch (kind)
    {
    case kMeterLevel:
        feedLevel(levelBallistics, value, 0.0f, time);
        break;
    case kMeterReduction:
        feed(reductionBallistics, value, time);
        break;
    case kMeterGateReduction:
        // With the inverted display a reading of 0.25 is fed as 0.75, which matches the rest
        // position chosen in setupBallistics.
        feed(gateReductionBallistics, gateReductionInverted ? 1.0f - value : value, time);
        break;
    case kMeterCompReduction:
        feed(compReductionBallistics, value, time);
        break;
    case kMeterLimiterReduction:
        feed(limiterReductionBallistics, value, time);
        break;
    default:
        break;
    }
}

// Tells whether the level moved, which decides if onIdle updates the model. A strip with more
// level meters must advance them all in its override.
bool KVChannelComponent::advanceLevels(int64 time)
{
    return levelBallistics.update(time);
}

bool KVChannelComponent::metersRest() const
{
    return levelBallistics.isSettled() && reductionBallistics.isSettled() &&
           gateReductionBallistics.isSettled() && compReductionBallistics.isSettled() &&
           limiterReductionBallistics.isSettled();
}

void KVChannelComponent::onIdle()
{
    // One time is used for all the meters and for ending the edit display, so they advance in step
    // within a tick.
    const int64 time = now();
    reductionBallistics.update(time);
    gateReductionBallistics.update(time);
    compReductionBallistics.update(time);
    limiterReductionBallistics.update(time);
    // A meter at rest gives its views nothing new: the strips of a quiet mixer cost no polling.
    if (advanceLevels(time))
        if (DSPKit::MeterDisplayModel* model = getMeterModel())
            model->update();
    // Due edits are ended before editEndPending is asked, so an edit that ends on this tick does
    // not hold the strip in the tick.
    endDueValueEditing(time);
    // Resting meters and no editing display to end: the tick passes this strip by until a
    // reading, a setting or an edit wakes it (a panel's strips rest most of the time).
    if (metersRest() && !editEndPending())
        releaseIdle();
    QX::ChannelComponent::onIdle();
}

IView* KVChannelComponent::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    if (name == KVChannelIconView::kViewName)
        return new KVChannelIconView(channelIcon, formParams.lookup("iconPicker"), bounds);
    if (name != "MeterDisplay")
        return QX::ChannelComponent::createView(name, data, bounds);
    // The call is virtual: a stereo strip makes two channels despite the 1. On later calls the
    // existing model stays, so all meter views of a strip share it.
    createMeterModel(1);
    DSPKit::MeterDisplayModel* model = getMeterModel();
    return model ? UserControl::handOverView(new DSPKit::LevelMeterDisplay(model, bounds, false)) : nullptr;
}

} // namespace Vantorin::Quillon
