// The desktop as the application sees it: the windows and menus that may take a command
// before the application does, the check whether the program may close now, and the GUI's run
// loop (entered by the program's start-up code, left by a quit). The headless form (the
// library's own until a back end installs another) takes no command, answers the close check
// from its script (IScriptedService), runs the run loop on the system library's main loop and
// answers its monitors from a list that tests set.
// Main thread.
#pragma once

#include "platform/base/unknown.h"
#include "platform/zykgui/views/graphics.h"

namespace Zyk
{

struct CommandMsg;
struct ICommandHandler;

struct IDesktop : IUnknown
{
    // The kinds of a recorded request of the headless form.
    static constexpr int32 kOfferRequest = 0;      // text "<category>/<name>"
    static constexpr int32 kCloseCheckRequest = 1; // text empty

    // Offers a command to the desktop (an open dialog, the focused window) before handler
    // gets it; true when the desktop took it.
    virtual bool offerCommand(const CommandMsg& message, ICommandHandler* handler) = 0;
    // Whether the program may close now (false while something must not be interrupted). The
    // headless form answers from its script, true unless told otherwise.
    virtual bool closeCheck() = 0;

    // The monitors, in desktop coordinates. The headless form has the monitors it was given
    // (SetHeadlessMonitors), one of 1920x1080 at scale 1 until then.
    static constexpr int32 kMonitorArea = 0; // a monitor's whole area
    static constexpr int32 kWorkArea = 1;    // without the desktop's panels and docks
    // The monitor that holds the point; -1 where none does.
    virtual int32 findMonitor(Point where) = 0;
    // A monitor's area (mode kMonitorArea or kWorkArea); false for an unknown monitor.
    virtual bool getMonitorSize(Rect& size, int32 monitor, int32 mode) = 0;
    // How many device pixels a monitor shows per logical pixel; 1 for an unknown one.
    virtual float getMonitorScale(int32 monitor) = 0;

    // Runs the GUI's loop until exitLoop is called; answers the exit code given there. Not
    // nested: a second call while one runs answers -1 at once.
    virtual int32 runLoop() = 0;
    // Ends the running loop with the code once the event being handled is done. Outside a
    // running loop it does nothing.
    virtual void exitLoop(int32 code) = 0;
    // The quit-state query: true while the loop is being left (exitLoop was called and the loop
    // has not returned yet). flags: unused, 0.
    virtual bool isQuitting(int32 flags) = 0;

    // {B26D8E41-7C3A-4F95-A0E2-59D1C6B4F7A8}
    ZYK_DECLARE_IID(0xB26D8E41, 0x7C3A, 0x4F95, 0xA0, 0xE2, 0x59, 0xD1, 0xC6, 0xB4, 0xF7, 0xA8)
};

} // namespace Zyk
