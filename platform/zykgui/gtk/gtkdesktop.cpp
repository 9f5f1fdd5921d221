/*
 * Runs GTK's main loop as the program's loop and answers monitor questions from GDK. runLoop and
 * exitLoop meet in the shared loop state, which decides whether a run may begin, whether gtk_main
 * has to quit and which code runLoop returns. Monitors go by GDK's index from 0, so a result of
 * findMonitor fits the size and scale queries until the monitors change.
 */
#include "platform/zykgui/gtk/gtkdesktop.h"

#include "platform/zykgui/windows/gui.h"

#include <gtk/gtk.h>

namespace Zyk
{

GtkDesktop& GtkDesktop::instance()
{
    static GtkDesktop* desktop = new GtkDesktop;
    return *desktop;
}

bool GtkDesktop::closeCheck()
{
    // A modal dialog waits for its answer inside a loop of its own: closing now would leave it.
    GList* toplevels = gtk_window_list_toplevels();
    bool modalOpen = false;
    for (GList* each = toplevels; each; each = each->next)
        modalOpen = modalOpen || (gtk_window_get_modal(GTK_WINDOW(each->data)) &&
                                  gtk_widget_get_visible(GTK_WIDGET(each->data)));
    // Only the list is freed here; the windows in it belong to GTK.
    g_list_free(toplevels);
    return !modalOpen;
}

int32 GtkDesktop::runLoop()
{
    if (!loop.enter())
        return -1;
    // GTK sleeps between ticks: a quiet program lets it sleep longer.
    GUI& gui = GUI::instance();
    const bool slowed = gui.isSlowWhenQuiet();
    gui.setSlowWhenQuiet(true);
    gtk_main();
    // Puts back the setting found before the loop, so the slower pace lasts only while GTK drives.
    gui.setSlowWhenQuiet(slowed);
    return loop.leave();
}

void GtkDesktop::exitLoop(int32 code)
{
    if (loop.requestExit(code))
        gtk_main_quit();
}

namespace
{

GdkMonitor* monitorAt(int32 index)
{
    GdkDisplay* display = gdk_display_get_default();
    return display && index >= 0 && index < gdk_display_get_n_monitors(display)
               ? gdk_display_get_monitor(display, index)
               : nullptr;
}

} // namespace

int32 GtkDesktop::findMonitor(Point where)
{
    GdkDisplay* display = gdk_display_get_default();
    const int32 count = display ? gdk_display_get_n_monitors(display) : 0;
    for (int32 i = 0; i < count; ++i)
    {
        GdkRectangle area;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
        if (rectContains({area.x, area.y, area.x + area.width, area.y + area.height}, where))
            return i;
    }
    return -1;
}

bool GtkDesktop::getMonitorSize(Rect& size, int32 monitor, int32 mode)
{
    GdkMonitor* found = monitorAt(monitor);
    if (!found)
        return false;
    GdkRectangle area;
    if (mode == kWorkArea)
        gdk_monitor_get_workarea(found, &area);
    else
        gdk_monitor_get_geometry(found, &area);
    // GDK gives a position and a size, Rect takes edges: x 1920 with width 1280 gives a right edge
    // of 3200.
    size = {area.x, area.y, area.x + area.width, area.y + area.height};
    return true;
}

float GtkDesktop::getMonitorScale(int32 monitor)
{
    GdkMonitor* found = monitorAt(monitor);
    return found ? float(gdk_monitor_get_scale_factor(found)) : 1.f;
}

} // namespace Zyk
