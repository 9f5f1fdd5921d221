// The system shell in its two forms, and the launcher both desktop services use. Internal;
// reached through GetSystemShell. Main thread.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/idesktopservices.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/scriptedservice.h"

#include <sys/types.h>

#include <vector>

namespace Zyk
{

// Starts the desktop's opener ("xdg-open", found on PATH) with one argument and reaps it once
// it ends, without blocking the caller: an opener may stay until the program it started
// closes. A finished opener is reaped at the next start and by a main-loop timer while any
// is left.
class DesktopOpener final : public Uncounted<ITimerTask>
{
public:
    static constexpr const char* kOpenerProgram = "xdg-open";
    static constexpr int32 kReapIntervalMilliseconds = 250;

    static DesktopOpener& instance();

    // True when the opener was started; a failure to start it (not installed) is written to
    // the debug output.
    bool open(const char* target);
    // Reaps every opener that has ended; the number still running.
    int32 reapFinished();

    // ITimerTask
    void onTimer() override { reapFinished(); }

private:
    std::vector<pid_t> running;
    bool timerAdded = false;
};

class DesktopSystemShell final : public Uncounted<ISystemShell>
{
public:
    static DesktopSystemShell& instance();
    bool openUrl(const char* url) override;
};

class HeadlessSystemShell final : public ScriptedService<Uncounted<ISystemShell, IScriptedService>, 1>
{
public:
    static HeadlessSystemShell& instance();
    bool openUrl(const char* url) override;
};

// Why a target may not be handed to an opener; null when it may.
const char* checkOpenTarget(const char* target);

} // namespace Zyk
