// KVChannelIconView: a channel strip's instrument icon, the picture its "channelIcon" parameter
// holds, drawn into the view and repainted when it changes; a dashed frame while the channel has
// no icon. A click shows or hides the strip's icon picker (its "iconPicker" parameter).
// Made by the channel's view factory; main thread only.
#pragma once

#include "platform/base/iparameter.h"
#include "platform/zykgui/views/parambinding.h"
#include "platform/zykgui/views/view.h"

namespace Vantorin::Quillon
{

class KVChannelIconView final : public Zyk::View, public Zyk::ParamBinding::Listener
{
public:
    static constexpr const char* kViewName = "channelIcon";

    // icon: the channel's "channelIcon"; picker: its "iconPicker" (either may be null).
    KVChannelIconView(Zyk::IParameter* icon, Zyk::IParameter* picker, const Zyk::Rect& bounds);

    // The picture drawn now, or null.
    Zyk::IUnknown* getImage() const;

protected:
    void draw(Zyk::Graphics& graphics) override;
    bool onMouseDown(const Zyk::MouseEvent& event) override;
    void paramChanged(Zyk::ParamBinding& binding) override;

private:
    Zyk::ParamBinding icon{*this};
    Zyk::ParamBinding picker{*this};
};

} // namespace Vantorin::Quillon
