// The program's windows on GTK: each program window becomes a toplevel GTK window hosting its
// view tree; showing and hiding a frame shows and hides those windows, and a PNG is taken from
// the real window. The launcher's close button quits the program; another window's close button
// hides it, which the listener (the window manager) hears. Main thread only.
#pragma once

#include "app/windows/programwindows.h"

namespace Vantorin::QX
{

class GtkProgramWindows final : public ProgramWindows::Backend
{
public:
    // listener outlives this object.
    explicit GtkProgramWindows(ProgramWindowsListener& listener) : listener(listener) {}

    Zyk::SharedPtr<Zyk::Window> createWindow(Zyk::View* content, const std::string& title,
                                             const std::string& id) override;
    void setVisible(Zyk::Window& window, bool visible, bool activate) override;
    bool writePng(Zyk::Window& window, const char* path) override;

private:
    ProgramWindowsListener& listener;
};

} // namespace Vantorin::QX
