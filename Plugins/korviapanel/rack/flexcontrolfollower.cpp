/*
 * Moves one strip control between the mixes' parameters by rebinding it; no values are copied.
 * follow() builds the follower, points the control at the current mix and hands the follower over
 * to the control. Later changes of the flex source run the same retarget().
 */
#include "Plugins/korviapanel/rack/flexcontrolfollower.h"

#include "Plugins/korviapanel/rack/flexsource.h"
#include "framework/components/component.h"
#include "platform/zyktext/variant.h"

#include <memory>

namespace Vantorin::Quillon
{

using namespace Zyk;

void FlexControlFollower::follow(Control& fader, Component& channel, IParameter& flexSource, int32 auxSends,
                                 int32 fxSends)
{
    auto follower = std::make_unique<FlexControlFollower>(fader, channel, flexSource, auxSends, fxSends);
    follower->retarget();
    fader.attach(std::move(follower));
}

FlexControlFollower::FlexControlFollower(Control& control, Component& strip, IParameter& flexSource,
                                         int32 auxCount, int32 fxCount)
    : fader(control), channel(&strip), auxSends(auxCount), fxSends(fxCount)
{
    // Read before the first retarget(), because after that the control may be bound to an aux or
    // FX parameter.
    if (IParameter* bound = control.getParameter())
        mainMixParameter = bound->getName();
    flexBinding.bind(&flexSource);
}

void FlexControlFollower::paramChanged(ParamBinding&)
{
    retarget();
}

void FlexControlFollower::retarget()
{
    IParameter* flexSource = flexBinding.getParameter();
    if (!flexSource)
        return;
    Variant value;
    flexSource->getValue(value);
    const FlexSource flex{value.asInt(), auxSends, fxSends};
    IParameter* shown = channel->findParameter(flex.shownParameter(mainMixParameter));
    if (!shown)
        shown = channel->findParameter(mainMixParameter);
    // Rebinds only on a real change; when neither parameter is found the control keeps its
    // binding.
    if (shown && shown != fader.getParameter())
        fader.getBinding().bind(shown);
}

} // namespace Vantorin::Quillon
