// The rack mixers' channel strips: each is the console strip of its kind (kvchannelkinds.h) with
// the rack skin's form, the rack channel-strip editor "PlenstripNext" and, except on the
// talkback strip, the gate reduction as the rack mixers report it (inverted, shown on a meter
// that is not). The FX returns, the talkback and the mono main bus are named as the rack
// panel labels them ("FX RET B", "Talkback", "Mono"); the digital-only inputs and aux buses of
// the R16 answer "isDigitalOnly", so that the forms can mark them.
//
// The input strips add a stereo width for each aux pair they can pan: a panel-only parameter
// that, while the strip is linked, steers its own pan of that pair and the partner's together.
// Made by the tree builder under the names the rack templates give (kvrackchannelclasses.h);
// owned by their tree, main thread as the console strips.
#pragma once

#include "Plugins/korviapanel/channels/kvchannelkinds.h"

#include <unordered_map>

namespace Vantorin::Quillon
{

class KVRackMicLineComponent : public KVMicLineComponent
{
    ZYK_DECLARE_CLASS(KVRackMicLineComponent, KVMicLineComponent)

    // Tags of the width parameters: aux pair 1-2 first, one for each aux pan tag from
    // kTagFirstAuxPan on.
    static constexpr Zyk::int32 kTagFirstAuxWidth = 203;
    static constexpr Zyk::int32 kAuxPairCount = kTagLastAuxPan - kTagFirstAuxPan + 1;

    KVRackMicLineComponent();
    // The copy's widths steer the copy's own pans.
    KVRackMicLineComponent(const KVRackMicLineComponent& other);
    Object* clone() const override { return new KVRackMicLineComponent(*this); }

    // The aux pan the width parameter steers; null for any other parameter.
    Zyk::IParameter* getPanForWidth(Zyk::IParameter* width) const;

    // The console strip's initialisation, then a width for each aux pan the strip has.
    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    // A width changed on a linked strip sets both pans of its aux pair.
    bool paramChanged(Zyk::IParameter* parameter) override;

private:
    std::unordered_map<Zyk::IParameter*, Zyk::IParameter*> widthPans;

    void addWidthParameters();
    void mapWidthParameters();
    void applyWidth(Zyk::IParameter* width, Zyk::IParameter* pan);
};

// Inputs 17 to 32 of the R16: they have no analogue input of their own.
class KVRackDigitalLineComponent : public KVRackMicLineComponent
{
    ZYK_DECLARE_CLASS(KVRackDigitalLineComponent, KVRackMicLineComponent)

    Object* clone() const override { return new KVRackDigitalLineComponent(*this); }
    // "isDigitalOnly" is 1.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
};

class KVRackTalkbackComponent : public KVMicLineComponent
{
    ZYK_DECLARE_CLASS(KVRackTalkbackComponent, KVMicLineComponent)

    KVRackTalkbackComponent();
    Object* clone() const override { return new KVRackTalkbackComponent(*this); }
};

class KVRackFXReturnComponent : public KVChannelComponent
{
    ZYK_DECLARE_CLASS(KVRackFXReturnComponent, KVChannelComponent)

    KVRackFXReturnComponent();
    Object* clone() const override { return new KVRackFXReturnComponent(*this); }
};

class KVRackStereoLineComponent : public KVStereoLineComponent
{
    ZYK_DECLARE_CLASS(KVRackStereoLineComponent, KVStereoLineComponent)

    KVRackStereoLineComponent();
    Object* clone() const override { return new KVRackStereoLineComponent(*this); }
};

class KVRackMonoBusComponent : public KVMonoBusComponent
{
    ZYK_DECLARE_CLASS(KVRackMonoBusComponent, KVMonoBusComponent)

    KVRackMonoBusComponent();
    Object* clone() const override { return new KVRackMonoBusComponent(*this); }
};

// Aux buses 9 to 16 of the R16: they have no analogue output of their own.
class KVRackDigitalMonoBusComponent : public KVRackMonoBusComponent
{
    ZYK_DECLARE_CLASS(KVRackDigitalMonoBusComponent, KVRackMonoBusComponent)

    Object* clone() const override { return new KVRackDigitalMonoBusComponent(*this); }
    // "isDigitalOnly" is 1.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
};

class KVRackFXBusComponent : public KVFXBusComponent
{
    ZYK_DECLARE_CLASS(KVRackFXBusComponent, KVFXBusComponent)

    KVRackFXBusComponent();
    Object* clone() const override { return new KVRackFXBusComponent(*this); }
};

class KVRackMonoMainComponent : public KVMonoOutputComponent
{
    ZYK_DECLARE_CLASS(KVRackMonoMainComponent, KVMonoOutputComponent)

    KVRackMonoMainComponent();
    Object* clone() const override { return new KVRackMonoMainComponent(*this); }
};

class KVRackStereoMainComponent : public KVStereoMainComponent
{
    ZYK_DECLARE_CLASS(KVRackStereoMainComponent, KVStereoMainComponent)

    KVRackStereoMainComponent();
    Object* clone() const override { return new KVRackStereoMainComponent(*this); }
};

} // namespace Vantorin::Quillon
