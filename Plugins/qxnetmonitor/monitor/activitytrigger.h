// ActivityTrigger: the invisible view of the "Network Activity" window (style
// "NetworkActivityTrigger") that switches its controller's "enabled" property on while the
// window's views exist: on when the form builds it, off when its view goes with the window. So
// the monitor listens only while someone can see it. Main thread only.
#pragma once

#include "framework/components/gui/usercontrol.h"

namespace Zyk
{
struct IObject;
}

namespace Vantorin::QX
{

class ActivityTrigger final : public Zyk::UserControl
{
public:
    static constexpr const char* kViewName = "NetworkActivityTrigger";
    static constexpr const char* kProperty = "enabled";

    // Sets the property to 1 at once; the controller is not counted (it outlives its views).
    ActivityTrigger(const Zyk::Rect& bounds, Zyk::IObject* controller);

protected:
    void onRemoved() override;

private:
    Zyk::IObject* controller;
};

} // namespace Vantorin::QX
