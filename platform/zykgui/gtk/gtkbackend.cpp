/*
 * Chooses between GTK and headless and brings GTK up: once the display is open, the loop, desktop,
 * GUI classes and window host become GTK's; a failed start installs none of them.
 */
#include "platform/zykgui/gtk/gtkbackend.h"

#include "platform/zykgui/gtk/gtkdesktop.h"
#include "platform/zykgui/gtk/gtkguiclasses.h"
#include "platform/zykgui/gtk/gtkloop.h"
#include "platform/zykgui/gtk/gtkwindowhost.h"
#include "platform/zykgui/zykgui.h"

#include <gtk/gtk.h>

namespace Zyk::GtkBackend
{

namespace
{

bool started = false;

} // namespace

bool start(int& argc, char**& argv)
{
    if (started)
        return true;
    if (!isDisplayAvailable() || !gtk_init_check(&argc, &argv))
        return false;
    // Set only after GTK has opened the display, so a failed start can be tried again.
    started = true;
    GtkLoop::attach();
    SetDesktop(&GtkDesktop::instance());
    GtkGuiClasses::install();
    SetWindowHost(&GtkWindowHost::instance());
    return true;
}

bool isStarted()
{
    return started;
}

Kind chooseGuiBackend(int& argc, char**& argv)
{
    if (isHeadlessAsked(argc, argv))
        return Kind::kHeadless;
    return start(argc, argv) ? Kind::kGtk : Kind::kHeadless;
}

} // namespace Zyk::GtkBackend
