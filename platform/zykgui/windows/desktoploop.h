// What every desktop's run loop keeps (idesktop.h): whether it runs, whether it is being left
// and with which code. The headless desktop pumps the main loop between enter and leave; a
// desktop back end runs its toolkit's loop there and stops it when requestExit says so.
// Main thread only.
#pragma once

#include "platform/base/export.h"
#include "platform/base/types.h"

namespace Zyk
{

class ZYKGUI_API DesktopLoopState
{
public:
    // Starts a run; false while one runs already (loops do not nest).
    bool enter();
    // Ends the run: answers the code requestExit was given (0 without one).
    int32 leave();
    // Asks the running loop to end with the code; true when the toolkit's loop must be told
    // now, false outside a run or when it is being left already (the first code stays).
    bool requestExit(int32 code);
    // True while the loop is being left: requestExit came and leave did not yet.
    bool isQuitting() const { return running && quitting; }

private:
    bool running = false;
    bool quitting = false;
    int32 exitCode = 0;
};

} // namespace Zyk
