#include "platform/zykgui/gtk/gtkdragdrop.h"

#include "platform/base/sharedptr.h"
#include "platform/zykgui/gtk/gtkhostwindow.h"
#include "platform/zykgui/gtk/gtkinput.h"
#include "platform/zykgui/views/cairoaccess.h"
#include "platform/zykgui/views/dragsession.h"

#include <gtk/gtk.h>

namespace Zyk::GtkDragDrop
{

namespace
{

// The one target of the program's own drags; GTK offers it only within the program.
constexpr const char* kSessionTarget = "application/x-zyk-drag-session";

GtkTargetEntry sessionTarget()
{
    return {const_cast<gchar*>(kSessionTarget), GTK_TARGET_SAME_APP, 0};
}

SharedPtr<DragSession>& current()
{
    static auto* session = new SharedPtr<DragSession>; // drags may end while the process ends
    return *session;
}

GdkDragAction actionOf(int32 result)
{
    switch (result)
    {
    case IDragSession::kDropCopy:
        return GDK_ACTION_COPY;
    case IDragSession::kDropMove:
        return GDK_ACTION_MOVE;
    default:
        return GdkDragAction(0);
    }
}

// GTK reports a leave before every drop, and before a motion over the next window. The leave
// waits for the loop to be idle, so a drop or a motion that follows takes its place: the view
// under a drop hears no leave and enter again just before it.
guint pendingLeave = 0;

void cancelPendingLeave()
{
    if (pendingLeave)
        g_source_remove(pendingLeave);
    pendingLeave = 0;
}

void onDragLeave(GtkWidget*, GdkDragContext*, guint, gpointer)
{
    cancelPendingLeave();
    pendingLeave = g_idle_add(
        [](gpointer) -> gboolean
        {
            pendingLeave = 0;
            leave();
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

// GTK's drag signals carry no key state: the pointer's is read, so that a key held during the
// drag reaches its handlers (a move becomes a copy).
void takeKeys(GtkWidget* area, GdkDragContext* context)
{
    GdkModifierType mask = GdkModifierType(0);
    GdkDevice* device = gdk_drag_context_get_device(context);
    GdkWindow* window = gtk_widget_get_window(area);
    if (device && window)
        gdk_window_get_device_position(window, device, nullptr, nullptr, &mask);
    current()->setKeyState(GtkInput::modifiersFromState(mask));
}

gboolean onDragMotion(GtkWidget* area, GdkDragContext* context, gint x, gint y, guint time, gpointer)
{
    GtkHostWindow* host = GtkHostWindow::fromWidget(area);
    if (!host || !current())
        return FALSE; // not a drag of this program: the area takes nothing
    cancelPendingLeave();
    takeKeys(area, context);
    const bool accepted = over(*host, {x, y});
    gdk_drag_status(context, accepted ? actionOf(current()->getResult()) : GdkDragAction(0), time);
    return TRUE;
}

gboolean onDragDrop(GtkWidget* area, GdkDragContext* context, gint x, gint y, guint time, gpointer)
{
    GtkHostWindow* host = GtkHostWindow::fromWidget(area);
    if (!host || !current())
        return FALSE;
    cancelPendingLeave();
    takeKeys(area, context);
    const bool accepted = drop(*host, {x, y});
    gtk_drag_finish(context, accepted, FALSE, time);
    return TRUE;
}

// The session's drag image, drawn at the source's scale, becomes the drag's icon.
void setIcon(GdkDragContext* context, GtkWidget* source, DragSession& session)
{
    IDrawable* image = session.getDragImage();
    const Rect size = session.getDragImageSize();
    if (!image || size.getWidth() <= 0 || size.getHeight() <= 0)
        return;
    const float scale = float(gtk_widget_get_scale_factor(source));
    auto bitmap = makeShared<Bitmap>(size.getWidth(), size.getHeight(), scale);
    {
        Graphics graphics(*bitmap);
        image->draw(graphics, {0, 0, size.getWidth(), size.getHeight()});
    }
    cairo_surface_t* surface = CairoAccess::getSurface(*bitmap);
    cairo_surface_flush(surface);
    // GTK takes the hotspot from the surface's offset, in its pixels.
    const Point hotspot = session.getDragImageHotspot();
    cairo_surface_set_device_offset(surface, -hotspot.x * scale, -hotspot.y * scale);
    gtk_drag_set_icon_surface(context, surface);
}

// The source's drag is over, dropped or not: the session goes.
void onDragEnd(GtkWidget* source, GdkDragContext*, gpointer)
{
    g_signal_handlers_disconnect_by_func(source, reinterpret_cast<gpointer>(onDragEnd), nullptr);
    cancelPendingLeave();
    leave();
    setCurrent(nullptr);
}

} // namespace

void attach(GtkWidget* area)
{
    // The steps are the session's, so GTK only reports them: no highlight, no default drop.
    const GtkTargetEntry target = sessionTarget();
    gtk_drag_dest_set(area, GtkDestDefaults(0), &target, 1, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE));
    g_signal_connect(area, "drag-motion", G_CALLBACK(onDragMotion), nullptr);
    g_signal_connect(area, "drag-leave", G_CALLBACK(onDragLeave), nullptr);
    g_signal_connect(area, "drag-drop", G_CALLBACK(onDragDrop), nullptr);
}

GdkDragContext* begin(GtkWidget* source, DragSession* session, const GdkEvent* trigger)
{
    if (!source || !session)
        return nullptr;
    setCurrent(session);
    const GtkTargetEntry target = sessionTarget();
    GtkTargetList* targets = gtk_target_list_new(&target, 1);
    guint button = 1;
    if (trigger)
        gdk_event_get_button(trigger, &button);
    GdkDragContext* context =
        gtk_drag_begin_with_coordinates(source, targets, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE),
                                        gint(button), const_cast<GdkEvent*>(trigger), -1, -1);
    gtk_target_list_unref(targets);
    if (!context)
    {
        setCurrent(nullptr);
        return nullptr;
    }
    g_signal_connect(source, "drag-end", G_CALLBACK(onDragEnd), nullptr);
    setIcon(context, source, *session);
    return context;
}

DragSession* getCurrent()
{
    return current().get();
}

void setCurrent(DragSession* session)
{
    current() = SharedPtr<DragSession>(session);
}

bool over(Window& window, Point where)
{
    SharedPtr<DragSession> session = current();
    return session && session->follow(window, where);
}

void leave()
{
    if (SharedPtr<DragSession> session = current())
        session->dragTo(nullptr, {});
}

bool drop(Window& window, Point where)
{
    SharedPtr<DragSession> session = current();
    if (!session)
        return false;
    const bool accepted = session->finish(window, where);
    setCurrent(nullptr);
    return accepted;
}

} // namespace Zyk::GtkDragDrop
