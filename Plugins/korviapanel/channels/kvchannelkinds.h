// The console channel kinds the mixer models' templates build their strips from, each with its
// view form, short-name prefix and numbering: inputs and talkback (KVMicLineComponent), stereo
// returns (KVStereoLineComponent), aux buses (KVMonoBusComponent), FX buses (KVFXBusComponent),
// subgroups (KVSubGroupComponent) and the main bus (KVStereoMainComponent). The stereo strips
// keep a second level meter for the right side; the output buses read their level on the
// output scale, 20 dB hotter than the mixer reports it. Owned by their tree.
#pragma once

#include "Plugins/korviapanel/channels/kvchannelcomponent.h"
#include "Plugins/korviapanel/channels/kvmeterscales.h"

namespace Vantorin::Quillon
{

class KVMicLineComponent : public KVChannelComponent
{
    ZYK_DECLARE_CLASS(KVMicLineComponent, KVChannelComponent)

    KVMicLineComponent();
    Object* clone() const override { return new KVMicLineComponent(*this); }
};

// A strip with a left and a right level meter; never linked to a neighbour.
class KVStereoChannelComponent : public KVChannelComponent
{
    ZYK_DECLARE_CLASS(KVStereoChannelComponent, KVChannelComponent)

    explicit KVStereoChannelComponent(Zyk::int32 kindCode = kStereoLine);
    KVStereoChannelComponent(const KVStereoChannelComponent& other);

    // dB added to both sides' level before it is placed on the scale.
    virtual float meterOffset() const { return 0.0f; }
    // Both sides of a level reading; the left one of any other kind.
    void setStereoMeterValue(float left, float right, Zyk::int64 time, Zyk::uint32 kind);

    bool isLinked() const override { return false; }
    void setMeterValue(Zyk::int64 time, float value, Zyk::uint32 kind) override;
    // Two meter channels, whatever is asked.
    void createMeterModel(Zyk::int32 channelCount) override;

protected:
    DSPKit::MeterIdleBallistics rightLevelBallistics;

    // The second side first, then the first.
    bool advanceLevels(Zyk::int64 time) override;
    bool metersRest() const override;

    // The two-channel model with the right side bound (on the output scale with outputScale);
    // null when it existed.
    DSPKit::MeterDisplayModel* makeStereoMeterModel(bool outputScale);
};

class KVStereoLineComponent : public KVStereoChannelComponent
{
    ZYK_DECLARE_CLASS(KVStereoLineComponent, KVStereoChannelComponent)

    KVStereoLineComponent();
    Object* clone() const override { return new KVStereoLineComponent(*this); }
};

class KVMonoBusComponent : public KVChannelComponent
{
    ZYK_DECLARE_CLASS(KVMonoBusComponent, KVChannelComponent)

    KVMonoBusComponent();
    Object* clone() const override { return new KVMonoBusComponent(*this); }
    // "isPanMix": the second bus of a linked pair.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
};

class KVFXBusComponent : public KVChannelComponent
{
    ZYK_DECLARE_CLASS(KVFXBusComponent, KVChannelComponent)

    KVFXBusComponent();
    Object* clone() const override { return new KVFXBusComponent(*this); }
};

// A mono output bus: its level reads on the output scale, always with peak hold.
class KVMonoOutputComponent : public KVChannelComponent
{
    ZYK_DECLARE_CLASS(KVMonoOutputComponent, KVChannelComponent)

    explicit KVMonoOutputComponent(Zyk::int32 kindCode = kSubGroup);

    void setMeterValue(Zyk::int64 time, float value, Zyk::uint32 kind) override;
    void createMeterModel(Zyk::int32 channelCount) override;
};

class KVSubGroupComponent : public KVMonoOutputComponent
{
    ZYK_DECLARE_CLASS(KVSubGroupComponent, KVMonoOutputComponent)

    KVSubGroupComponent();
    Object* clone() const override { return new KVSubGroupComponent(*this); }
};

class KVStereoMainComponent : public KVStereoChannelComponent
{
    ZYK_DECLARE_CLASS(KVStereoMainComponent, KVStereoChannelComponent)

    KVStereoMainComponent();
    Object* clone() const override { return new KVStereoMainComponent(*this); }

    float meterOffset() const override { return kOutputMeterOffsetDb; }
    void createMeterModel(Zyk::int32 channelCount) override;
};

} // namespace Vantorin::Quillon
