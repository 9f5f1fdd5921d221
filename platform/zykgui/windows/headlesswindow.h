// The headless back end's window: a Window painted onto an offscreen image surface at the
// window's content scale. Tests and servers without a display use it: they inject input with
// the Window's dispatch functions (or click and drag here), render, and read the pixels or
// write them to a PNG. Moved (setPosition), it takes the scale of the headless desktop's
// monitor that holds its centre, as a desktop window does. Main thread only.
#pragma once

#include "platform/zykgui/windows/window.h"

namespace Zyk
{

// A monitor of the headless desktop, in desktop coordinates.
struct HeadlessMonitor
{
    Rect area{0, 0, 1920, 1080};
    Rect workArea{0, 0, 1920, 1080};
    float scale = 1.f;
};

// The headless desktop's monitors from now on (idesktop.h); an empty list gives back the one
// monitor it starts with. Main thread.
ZYKGUI_API void SetHeadlessMonitors(std::vector<HeadlessMonitor> monitors);

class ZYKGUI_API HeadlessWindow final : public Window
{
public:
    HeadlessWindow(int32 width, int32 height, float contentScale = 1.f);
    ~HeadlessWindow() override;

    // Paints the dirty region into the bitmap; nothing when nothing is dirty.
    void render();
    // Made anew when the size or the content scale changes.
    Bitmap& getBitmap() { return *bitmap; }
    // render, then the whole bitmap as PNG bytes or into a file at a native path.
    bool renderToPng(std::vector<uint8>& bytes);
    bool renderToPng(const char* path);

    // Moves the window and takes the scale of the monitor under its centre.
    void setPosition(Point where) override;

    // A press and release at the point.
    void click(Point where, int32 modifiers = 0);
    // A press at from, moves to to in steps, a release there.
    void drag(Point from, Point to, int32 modifiers = 0, int32 steps = 4);
    // The tooltip the window shows while the pointer rests at where, as a desktop window asks
    // its views for one (empty when none is shown there).
    std::string tooltipAt(Point where);

protected:
    void onSurfaceChanged() override;

private:
    SharedPtr<Bitmap> bitmap;
};

} // namespace Zyk
