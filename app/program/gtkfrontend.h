// The program's GTK front end: the GUI library's GTK back end and the program's GTK windows, in
// a module of their own ("consolo-gtk.so" beside the program) that the program opens only when
// it is to show windows on a display. A run without one, or with "--headless", then never maps
// GTK and the thirty-odd libraries it pulls in (their loading and relocation are about a tenth
// of a headless run's start). The program reaches the module only through the virtual functions
// of this interface, so the module needs no symbol of the program (which is never linked with
// -rdynamic); the module itself links only the platform's shared libraries and GTK. Main thread
// only.
#pragma once

#include "app/windows/programwindows.h"

#include <memory>

namespace Vantorin::QX
{

class GtkFrontEnd
{
public:
    // The module's file name, beside the program, and its one exported function, which returns
    // the module's front end (never null; it lives as long as the module).
    static constexpr const char* kModuleName = "consolo-gtk.so";
    static constexpr const char* kEntryName = "ConsoloGetGtkFrontEnd";
    using EntryFunction = GtkFrontEnd* (*)();

    // Starts GTK on the environment's display, GTK taking its own options out of argv; false
    // when it cannot. Then GTK's loop drives the main loop and the desktop, the window host and
    // the GUI classes are GTK's.
    virtual bool start(int& argc, char**& argv) = 0;
    // The program's windows as GTK toplevels; listener (the window manager) outlives them.
    virtual std::unique_ptr<ProgramWindows::Backend>
    createProgramWindows(ProgramWindowsListener& listener) = 0;

protected:
    ~GtkFrontEnd() = default;
};

} // namespace Vantorin::QX
