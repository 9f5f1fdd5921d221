#include "platform/zykgui/gtk/gtkscreenshot.h"

#include <gtk/gtk.h>

namespace Zyk::GtkScreenshot
{

bool saveToplevelPng(GtkWidget* widget, const char* path, Size* size)
{
    if (size)
        *size = {};
    if (!widget || !path)
        return false;
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    const int width = gtk_widget_get_allocated_width(toplevel);
    const int height = gtk_widget_get_allocated_height(toplevel);
    const int scale = gtk_widget_get_scale_factor(toplevel);
    if (width <= 1 || height <= 1)
        return false;
    // Drawn rather than read back from the X server: the result does not depend on the window
    // being mapped, on top or composited.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_t* context = cairo_create(surface);
    gtk_widget_draw(toplevel, context);
    cairo_destroy(context);
    cairo_surface_flush(surface);
    const bool written = cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
    if (written && size)
        *size = {cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
    cairo_surface_destroy(surface);
    return written;
}

} // namespace Zyk::GtkScreenshot
