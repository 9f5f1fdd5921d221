// The Cairo objects behind Graphics, Image and Bitmap. Not a public header: only the GUI
// library's own sources and its back ends (gtk/) include it, where a desktop toolkit hands over
// a Cairo context to draw into or takes an image's surface; they alone have Cairo's include
// path. Modules draw through Graphics and link no Cairo. Main thread only, like the objects
// it reaches.
#pragma once

#include "platform/zykgui/views/graphics.h"

#include <cairo.h>

namespace Zyk
{

struct CairoAccess
{
    // A port drawing into the context, which it references while it lives.
    static Graphics makeGraphics(cairo_t* context) { return Graphics(context); }
    static cairo_t* getContext(const Graphics& graphics) { return static_cast<cairo_t*>(graphics.context); }
    static cairo_surface_t* getSurface(const Image& image)
    {
        return static_cast<cairo_surface_t*>(image.surface);
    }
    static cairo_surface_t* getSurface(const Bitmap& bitmap)
    {
        return static_cast<cairo_surface_t*>(bitmap.surface);
    }
};

} // namespace Zyk
