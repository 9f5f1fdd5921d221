// A JACK server of a test's own: `jackd -n <name> -d dummy`, started as a child process so that
// the test can kill it by its process id while a client streams, and start another under the
// same name. The shared server that scripts/test.sh runs is never touched.
#pragma once

#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Zyk::Asio::JackTest
{

class PrivateJackServer
{
public:
    // A name no other process of the machine uses: the test's and this process's.
    explicit PrivateJackServer(const std::string& test)
        : name("zyk-" + test + "-" + std::to_string(::getpid()))
    {
    }
    ~PrivateJackServer() { kill(); }

    const std::string& getName() const { return name; }

    // Starts the server and waits until it answers (jack_wait's own bounded wait); false when
    // jackd is missing or did not answer.
    bool start()
    {
        kill();
        const std::string quietLog = "/dev/null";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, quietLog.c_str(), O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, quietLog.c_str(), O_WRONLY, 0);
        const char* arguments[] = {"jackd", "-n",    name.c_str(), "-r",  "-d",   "dummy",
                                   "-r",    "48000", "-p",         "256", nullptr};
        const int spawned =
            posix_spawnp(&pid, "jackd", &actions, nullptr, const_cast<char**>(arguments), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
        {
            pid = -1;
            return false;
        }
        const std::string wait = "jack_wait -s '" + name + "' -w -t 10 >/dev/null 2>&1";
        return std::system(wait.c_str()) == 0;
    }

    // Kills the server at once (SIGKILL: no goodbye to its clients) and reaps it.
    void kill()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }

private:
    std::string name;
    pid_t pid = -1;
};

} // namespace Zyk::Asio::JackTest
