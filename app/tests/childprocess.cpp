/*
 * Starts a program with an adjusted environment and collects what it prints through a pipe. The
 * constructor spawns the child, readFor gathers output in steps, and wait reaps the child and
 * hands back its status. The stored pid tells whether a child is still to be reaped, so the
 * destructor kills only one that is.
 */
#include "app/tests/childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace Zyk::Test
{

namespace
{

std::string nameOf(const std::string& variable)
{
    // Without '=', find gives npos and the whole string is the name.
    return variable.substr(0, variable.find('='));
}

// "NAME=value" sets a variable and a bare "NAME" removes it: HOME=/a and LANG=C with changes
// HOME=/b and LANG leave just HOME=/b.
std::vector<std::string> changedEnvironment(const std::vector<std::string>& changes)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry)
    {
        const std::string variable = *entry;
        const bool changed =
            std::any_of(changes.begin(), changes.end(),
                        [&](const std::string& change) { return nameOf(change) == nameOf(variable); });
        if (!changed)
            variables.push_back(variable);
    }
    for (const std::string& change : changes)
        if (change.find('=') != std::string::npos)
            variables.push_back(change);
    return variables;
}

} // namespace

ChildProcess::ChildProcess(const std::string& path, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& changes, bool withErrors)
{
    int pipeEnds[2];
    // Both ends close on exec; the dup2 copies do not inherit the flag, so they stay open in the
    // child.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    if (withErrors)
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    std::vector<std::string> variables = changedEnvironment(changes);
    std::vector<char*> environment;
    // The pointers refer into variables, which must not change before the spawn.
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environment.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // With the parent's write end closed, reading can reach end of file.
    output = pipeEnds[0];
}

ChildProcess::~ChildProcess()
{
    if (pid > 0)
        kill();
    if (output >= 0)
        ::close(output);
}

// False means end of output or a failed read; a timeout also gives true.
bool ChildProcess::readFor(int milliseconds)
{
    pollfd ready{output, POLLIN, 0};
    if (::poll(&ready, 1, milliseconds) <= 0)
        return true;
    char buffer[4096];
    const ssize_t count = ::read(output, buffer, sizeof(buffer));
    if (count <= 0)
        return false;
    text.append(buffer, size_t(count));
    return true;
}

int ChildProcess::wait()
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    // This is the raw waitpid status, to be decoded with WIFEXITED and its kin.
    return status;
}

void ChildProcess::sendSignal(int number)
{
    if (pid > 0)
        ::kill(pid, number);
}

void ChildProcess::kill()
{
    ::kill(pid, SIGKILL);
    // Reaping leaves no zombie and resets pid.
    wait();
}

} // namespace Zyk::Test
