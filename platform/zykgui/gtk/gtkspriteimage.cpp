/*
 * Shows a drag's image by having a popup window's drawing area call back into the sprite's
 * content. A successful setup has to come first: it stores the view and the content, without which
 * moveTo has no origin and show does nothing. GTK paints later from its main loop through onDraw,
 * which reads the content and size held at that moment.
 */
#include "platform/zykgui/gtk/gtkspriteimage.h"

#include "platform/zykgui/gtk/gtkdialogsupport.h"
#include "platform/zykgui/views/cairoaccess.h"
#include "platform/zykgui/views/view.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace Zyk
{

GtkSpriteImage::GtkSpriteImage()
{
    popup = gtk_window_new(GTK_WINDOW_POPUP);
    // Our own reference, beside the one GTK holds on a toplevel, keeps the pointer valid until the
    // destructor gives it back.
    g_object_ref_sink(popup);
    gtk_window_set_type_hint(GTK_WINDOW(popup), GDK_WINDOW_TYPE_HINT_DND);
    area = gtk_drawing_area_new();
    g_signal_connect(area, "draw", G_CALLBACK(&GtkSpriteImage::onDraw), this);
    gtk_container_add(GTK_CONTAINER(popup), area);
    gtk_widget_show(area);
}

GtkSpriteImage::~GtkSpriteImage()
{
    // The handler carries a bare this, so it is cut off before the widgets are torn down.
    g_signal_handlers_disconnect_by_data(area, this);
    gtk_widget_destroy(popup);
    g_object_unref(popup);
}

int GtkSpriteImage::onDraw(GtkWidget*, cairo_t* context, void* data)
{
    auto* self = static_cast<GtkSpriteImage*>(data);
    if (!self->content)
        return FALSE;
    Graphics graphics = CairoAccess::makeGraphics(context);
    self->content->draw(graphics, {0, 0, self->size.getWidth(), self->size.getHeight()});
    return TRUE;
}

tresult GtkSpriteImage::setup(IView* newView, const Rect& newSize, IDrawable* newContent, int32 flags)
{
    // Refused before anything is stored, so the former sprite stays as it was.
    if (!newContent)
        return kResultFailed;
    view = newView;
    content = SharedPtr<IDrawable>(newContent);
    gtk_widget_set_opacity(popup, std::clamp(double(newContent->getOpacity()), 0., 1.));
    resize(newSize, flags);
    return kResultOk;
}

void GtkSpriteImage::redraw(int32 flags)
{
    if (flags & kUpdateNow)
        gtk_widget_queue_draw(area);
}

void GtkSpriteImage::resize(const Rect& newSize, int32 flags)
{
    size = newSize;
    // GTK needs at least one pixel each way: an empty rectangle gives a 1 by 1 window, while size
    // keeps its zero.
    const int width = std::max(size.getWidth(), 1);
    const int height = std::max(size.getHeight(), 1);
    gtk_widget_set_size_request(area, width, height);
    gtk_window_resize(GTK_WINDOW(popup), width, height);
    redraw(flags);
}

void GtkSpriteImage::moveTo(Point where, bool)
{
    View* origin = view ? View::fromIView(view) : nullptr;
    int x = 0;
    int y = 0;
    // With the view's origin at (100, 50), where (20, 10) puts the popup at (120, 60). Without an
    // origin it stays where it is.
    if (origin && GetViewScreenOrigin(*origin, x, y))
        gtk_window_move(GTK_WINDOW(popup), x + where.x, y + where.y);
}

void GtkSpriteImage::show(bool)
{
    if (content)
        gtk_widget_show(popup);
}

void GtkSpriteImage::hide(bool)
{
    gtk_widget_hide(popup);
}

IUnknown* createGtkSpriteImage()
{
    return static_cast<ISpriteImage*>(new GtkSpriteImage);
}

} // namespace Zyk
