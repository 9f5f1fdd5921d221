// The progress object of the headless back end: what file tasks and transfers report to, and
// what a window would show, kept as plain state. The GUI library offers it through the plug-in
// manager under kProgressNotifyClassID (iprogressnotify.h), registered when the library loads;
// every test runs with it. Main thread only.
#pragma once

#include "platform/base/export.h"
#include "platform/zyksystem/iprogressnotify.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

// What the headless progress objects of the process have done, for tests and diagnostics.
struct HeadlessProgressLog
{
    int32 created = 0;      // top-level progress objects made
    int32 windowsShown = 0; // top-level progress begun while its window was to show
    // Of the last top-level object: its title, the level count it was given (0 when never
    // set) and whether its window was to show.
    String lastTitle;
    int32 lastLevelCount = 0;
    bool lastShowWindow = true;
};

ZYKGUI_API const HeadlessProgressLog& GetHeadlessProgressLog();

} // namespace Zyk
