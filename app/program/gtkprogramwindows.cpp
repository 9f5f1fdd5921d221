#include "app/program/gtkprogramwindows.h"

#include "app/programnames.h"
#include "platform/zykgui/gtk/gtkhostwindow.h"
#include "platform/zykgui/gtk/gtkscreenshot.h"

#include <gtk/gtk.h>

namespace Vantorin::QX
{

using namespace Zyk;

namespace
{

// The window is laid out and drawn before its pixels are taken.
void settle()
{
    for (int i = 0; i < 100 && gtk_events_pending(); ++i)
        gtk_main_iteration_do(FALSE);
}

// What the toplevel's "hide" handler needs: the window and whom to tell.
struct HideWatch
{
    GtkHostWindow* host;
    ProgramWindowsListener* listener;
};

// A window the user closed (its close button hid it) leaves its frame hidden, so a launcher
// row shows its panel closed; a window hidden by its frame is already so.
void hidden(GtkWidget*, gpointer data)
{
    const auto* watch = static_cast<const HideWatch*>(data);
    watch->listener->closedByUser(*watch->host);
}

void forgetWatch(gpointer data, GClosure*)
{
    delete static_cast<HideWatch*>(data);
}

} // namespace

SharedPtr<Window> GtkProgramWindows::createWindow(View* content, const std::string& title,
                                                  const std::string& id)
{
    SharedPtr<GtkHostWindow> host = GtkHostWindow::createToplevel(content, title.c_str());
    // Closing the launcher quits; a panel's window only hides.
    if (host && id == ProgramNames::kLauncherWindow)
        host->setCloseCommand("File", "Quit");
    else if (host && host->getToplevel())
        g_signal_connect_data(host->getToplevel(), "hide", G_CALLBACK(hidden),
                              new HideWatch{host.get(), &listener}, forgetWatch, GConnectFlags(0));
    return SharedPtr<Window>(host.get());
}

void GtkProgramWindows::setVisible(Window& window, bool visible, bool activate)
{
    auto& host = static_cast<GtkHostWindow&>(window);
    GtkWidget* toplevel = host.getToplevel();
    if (!visible)
    {
        if (toplevel)
            gtk_widget_hide(toplevel);
        return;
    }
    host.show();
    if (activate && toplevel)
        gtk_window_present(GTK_WINDOW(toplevel));
}

bool GtkProgramWindows::writePng(Window& window, const char* path)
{
    auto& host = static_cast<GtkHostWindow&>(window);
    GtkWidget* toplevel = host.getToplevel();
    if (!toplevel)
        return false;
    if (!gtk_widget_get_visible(toplevel))
        host.show();
    settle();
    return GtkScreenshot::saveToplevelPng(toplevel, path);
}

} // namespace Vantorin::QX
