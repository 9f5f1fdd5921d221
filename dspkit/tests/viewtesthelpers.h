// Helpers of the view tests: a new control's host view shown in a headless window of its size
// and attached, as the GUI does when a view appears, and detached again at the end.
#pragma once

#include "framework/components/gui/usercontrol.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/headlesswindow.h"

#include <gtest/gtest.h>

namespace DSPKitTest
{

using namespace Zyk;

// Takes the creation reference of the control's view into `view`, gives the host the style (when
// one is given), shows it in a new window and renders it once.
inline void showInWindow(UserControl* control, SharedPtr<IView>& view, SharedPtr<HeadlessWindow>& window,
                         int32 width, int32 height, VisualStyle* style = nullptr)
{
    view = SharedPtr<IView>::adopt(control->getView());
    ASSERT_TRUE(view);
    View* host = View::fromIView(view.get());
    if (style)
        host->setStyle(style);
    window = makeShared<HeadlessWindow>(width, height);
    window->setContent(host);
    GUIViewEvent attach;
    attach.type = GUIViewEvent::kAttached;
    control->handleEvent(attach);
    window->render();
}

// A bitmap's device pixels ((-1, -1) for none), to compare before and after a change of the
// window's content scale.
inline Point pixelSize(const Bitmap* bitmap)
{
    return bitmap ? Point{bitmap->getPixelWidth(), bitmap->getPixelHeight()} : Point{-1, -1};
}
inline Point doubled(Point size)
{
    return {2 * size.x, 2 * size.y};
}

// Tells an attached control that its view goes, keeping it alive while it hears so.
template <class Display>
void detach(Display* display)
{
    if (!display || !display->isAttached())
        return;
    GUIViewEvent removed;
    removed.type = GUIViewEvent::kRemoved;
    SharedPtr<Display> keep(display);
    display->handleEvent(removed);
}

} // namespace DSPKitTest
