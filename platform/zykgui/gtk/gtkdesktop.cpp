#include "platform/zykgui/gtk/gtkdesktop.h"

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
    g_list_free(toplevels);
    return !modalOpen;
}

int32 GtkDesktop::runLoop()
{
    if (!loop.enter())
        return -1;
    gtk_main();
    return loop.leave();
}

void GtkDesktop::exitLoop(int32 code)
{
    if (loop.requestExit(code))
        gtk_main_quit();
}

} // namespace Zyk
