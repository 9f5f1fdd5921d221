/*
 * Keeps a run's state in two flags and a code; enter resets all three, so one run's exit code
 * never reaches the next.
 */
#include "platform/zykgui/windows/desktoploop.h"

namespace Zyk
{

bool DesktopLoopState::enter()
{
    if (running)
        return false;
    running = true;
    quitting = false;
    exitCode = 0;
    return true;
}

int32 DesktopLoopState::leave()
{
    running = false;
    quitting = false;
    return exitCode;
}

bool DesktopLoopState::requestExit(int32 code)
{
    if (!running || quitting)
        return false;
    quitting = true;
    exitCode = code;
    return true;
}

} // namespace Zyk
