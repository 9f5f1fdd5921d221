#include "platform/zykgui/gtk/gtkcursor.h"

#include "platform/zykgui/views/cairoaccess.h"

#include <gtk/gtk.h>

namespace Zyk::GtkCursor
{

void apply(GtkWidget* area, const Image* image, Point hotspot)
{
    GdkWindow* window = area ? gtk_widget_get_window(area) : nullptr;
    if (!window)
        return;
    GdkCursor* cursor = nullptr;
    if (image)
        // The image's surface carries its scale, so an "@2x" image stays its logical size.
        cursor = gdk_cursor_new_from_surface(gdk_window_get_display(window), CairoAccess::getSurface(*image),
                                             double(hotspot.x), double(hotspot.y));
    gdk_window_set_cursor(window, cursor);
    if (cursor)
        g_object_unref(cursor);
}

} // namespace Zyk::GtkCursor
