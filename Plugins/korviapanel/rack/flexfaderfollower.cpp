/*
 * Keeps a fader on the channel's level for the chosen mix, with the same steps at creation and at
 * each later change: read the flex source, work out the parameter name, look it up on the channel,
 * rebind.
 */
#include "Plugins/korviapanel/rack/flexfaderfollower.h"

#include "Plugins/korviapanel/rack/flexsource.h"
#include "framework/components/component.h"
#include "platform/zyktext/variant.h"

#include <memory>

namespace Vantorin::Quillon
{

using namespace Zyk;

void FlexFaderFollower::follow(Control& fader, Component& channel, IParameter& flexSource, int32 auxSends,
                               int32 fxSends)
{
    auto follower = std::make_unique<FlexFaderFollower>(fader, channel, flexSource, auxSends, fxSends);
    // Runs while the local pointer still owns the follower; the move below gives it away.
    follower->retarget();
    fader.attach(std::move(follower));
}

FlexFaderFollower::FlexFaderFollower(Control& control, Component& strip, IParameter& flexSource,
                                     int32 auxCount, int32 fxCount)
    : fader(control), channel(&strip), auxSends(auxCount), fxSends(fxCount)
{
    flexBinding.bind(&flexSource);
}

void FlexFaderFollower::paramChanged(ParamBinding&)
{
    retarget();
}

void FlexFaderFollower::retarget()
{
    IParameter* flexSource = flexBinding.getParameter();
    if (!flexSource)
        return;
    Variant value;
    flexSource->getValue(value);
    const FlexSource flex{value.asInt(), auxSends, fxSends};
    IParameter* shown = channel->findParameter(flex.faderParameter());
    // With 4 aux sends and a channel that lacks "aux3", value 3 ends on "volume".
    if (!shown)
        shown = channel->findParameter("volume");
    if (shown && shown != fader.getParameter())
        fader.getBinding().bind(shown);
}

} // namespace Vantorin::Quillon
