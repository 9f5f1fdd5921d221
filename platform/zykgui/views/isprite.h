// Drag images: a drawable (what the framework's sprite builder composes) shown by the GUI
// library's sprite image (kSpriteImageClassID) beside the pointer while something is dragged.
// Main thread only.
#pragma once

#include "platform/base/iviewfactory.h"

namespace Zyk
{

class Graphics;

// Something that draws itself into a rectangle, at an opacity of its own.
struct IDrawable : IUnknown
{
    // update is the rectangle to draw, from (0,0) at the drawable's top left.
    virtual void draw(Graphics& graphics, const Rect& update) = 0;
    virtual float getOpacity() const = 0;

    // {2F6C8E14-93B7-4A05-8D21-6E4B0C9F3A57}
    ZYK_DECLARE_IID(0x2F6C8E14, 0x93B7, 0x4A05, 0x8D, 0x21, 0x6E, 0x4B, 0x0C, 0x9F, 0x3A, 0x57)
};

// {7DA79F66-4676-460E-B166-2CDEF874BDF4}
constexpr UIDBytes kSpriteImageClassID{0x7DA79F66, 0x4676, 0x460E, 0xB1, 0x66, 0x2C,
                                       0xDE,       0xF8,   0x74,   0xBD, 0xF4};

struct ISpriteImage : IUnknown
{
    // Redraw the content now.
    static constexpr int32 kUpdateNow = 1;

    // view (not retained) is where the drag started; content is retained; size gives the
    // image's rectangle.
    virtual tresult setup(IView* view, const Rect& size, IDrawable* content, int32 flags) = 0;
    virtual IDrawable* getContent() const = 0; // not counted
    virtual Rect getSize() const = 0;
    virtual void redraw(int32 flags) = 0;
    virtual void resize(const Rect& size, int32 flags) = 0;

    // {07ABEFC8-48AD-401D-889C-C2EF1A118BE7}
    ZYK_DECLARE_IID(0x07ABEFC8, 0x48AD, 0x401D, 0x88, 0x9C, 0xC2, 0xEF, 0x1A, 0x11, 0x8B, 0xE7)
};

} // namespace Zyk
