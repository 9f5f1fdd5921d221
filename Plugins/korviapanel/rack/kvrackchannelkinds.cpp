/*
 * Gives the console strip classes their rack form and label in the constructors, and lets the two
 * digital classes answer one more property. The larger part is the stereo width of the input
 * strips: initialize adds the width parameters, mapWidthParameters ties them to the aux pans by
 * pointer, and paramChanged uses that map to move the pans of a linked pair. The map holds plain
 * pointers into the strip's own parameters, so it has to be rebuilt whenever a strip is copied or
 * gains widths.
 */
#include "Plugins/korviapanel/rack/kvrackchannelkinds.h"

#include "framework/components/paramlist.h"
#include "framework/core/formatters/formatter.h"
#include "platform/zyktext/variant.h"

#include <algorithm>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(KVRackMicLineComponent, KVMicLineComponent)
ZYK_DEFINE_CLASS(KVRackDigitalLineComponent, KVRackMicLineComponent)
ZYK_DEFINE_CLASS(KVRackTalkbackComponent, KVMicLineComponent)
ZYK_DEFINE_CLASS(KVRackFXReturnComponent, KVChannelComponent)
ZYK_DEFINE_CLASS(KVRackStereoLineComponent, KVStereoLineComponent)
ZYK_DEFINE_CLASS(KVRackMonoBusComponent, KVMonoBusComponent)
ZYK_DEFINE_CLASS(KVRackDigitalMonoBusComponent, KVRackMonoBusComponent)
ZYK_DEFINE_CLASS(KVRackFXBusComponent, KVFXBusComponent)
ZYK_DEFINE_CLASS(KVRackMonoMainComponent, KVMonoOutputComponent)
ZYK_DEFINE_CLASS(KVRackStereoMainComponent, KVStereoMainComponent)

namespace
{

constexpr const char* kDigitalOnlyProperty = "isDigitalOnly";

// Leaves the value untouched and returns false for other names, so that callers can chain the base
// class's getProperty behind it with ||.
bool answerDigitalOnly(Variant& value, const CString& name)
{
    if (name != kDigitalOnlyProperty)
        return false;
    value = Variant(int32(1));
    return true;
}

double valueOf(IParameter* parameter)
{
    Variant value;
    parameter->getValue(value);
    return value.asDouble();
}

// Sets the value, telling the controller, unless the parameter holds it already.
void steer(IParameter* parameter, double value)
{
    // An equal value sends no notification, so a width change that leaves a pan where it is stays
    // silent for that pan.
    if (valueOf(parameter) != value)
        parameter->setValue(Variant(value), true);
}

} // namespace

// Inputs

KVRackMicLineComponent::KVRackMicLineComponent()
{
    setForm("KorviaNext/ChannelViewNext");
    setRackStrip(true);
}

KVRackMicLineComponent::KVRackMicLineComponent(const KVRackMicLineComponent& other)
    : KVMicLineComponent(other)
{
    // The initialiser list leaves widthPans out on purpose: copied entries would point at the
    // other strip's parameters. The map is filled from this strip's own parameters by tag, and a
    // source without widths leaves it empty.
    if (!other.widthPans.empty())
        mapWidthParameters();
}

IParameter* KVRackMicLineComponent::getPanForWidth(IParameter* width) const
{
    const auto found = widthPans.find(width);
    return found == widthPans.end() ? nullptr : found->second;
}

tresult KVRackMicLineComponent::initialize(IUnknown* context)
{
    const tresult result = KVMicLineComponent::initialize(context);
    // The widths depend on pans that are already there, so they come after the base class's
    // initialisation. If that fails, its result is passed on and no width is added.
    if (result == kResultOk)
        addWidthParameters();
    return result;
}

void KVRackMicLineComponent::addWidthParameters()
{
    ParamContainer& params = getParams();
    for (int32 pair = 0; pair < kAuxPairCount; ++pair)
    {
        IParameter* pan = params.findParameterByTag(kTagFirstAuxPan + pair);
        // No pan means the strip lacks this aux pair. A width that exists already, as after a
        // second initialisation, is kept instead of adding another with the same tag.
        if (!pan || params.findParameterByTag(kTagFirstAuxWidth + pair))
            continue;
        // "aux12_pan" steered by "aux12_stereopan": the form builds the name from the buses.
        MutableCString name;
        // The bus numbers count from 1: pair 0 becomes "aux12_stereopan" with tag 203, pair 1
        // "aux34_stereopan" with tag 204.
        name.appendFormat("aux%d%d_stereopan", int(2 * pair + 1), int(2 * pair + 2));
        IParameter* width = params.addFloat(0.0, 1.0, name, kTagFirstAuxWidth + pair);
        // The temporary SharedPtr owns the new formatter only until the end of this statement;
        // after that it lives by the reference the parameter holds.
        width->setFormatter(
            SharedPtr<IFormatter>::adopt(FormatterRegistrar::createFormatter("percent.1")).get());
    }
    // Done after the loop and over all pairs, so that widths the loop skipped as already present
    // are mapped too.
    mapWidthParameters();
}

