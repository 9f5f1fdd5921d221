// The desktop as the application sees it: the windows and menus that may take a command
// before the application does, the check whether the program may close now, and the GUI's run
// loop (entered by the program's start-up code, left by a quit). The headless form (the
// library's own until a back end installs another) takes no command, answers the close check
// from its script (IScriptedService) and runs the run loop on the system library's main loop.
// Main thread.
#pragma once

#include "platform/base/unknown.h"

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
