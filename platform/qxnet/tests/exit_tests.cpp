// Programs that end while the I/O thread is busy, with and without stopping the network
// manager first: each run must exit with status 0 and without a word from the sanitizers.
#include "platform/qxnet/tests/testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace QxTest;

namespace
{

constexpr int kRunsPerMode = 50;
// ThreadSanitizer waits a second at exit for late races, so a dozen runs go at a time; each
// slot has a discovery port of its own (the other tests of this program have stopped with
// theirs), ports 4 to 15 of this process.
constexpr int kParallelRuns = 12;
constexpr int kFirstPortIndex = 4;

struct ExitRun
{
    int status = -1;
    std::string errors; // what the program wrote to standard error
};

ExitRun runExitProgram(const char* mode, uint16 port)
{
    ExitRun run;
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    std::string portText = std::to_string(port);
    char* argv[] = {const_cast<char*>(QXNET_EXIT_PATH), const_cast<char*>(mode), portText.data(), nullptr};
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, QXNET_EXIT_PATH, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(errors[1]);
    if (spawned == 0)
    {
        char buffer[4096];
        for (;;)
        {
            ssize_t got = read(errors[0], buffer, sizeof(buffer));
            if (got > 0)
                run.errors.append(buffer, std::size_t(got));
            else if (got == 0 || errno != EINTR)
                break;
        }
        while (waitpid(pid, &run.status, 0) < 0 && errno == EINTR)
        {
        }
    }
    close(errors[0]);
    return run;
}

} // namespace

TEST(ProgramExit, EndsCleanlyWhileTheIOThreadIsBusyWithAndWithoutStop)
{
    for (const char* mode : {"stop", "forget"})
    {
        std::vector<std::vector<ExitRun>> results(kParallelRuns);
        std::vector<std::thread> runners;
        for (int slot = 0; slot < kParallelRuns; slot++)
            runners.emplace_back(
                [&results, mode, slot]
                {
                    for (int run = slot; run < kRunsPerMode; run += kParallelRuns)
                        results[slot].push_back(runExitProgram(mode, testPort(kFirstPortIndex + slot)));
                });
        for (std::thread& runner : runners)
            runner.join();
        int runs = 0;
        for (const auto& slot : results)
        {
            for (const ExitRun& result : slot)
            {
                ++runs;
                bool clean =
                    WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0 && result.errors.empty();
                ASSERT_TRUE(clean) << mode << ": status " << result.status << "\n" << result.errors;
            }
        }
        EXPECT_EQ(runs, kRunsPerMode) << mode;
    }
}
