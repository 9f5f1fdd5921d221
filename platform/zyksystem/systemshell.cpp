/*
 * Opens URLs by starting an external program, or in the headless variant by passing the request to
 * a record that supplies the answer. DesktopOpener checks the target, spawns the program without
 * waiting for it and keeps the process id in running until reapFinished has collected the child. A
 * timer task is registered while children are outstanding. A true result from open means the
 * program was started, not that it succeeded.
 */
#include "platform/zyksystem/systemshell.h"

#include "platform/zyksystem/zyksystem.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

extern char** environ;

namespace Zyk
{

namespace
{

void reportOpenFailure(const char* target, const std::string& reason)
{
    std::string line =
        std::string("### Warning: cannot open ") + (target ? target : "") + ": " + reason + "\n";
    DebugPrintCString(line.c_str());
}

} // namespace

// Returns null for an acceptable target, otherwise the reason for refusing it. A leading "-" is
// refused because the opener program could read it as an option.
const char* checkOpenTarget(const char* target)
{
    if (!target || !*target)
        return "nothing to open";
    if (*target == '-')
        return "a target may not start with \"-\"";
    return nullptr;
}

DesktopOpener& DesktopOpener::instance()
{
    static DesktopOpener* opener = new DesktopOpener;
    return *opener;
}

bool DesktopOpener::open(const char* target)
{
    reapFinished();
    if (const char* refusal = checkOpenTarget(target))
    {
        reportOpenFailure(target, refusal);
        return false;
    }
    // The target travels as one argument of its own: no shell reads it.
    char* argv[] = {const_cast<char*>(kOpenerProgram), const_cast<char*>(target), nullptr};
    pid_t child = 0;
    // posix_spawnp returns the error number itself, so strerror gets that value and not errno.
    const int error = ::posix_spawnp(&child, kOpenerProgram, nullptr, nullptr, argv, environ);
    if (error != 0)
    {
        reportOpenFailure(target,
                          std::string(kOpenerProgram) + " could not be started: " + std::strerror(error));
        return false;
    }
    running.push_back(child);
    // The flag stays false if registration fails, so the next open tries again.
    if (!timerAdded)
        timerAdded = GetMainLoop().addTimerTask(this, kReapIntervalMilliseconds) == kResultOk;
    return true;
}

int32 DesktopOpener::reapFinished()
{
    for (auto it = running.begin(); it != running.end();)
    {
        int status = 0;
        const pid_t result = ::waitpid(*it, &status, WNOHANG);
        // Zero means the child is still running, and an interrupted call says nothing about it;
        // both keep the id for the next pass.
        if (result == 0 || (result < 0 && errno == EINTR))
        {
            ++it;
            continue;
        }
        if (result == *it && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            DebugPrintCString("### Warning: the desktop's opener reported a failure\n");
        // Reaped, or no longer ours to wait for (ECHILD).
        it = running.erase(it);
    }
    if (running.empty() && timerAdded)
    {
        GetMainLoop().removeTimerTask(this);
        timerAdded = false;
    }
    return int32(running.size());
}

DesktopSystemShell& DesktopSystemShell::instance()
{
    static DesktopSystemShell* shell = new DesktopSystemShell;
    return *shell;
}

bool DesktopSystemShell::openUrl(const char* url)
{
    return DesktopOpener::instance().open(url);
}

HeadlessSystemShell& HeadlessSystemShell::instance()
{
    static HeadlessSystemShell* shell = new HeadlessSystemShell;
    return *shell;
}

bool HeadlessSystemShell::openUrl(const char* url)
{
    // A non-null answer is a refusal, so a refused URL is not recorded.
    if (checkOpenTarget(url))
        return false;
    return record.recordAndAnswer(kOpenRequest, url) != 0;
}

} // namespace Zyk
