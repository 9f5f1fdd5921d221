// A program run by a test as a process of its own, its standard output (and, when asked, its
// standard error) read through a pipe. Ends the process when it goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace Zyk::Test
{

class ChildProcess
{
public:
    // Runs path with the arguments after it, in this process's environment changed by changes:
    // "NAME=value" sets a variable (replacing one of that name), "NAME" takes it out.
    ChildProcess(const std::string& path, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& changes, bool withErrors);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid > 0 && output >= 0; }
    // Adds what arrives within the time to the output; false at its end (every process that
    // writes to the pipe ended).
    bool readFor(int milliseconds);
    // Everything read so far.
    const std::string& getOutput() const { return text; }
    // Waits for the end; the status as waitpid gives it.
    int wait();
    void kill();
    // Sends the signal to the process.
    void sendSignal(int number);

private:
    pid_t pid = -1;
    int output = -1;
    std::string text;
};

} // namespace Zyk::Test
