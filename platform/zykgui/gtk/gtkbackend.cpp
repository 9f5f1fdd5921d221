#include "platform/zykgui/gtk/gtkbackend.h"

#include "platform/zykgui/gtk/gtkdesktop.h"
#include "platform/zykgui/gtk/gtkguiclasses.h"
#include "platform/zykgui/gtk/gtkloop.h"
#include "platform/zykgui/gtk/gtkwindowhost.h"
#include "platform/zykgui/zykgui.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace Zyk::GtkBackend
{

namespace
{

bool started = false;

bool hasOption(int argc, char** argv, const char* option)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], option) == 0)
            return true;
    return false;
}

} // namespace

bool isDisplayAvailable()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

bool start(int& argc, char**& argv)
{
    if (started)
        return true;
    if (!isDisplayAvailable() || !gtk_init_check(&argc, &argv))
        return false;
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
    if (hasOption(argc, argv, kHeadlessOption))
        return Kind::kHeadless;
    return start(argc, argv) ? Kind::kGtk : Kind::kHeadless;
}

} // namespace Zyk::GtkBackend
