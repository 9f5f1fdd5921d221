/*
 * Turns requests to create, present and dismiss a window into calls on GTK host windows. present
 * and dismiss cast to GtkHostWindow without a check, so they may be given only windows of that
 * type, as createWindow makes them.
 */
#include "platform/zykgui/gtk/gtkwindowhost.h"

#include "platform/zykgui/gtk/gtkhostwindow.h"

#include <gtk/gtk.h>

namespace Zyk
{

GtkWindowHost& GtkWindowHost::instance()
{
    // Never destroyed: windows may still be let go while the process ends.
    static auto* host = new GtkWindowHost;
    return *host;
}

SharedPtr<Window> GtkWindowHost::createWindow(View* content, const std::string& title)
{
    SharedPtr<GtkHostWindow> host = GtkHostWindow::createToplevel(content, title.c_str());
    return SharedPtr<Window>(host.get());
}

void GtkWindowHost::present(Window& window)
{
    auto& host = static_cast<GtkHostWindow&>(window);
    host.show();
    if (GtkWidget* toplevel = host.getToplevel())
        gtk_window_present(GTK_WINDOW(toplevel));
}

void GtkWindowHost::dismiss(Window& window)
{
    // Hiding keeps the toplevel, so present can show it again.
    if (GtkWidget* toplevel = static_cast<GtkHostWindow&>(window).getToplevel())
        gtk_widget_hide(toplevel);
}

} // namespace Zyk
