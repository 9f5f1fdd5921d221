// A JACK server of a test's own: `jackd -n <name> -d dummy`, started as a child process so that
// the test can kill it by its process id while a client streams, and start another under the
// same name. The shared server that scripts/test.sh runs is never touched. What the server prints
// goes to /tmp/jackd-<name>.log, removed with the object, as are the semaphores of its clients.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    ~PrivateJackServer()
    {
        kill();
        std::remove(logPath().c_str());
        removeLeftovers();
    }

    const std::string& getName() const { return name; }

    // Starts the server and waits until it answers (jack_wait's own bounded wait); false when
    // jackd is missing or did not answer.
    bool start()
    {
        kill();
        // A server started again under this name starts as a fresh one would.
        removeLeftovers();
        const std::string log = logPath();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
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

    // Kills the server by its process id and reaps it. SIGTERM, as a user's kill or a shut-down
    // sends it: the server drops its clients without a cycle more and frees its shared memory;
    // SIGKILL would leave that memory and the server's entry in libjack's registry behind
    // (which holds a few servers only).
    void kill()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }

    // What the server printed (its reasons when it did not start).
    std::string readLog() const
    {
        std::ifstream file(logPath());
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    std::string logPath() const { return "/tmp/jackd-" + name + ".log"; }

    // A client that outlived its server leaves its semaphore behind ("jack_sem.<user>_<server>_
    // <client>"); the name is this server's alone.
    void removeLeftovers() const
    {
        std::error_code error;
        for (const auto& file : std::filesystem::directory_iterator("/dev/shm", error))
        {
            const std::string entry = file.path().filename().string();
            if (entry.rfind("jack_sem.", 0) == 0 && entry.find("_" + name + "_") != std::string::npos)
                std::filesystem::remove(file.path(), error);
        }
    }

    std::string name;
    pid_t pid = -1;
};

} // namespace Zyk::Asio::JackTest
