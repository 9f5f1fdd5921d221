// The headless back end's window: a Window painted onto an offscreen image surface at the
// window's content scale. Tests and servers without a display use it: they inject input with
// the Window's dispatch functions (or click and drag here), render, and read the pixels or
// write them to a PNG. Main thread only.
#pragma once

#include "platform/zykgui/window.h"

namespace Zyk
{

class ZYKGUI_API HeadlessWindow final : public Window
{
public:
    HeadlessWindow(int32 width, int32 height, float contentScale = 1.f);
    ~HeadlessWindow() override;

    // Paints the dirty region into the bitmap; nothing when nothing is dirty.
    void render();
    Bitmap& getBitmap() { return *bitmap; }
    // render, then the whole bitmap as PNG bytes or into a file at a native path.
    bool renderToPng(std::vector<uint8>& bytes);
    bool renderToPng(const char* path);

    // A press and release at the point.
    void click(Point where, int32 modifiers = 0);
    // A press at from, moves to to in steps, a release there.
    void drag(Point from, Point to, int32 modifiers = 0, int32 steps = 4);

private:
    SharedPtr<Bitmap> bitmap;
};

} // namespace Zyk
