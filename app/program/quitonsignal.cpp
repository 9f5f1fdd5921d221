/*
 * Turns the first process signal into an ordinary quit watched by a timer, and a second signal or
 * the timer's expiry into an immediate exit. The constructor registers the object as the signal
 * listener, and both impatient paths end in forceExit, which does not return.
 */
#include "app/program/quitonsignal.h"

#include "framework/components/application/application.h"
#include "framework/core/settings/logevent.h"
#include "framework/core/settings/settings.h"
#include "platform/zykgui/windows/idesktop.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/zyksystem.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Zyk
{

QuitOnSignal::QuitOnSignal()
{
    SetProcessSignalListener(this);
}

QuitOnSignal::~QuitOnSignal()
{
    // Listener and timer were both given this object's address, so they are withdrawn before it
    // goes.
    SetProcessSignalListener(nullptr);
    GetMainLoop().removeTimerTask(this);
}

void QuitOnSignal::onProcessSignal(int32 signalNumber)
{
    if (quitting)
        forceExit("a second signal arrived");
    quitting = true;
    const std::string line = std::string("Quitting on signal SIG") + sigabbrev_np(signalNumber);
    LogEvent(String::fromUTF8(line.c_str()), 0).log();
    GetMainLoop().addTimerTask(this, kGraceMs);
    if (Application* application = Application::getApplication())
        application->requestQuit();
    else
        GetDesktop().exitLoop(0);
}

void QuitOnSignal::onTimer()
{
    forceExit("the program did not end within 5 s");
}

void QuitOnSignal::forceExit(const char* why)
{
    const bool saved = XmlSettings::getUserSettings().flush();
    const std::string line = std::string("Ending at once: ") + why +
                             (saved ? "; the settings are written" : "; the settings could not be written");
    LogEvent(String::fromUTF8(line.c_str()), 1).log();
    std::fflush(stdout);
    // _Exit runs no destructors or atexit handlers, so the settings and stdout are flushed before
    // it.
    std::_Exit(kForcedExitCode);
}

} // namespace Zyk
