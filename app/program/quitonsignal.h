// QuitOnSignal: what SIGTERM, SIGINT and SIGHUP do from the program's start-up to the end of
// its run loop. The first asks the application to quit as the File menu's Quit does, so the
// program ends the normal way (panels closed, settings written, status 0). When the loop has
// not ended kGraceMs later, or a second signal arrives, the settings file is written and the
// process ends with kForcedExitCode at once. The main loop catches the signals and hands them
// over on the main thread. Lives on the stack around the start-up and the run loop; main thread.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/processsignals.h"

namespace Zyk
{

class QuitOnSignal final : public Uncounted<ITimerTask>, public IProcessSignalListener
{
public:
    static constexpr int32 kGraceMs = 5000;
    static constexpr int32 kForcedExitCode = 1;

    QuitOnSignal();
    ~QuitOnSignal();
    QuitOnSignal(const QuitOnSignal&) = delete;
    QuitOnSignal& operator=(const QuitOnSignal&) = delete;

    void onProcessSignal(int32 signalNumber) override;
    // The grace time passed.
    void onTimer() override;

private:
    bool quitting = false;

    [[noreturn]] void forceExit(const char* why);
};

} // namespace Zyk
