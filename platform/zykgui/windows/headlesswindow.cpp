/*
 * Paints a window offscreen and feeds it pointer input without a display. Invalidated areas wait
 * in the base class until render paints them into the bitmap; both PNG forms call it first, so
 * they write current pixels. Clicks and drags go through the base class's dispatch functions, so
 * views react as they do to a real pointer.
 */
#include "platform/zykgui/windows/headlesswindow.h"

#include "platform/zykgui/views/tooltippopup.h"
#include "platform/zykgui/windows/idesktop.h"
#include "platform/zykgui/zykgui.h"

namespace Zyk
{

HeadlessWindow::HeadlessWindow(int32 width, int32 height, float contentScale)
    : Window(width, height, contentScale),
      bitmap(SharedPtr<Bitmap>::adopt(new Bitmap(getWidth(), getHeight(), getContentScale())))
{
}

HeadlessWindow::~HeadlessWindow() = default;

void HeadlessWindow::onSurfaceChanged()
{
    // The old pixels go with the old bitmap. The base class invalidates the whole window after
    // this call, so the next render fills the new one.
    bitmap = SharedPtr<Bitmap>::adopt(new Bitmap(getWidth(), getHeight(), getContentScale()));
}

void HeadlessWindow::setPosition(Point where)
{
    Window::setPosition(where);
    IDesktop& desktop = GetDesktop();
    const Rect frame = getFrame();
    const int32 monitor =
        desktop.findMonitor({(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
    // With the centre on no monitor (-1), the window keeps its scale.
    if (monitor >= 0)
        setContentScale(desktop.getMonitorScale(monitor));
}

void HeadlessWindow::render()
{
    if (!isDirty())
        return;
    Graphics graphics(*bitmap);
    paint(graphics);
}

bool HeadlessWindow::renderToPng(std::vector<uint8>& bytes)
{
    render();
    return bitmap->encodePng(bytes);
}

bool HeadlessWindow::renderToPng(const char* path)
{
    render();
    return bitmap->writePng(path);
}

void HeadlessWindow::click(Point where, int32 modifiers)
{
    dispatchMouseDown(where, modifiers);
    dispatchMouseUp(where, modifiers);
}

void HeadlessWindow::drag(Point from, Point to, int32 modifiers, int32 steps)
{
    dispatchMouseDown(from, modifiers);
    steps = steps < 1 ? 1 : steps;
    // Multiplying before dividing makes the last step land exactly on to: from x 0 to 10 in 4
    // steps gives 2, 5, 7, 10.
    for (int32 i = 1; i <= steps; ++i)
        dispatchMouseMove({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps},
                          modifiers);
    dispatchMouseUp(to, modifiers);
}

std::string HeadlessWindow::tooltipAt(Point where)
{
    View* content = getContent();
    return content ? TooltipAt(*content, where) : std::string();
}

} // namespace Zyk