void KVRackMicLineComponent::mapWidthParameters()
{
    // Starting from an empty map keeps a repeated call from leaving old pointers behind. A pair
    // lacking either its width or its pan gets no entry.
    widthPans.clear();
    for (int32 pair = 0; pair < kAuxPairCount; ++pair)
    {
        IParameter* width = getParameterByTag(kTagFirstAuxWidth + pair);
        IParameter* pan = getParameterByTag(kTagFirstAuxPan + pair);
        if (width && pan)
            widthPans.emplace(width, pan);
    }
}

bool KVRackMicLineComponent::paramChanged(IParameter* parameter)
{
    // The pans move before the base class handles the width's own change. An unlinked strip just
    // keeps the new width value, and its pans stay as they are.
    if (IParameter* pan = getPanForWidth(parameter); pan && isLinked())
        applyWidth(parameter, pan);
    return KVMicLineComponent::paramChanged(parameter);
}

// Works on the pair as a whole: without a partner, or if the partner has no pan with the same tag,
// this strip's pan is not moved either.
void KVRackMicLineComponent::applyWidth(IParameter* width, IParameter* pan)
{
    QX::ChannelComponent* partner = getLinkPartner();
    IParameter* partnerPan = partner ? partner->getParameterByTag(pan->getTag()) : nullptr;
    if (!partnerPan)
        return;
    // Width 1 spreads the pair hard left (odd channel) and right (even one), 0 centres both.
    const double w = valueOf(width);
    // At width 0.5 an odd channel gets (1 - 0.5) / 2 = 0.25 and its partner 0.75; starting from
    // the even channel gives the same two positions. The clamp keeps a channel on its own side of
    // the centre even for a width outside 0 to 1.
    const double p = getChannelNumber() % 2 == 1 ? std::clamp((1.0 - w) / 2.0, 0.0, 0.5)
                                                 : std::clamp((1.0 + w) / 2.0, 0.5, 1.0);
    steer(pan, p);
    steer(partnerPan, 1.0 - p);
}

bool KVRackDigitalLineComponent::getProperty(Variant& value, const CString& name)
{
    return answerDigitalOnly(value, name) || KVRackMicLineComponent::getProperty(value, name);
}

KVRackTalkbackComponent::KVRackTalkbackComponent()
{
    setStrip("KorviaNext/TalkbackChannelViewNext", "Talkback", kPrefixOnly);
    setRackStrip(false);
}

// Returns

KVRackFXReturnComponent::KVRackFXReturnComponent() : KVChannelComponent(kRackFXReturn)
{
    setStrip("KorviaNext/StereoFXReturnChannelViewNext", "FX RET", kPrefixLetter);
    setRackStrip(true);
}

KVRackStereoLineComponent::KVRackStereoLineComponent()
{
    setForm("KorviaNext/StereoReturnChannelViewNext");
    setRackStrip(true);
}

// Buses

KVRackMonoBusComponent::KVRackMonoBusComponent()
{
    setForm("KorviaNext/AuxChannelViewNext");
    setRackStrip(true);
}

bool KVRackDigitalMonoBusComponent::getProperty(Variant& value, const CString& name)
{
    return answerDigitalOnly(value, name) || KVRackMonoBusComponent::getProperty(value, name);
}

KVRackFXBusComponent::KVRackFXBusComponent()
{
    setForm("KorviaNext/FxChannelViewNext");
    setRackStrip(true);
}

KVRackMonoMainComponent::KVRackMonoMainComponent() : KVMonoOutputComponent(kRackMonoMain)
{
    setStrip("KorviaNext/MonoMainChannelViewNext", "Mono", kPrefixOnly);
    setRackStrip(true);
}

KVRackStereoMainComponent::KVRackStereoMainComponent()
{
    setForm("KorviaNext/MainChannelViewNext");
    setRackStrip(true);
}

} // namespace Vantorin::Quillon
