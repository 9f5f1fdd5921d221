// The choice of the GUI back end at a program's start: GTK when a display is available (DISPLAY
// or WAYLAND_DISPLAY is set and GTK starts on it), headless otherwise or when the command line
// asks for it with "--headless". Both back ends run the same forms; the program calls
// chooseGuiBackend once, on its main thread, before it makes any window.
#pragma once

#include "platform/base/types.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace Zyk::GtkBackend
{

enum class Kind
{
    kHeadless,
    kGtk
};

// The option that asks for the headless back end even when a display is there.
inline constexpr const char* kHeadlessOption = "--headless";

// Looks at the command line and the environment and starts GTK when it is the choice. GTK
// takes its own options out of argv (argc shrinks); "--headless" stays for the program.
Kind chooseGuiBackend(int& argc, char**& argv);

// Starts GTK on the display of the environment; false when there is none or GTK cannot open
// it. Starting again after a success answers true at once. Then GTK's loop drives the main loop
// (gtkloop.h), the desktop is GTK's (gtkdesktop.h) and the GUI classes have their GTK forms
// (gtkguiclasses.h).
bool start(int& argc, char**& argv);
bool isStarted();

// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY, not empty). Inline, like
// the next, so that a program that loads this back end from a module of its own can ask before
// it loads anything.
inline bool isDisplayAvailable()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

// Whether the command line asks for the headless back end.
inline bool isHeadlessAsked(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], kHeadlessOption) == 0)
            return true;
    return false;
}

} // namespace Zyk::GtkBackend
