// FlexFaderFollower: keeps a channel strip's fader on the mix the rack panel's flex source
// chooses. The strip forms bind their faders to "volume"; the follower rebinds the fader to the
// channel's send of that mix ("aux3", "FXB") now and whenever "flexSource" changes, and back to
// "volume" for the main mix or a channel without that send. Owned by the fader it follows (a
// view attachment); it holds the channel, and its binding holds the flex source. Main thread.
#pragma once

#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/controls.h"

namespace Zyk
{
class Component;
}

namespace Vantorin::Quillon
{

class FlexFaderFollower final : public Zyk::ViewAttachment, public Zyk::ParamBinding::Listener
{
public:
    // Rebinds fader at once; auxSends and fxSends are the template's counts.
    static void follow(Zyk::Control& fader, Zyk::Component& channel, Zyk::IParameter& flexSource,
                       Zyk::int32 auxSends, Zyk::int32 fxSends);

    FlexFaderFollower(Zyk::Control& fader, Zyk::Component& channel, Zyk::IParameter& flexSource,
                      Zyk::int32 auxSends, Zyk::int32 fxSends);

    // ParamBinding::Listener: the flex source changed.
    void paramChanged(Zyk::ParamBinding& binding) override;

private:
    Zyk::Control& fader;
    Zyk::SharedPtr<Zyk::Component> channel;
    Zyk::ParamBinding flexBinding{*this};
    Zyk::int32 auxSends;
    Zyk::int32 fxSends;

    void retarget();
};

} // namespace Vantorin::Quillon
