// Theme cursors on the desktop: a host window's area shows the cursor its views name (the
// core's Window resolves the name to the theme's image and hotspot) as a GdkCursor made from
// that image. Main thread only.
#pragma once

#include "platform/zykgui/views/graphics.h"

typedef struct _GtkWidget GtkWidget;

namespace Zyk::GtkCursor
{

// Shows the image as the cursor over the area's window, hotspot in the image's logical
// pixels; null gives the window its default cursor back. Nothing while the area has no GDK
// window (not realized).
void apply(GtkWidget* area, const Image* image, Point hotspot);

} // namespace Zyk::GtkCursor
