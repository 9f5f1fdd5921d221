// The GTK form of the desktop (idesktop.h): the run loop is GTK's main loop (which also drives
// the system library's main loop, gtkloop.h), left by exitLoop; the close check lets the
// program close unless a modal dialog is open; no window or dialog takes commands before the
// application does; the monitors are GDK's. Installed by the back end's start. Main thread only.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zykgui/windows/desktoploop.h"
#include "platform/zykgui/windows/idesktop.h"

namespace Zyk
{

class GtkDesktop final : public Uncounted<IDesktop>
{
public:
    // Never destroyed: the GUI library holds it until the process ends.
    static GtkDesktop& instance();

    bool offerCommand(const CommandMsg&, ICommandHandler*) override { return false; }
    bool closeCheck() override;
    int32 runLoop() override;
    void exitLoop(int32 code) override;
    bool isQuitting(int32) override { return loop.isQuitting(); }
    // GDK's monitors of the default display.
    int32 findMonitor(Point where) override;
    bool getMonitorSize(Rect& size, int32 monitor, int32 mode) override;
    float getMonitorScale(int32 monitor) override;

private:
    GtkDesktop() = default;

    DesktopLoopState loop;
};

} // namespace Zyk
