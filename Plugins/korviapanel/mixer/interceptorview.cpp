/*
 * Swallows presses and wheel turns over whatever it covers, except the sideways turns a plain
 * interceptor forwards.
 */
#include "Plugins/korviapanel/mixer/interceptorview.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_HIDDEN(InterceptorView, UserControl)

InterceptorView::InterceptorView(const Rect& size, bool swipe) : UserControl(size), swipe(swipe) {}

int32 InterceptorView::wheelDirection(const GUIWheelEvent& event)
{
    // Adding 2 modulo 4 exchanges the axes: up 0 becomes left 2, right 3 becomes down 1.
    return event.swapped() ? (event.type + 2) % 4 : event.type;
}

bool InterceptorView::onMouseWheel(GUIMouseEvent& event)
{
    if (swipe)
        return true;
    const int32 direction = wheelDirection(static_cast<GUIWheelEvent&>(event));
    return direction == 0 || direction == 1 ? true : forward(event);
}

} // namespace Vantorin::Quillon
