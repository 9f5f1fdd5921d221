/*
 * Sets up the strip kinds and varies the metering they inherit. Each concrete constructor passes
 * its kind code to the base and then names its form, short-name prefix and numbering. Stereo
 * strips run a second ballistics object beside the inherited one, so feeding, advancing and the
 * test for rest are each extended to cover both sides. The output strips pair an output-scale
 * model with a level offset, and the two have to be changed together.
 */
#include "Plugins/korviapanel/channels/kvchannelkinds.h"

#include "Plugins/korviapanel/channels/kvmeterscales.h"
#include "Plugins/korviapanel/presets/kvcustompresettarget.h"
#include "dspkit/meterdisplaymodel.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(KVMicLineComponent, KVChannelComponent)
ZYK_DEFINE_CLASS_ABSTRACT(KVStereoChannelComponent, KVChannelComponent)
ZYK_DEFINE_CLASS(KVStereoLineComponent, KVStereoChannelComponent)
ZYK_DEFINE_CLASS(KVMonoBusComponent, KVChannelComponent)
ZYK_DEFINE_CLASS(KVFXBusComponent, KVChannelComponent)
ZYK_DEFINE_CLASS_ABSTRACT(KVMonoOutputComponent, KVChannelComponent)
ZYK_DEFINE_CLASS(KVSubGroupComponent, KVMonoOutputComponent)
ZYK_DEFINE_CLASS(KVStereoMainComponent, KVStereoChannelComponent)

KVMicLineComponent::KVMicLineComponent() : KVChannelComponent(kMicLine)
{
    setStrip("Korvia/ChannelView", "Ch", kPrefixNumber);
}

// Stereo strips

KVStereoChannelComponent::KVStereoChannelComponent(int32 kindCode) : KVChannelComponent(kindCode)
{
    rightLevelBallistics.setFallTime(1.0f);
    rightLevelBallistics.setHoldTime(5.0f);
}

// The right side's ballistics are copied from the other strip, so the times set in the other
// constructor are not set again here.
KVStereoChannelComponent::KVStereoChannelComponent(const KVStereoChannelComponent& other)
    : KVChannelComponent(other), rightLevelBallistics(other.rightLevelBallistics)
{
}

// makeMeterModel binds the left side to channel 0 of the model; this adds the peak (row 0) and
// hold (row 1) of channel 1. A null model means it was made earlier, and then the right side is
// not bound a second time.
DSPKit::MeterDisplayModel* KVStereoChannelComponent::makeStereoMeterModel(bool outputScale)
{
    DSPKit::MeterDisplayModel* model = makeMeterModel(2, outputScale);
    if (model)
    {
        rightLevelBallistics.setPeakParameter(model->addDefaultParameter(0, 1));
        rightLevelBallistics.setHoldParameter(model->addDefaultParameter(1, 1));
        requestIdle();
    }
    return model;
}

void KVStereoChannelComponent::createMeterModel(int32)
{
    makeStereoMeterModel(false);
}

// Only level readings have two sides. For the other kinds the right value is dropped and the left
// one takes the ordinary path.
void KVStereoChannelComponent::setStereoMeterValue(float left, float right, int64 time, uint32 kind)
{
    if (kind != kMeterLevel)
        return setMeterValue(time, left, kind);
    feedLevel(levelBallistics, left, meterOffset(), time);
    feedLevel(rightLevelBallistics, right, meterOffset(), time);
}

// A single level reading moves the left meter only. It passes through meterOffset, so the main
// strip gets its output offset here too.
void KVStereoChannelComponent::setMeterValue(int64 time, float value, uint32 kind)
{
    if (kind == kMeterLevel)
        feedLevel(levelBallistics, value, meterOffset(), time);
    else
        KVChannelComponent::setMeterValue(time, value, kind);
}

bool KVStereoChannelComponent::advanceLevels(int64 time)
{
    // The right side is updated before the || so that both sides advance on every tick; inside the
    // expression, a moving side could short-circuit the other's update.
    const bool rightMoved = rightLevelBallistics.update(time);
    return KVChannelComponent::advanceLevels(time) || rightMoved;
}

bool KVStereoChannelComponent::metersRest() const
{
    // onIdle gives up the tick on this answer, so leaving out the right side would freeze it
    // halfway once the left had settled.
    return rightLevelBallistics.isSettled() && KVChannelComponent::metersRest();
}

KVStereoLineComponent::KVStereoLineComponent() : KVStereoChannelComponent(kStereoLine)
{
    setStrip("Korvia/StereoReturnChannelView", "Ret", kPrefixLetter);
}

KVStereoMainComponent::KVStereoMainComponent() : KVStereoChannelComponent(kMain)
{
    setStrip("Korvia/MainChannelView", "Main", kPrefixOnly);
    addChild(new KVAuxPresetTarget(1));
}

void KVStereoMainComponent::createMeterModel(int32)
{
    makeStereoMeterModel(true);
}

// Send buses

KVMonoBusComponent::KVMonoBusComponent() : KVChannelComponent(kMonoBus)
{
    setStrip("Korvia/AuxChannelView", "Aux", kPrefixNumber);
    addChild(new KVAuxPresetTarget(0));
}

bool KVMonoBusComponent::getProperty(Variant& value, const CString& name)
{
    if (name != "isPanMix")
        return KVChannelComponent::getProperty(value, name);
    // In a linked pair 1 and 2, bus 2 answers 1 and bus 1 answers 0; an unlinked bus 2 answers 0
    // as well. The property counts as known in each case.
    value = Variant(int32(isLinked() && getChannelNumber() % 2 == 0 ? 1 : 0));
    return true;
}

KVFXBusComponent::KVFXBusComponent() : KVChannelComponent(kFXBus)
{
    setStrip("Korvia/FxChannelView", "FX", kPrefixLetter);
}

// Output buses

KVMonoOutputComponent::KVMonoOutputComponent(int32 kindCode) : KVChannelComponent(kindCode)
{
    // setPeakLine combines this with the parameter and the option, so neither of them can switch
    // the line off on these strips.
    alwaysPeakHold = true;
}

void KVMonoOutputComponent::setMeterValue(int64 time, float value, uint32 kind)
{
    if (kind == kMeterLevel)
        feedLevel(levelBallistics, value, kOutputMeterOffsetDb, time);
    else
        KVChannelComponent::setMeterValue(time, value, kind);
}

void KVMonoOutputComponent::createMeterModel(int32 channelCount)
{
    makeMeterModel(channelCount, true);
}

KVSubGroupComponent::KVSubGroupComponent() : KVMonoOutputComponent(kSubGroup)
{
    setStrip("Korvia/SubChannelView", "Sub", kPrefixNumber);
}

} // namespace Vantorin::Quillon
