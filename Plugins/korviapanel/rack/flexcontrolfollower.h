// FlexControlFollower: keeps a channel strip's fader, pan and width on the mix the rack panel's
// flex source chooses. The strip forms bind them to the main mix's "volume", "pan" and
// "stereopan"; the follower rebinds each to the channel's parameter of that mix ("aux3", "FXB";
// "aux34_pan", "aux34_stereopan") now and whenever "flexSource" changes, and back to the main
// mix's for the main mix or a channel without that parameter. Owned by the control it follows
// (a view attachment); it holds the channel, and its binding holds the flex source. Main thread.
#pragma once

#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zyktext/cstring.h"

namespace Zyk
{
class Component;
}

namespace Vantorin::Quillon
{

class FlexControlFollower final : public Zyk::ViewAttachment, public Zyk::ParamBinding::Listener
{
public:
    // Rebinds the control (bound to the main mix's parameter) at once; auxSends and fxSends are
    // the template's counts.
    static void follow(Zyk::Control& fader, Zyk::Component& channel, Zyk::IParameter& flexSource,
                       Zyk::int32 auxSends, Zyk::int32 fxSends);

    FlexControlFollower(Zyk::Control& fader, Zyk::Component& channel, Zyk::IParameter& flexSource,
                        Zyk::int32 auxSends, Zyk::int32 fxSends);

    // ParamBinding::Listener: the flex source changed.
    void paramChanged(Zyk::ParamBinding& binding) override;

private:
    Zyk::Control& fader;
    Zyk::MutableCString mainMixParameter; // what the form bound the control to
    Zyk::SharedPtr<Zyk::Component> channel;
    Zyk::ParamBinding flexBinding{*this};
    Zyk::int32 auxSends;
    Zyk::int32 fxSends;

    void retarget();
};

} // namespace Vantorin::Quillon
