// The start-up and exit path of the program, each run a process of its own (the probe program):
// the order of a whole run, the relaunch with "/restart", and two instances that meet at the
// single-instance lock.
#include "app/tests/childprocess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

using Lines = std::vector<std::string>;

// A guard against a probe that never ends; the runs themselves take well under a second.
constexpr int kGiveUpMilliseconds = 60000;
constexpr const char* kRelaunched = "[relaunched] ";

// One run of the probe program with its standard output on a pipe.
class Probe
{
public:
    Probe(const std::string& mode, const std::string& runtimeFolder)
        : process(ZYK_STARTUP_PROBE_PATH, {},
                  {"ZYK_PROBE_MODE=" + mode,
                   // The resources the program carries: the framework's theme.
                   std::string("ZYK_RESOURCE_DIR=") + ZYK_FRAMEWORK_RESOURCES,
                   "XDG_RUNTIME_DIR=" + runtimeFolder},
                  false)
    {
    }

    bool started() const { return process.started(); }

    // Reads lines until one equals stop, or to the end of the output (every process that
    // writes to the pipe ended) when stop is empty.
    Lines read(const std::string& stop = std::string())
    {
        Lines lines;
        while (true)
        {
            size_t end;
            while ((end = process.getOutput().find('\n', consumed)) != std::string::npos)
            {
                lines.push_back(process.getOutput().substr(consumed, end - consumed));
                consumed = end + 1;
                if (!stop.empty() && lines.back() == stop)
                    return lines;
            }
            const size_t before = process.getOutput().size();
            if (!process.readFor(kGiveUpMilliseconds) || process.getOutput().size() == before)
                return lines;
        }
    }

    // The exit status, once the process ended.
    int wait() { return process.wait(); }
    void kill() { process.kill(); }
    void sendSignal(int number) { process.sendSignal(number); }

private:
    Zyk::Test::ChildProcess process;
    size_t consumed = 0;
};

class StartupTest : public ::testing::Test
{
protected:
    std::string runtimeFolder;

    void SetUp() override
    {
        std::string pattern = std::string(std::getenv("HOME")) + "/run-XXXXXX";
        fs::create_directories(std::getenv("HOME"));
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        runtimeFolder = pattern;
    }
    void TearDown() override { fs::remove_all(runtimeFolder); }

    static Lines withPrefix(const Lines& lines, bool relaunched)
    {
        Lines result;
        for (const std::string& line : lines)
        {
            const bool marked = line.rfind(kRelaunched, 0) == 0;
            if (marked == relaunched)
                result.push_back(relaunched ? line.substr(std::strlen(kRelaunched)) : line);
        }
        return result;
    }
};

const Lines kWholeRun = {
    "constructed under root published",
    "initialize",
    "lock acquired",
    "kernel started",
    "startup",
    "theme zyk",
    "notify icon Probe shown",
    "log Welcome to Probe!",
    "start first child",
    "start second child",
    "open main window",
    "quit",
    "kernel stopping",
    "stop second child",
    "stop first child",
    "shutdown, notify icons 0",
    "destroyed",
    "kernel stopped",
};

} // namespace

TEST_F(StartupTest, AWholeRunGoesInOrderAndARequestQuitMessageEndsTheRunLoop)
{
    Probe probe("quit", runtimeFolder);
    ASSERT_TRUE(probe.started());
    Lines expected = kWholeRun;
    expected.push_back("exit 0");
    EXPECT_EQ(probe.read(), expected);
    const int status = probe.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(StartupTest, ARestartRequestRelaunchesTheProgramWithTheSingleArgumentRestart)
{
    Probe probe("restart", runtimeFolder);
    ASSERT_TRUE(probe.started());
    const Lines lines = probe.read(); // to the end of both processes' output
    Lines expected = kWholeRun;
    expected.push_back("relaunch");
    expected.push_back("exit 0");
    EXPECT_EQ(withPrefix(lines, false), expected);
    // The new process got exactly "/restart", found the lock free and ran a whole run.
    Lines again = {"relaunched with /restart"};
    again.insert(again.end(), kWholeRun.begin(), kWholeRun.end());
    again.push_back("exit 0");
    EXPECT_EQ(withPrefix(lines, true), again);
    EXPECT_EQ(probe.wait(), 0);
}

TEST_F(StartupTest, ASecondInstanceReportsTheFirstAndEndsAndAKilledFirstBlocksNothing)
{
    Probe first("hold", runtimeFolder);
    ASSERT_TRUE(first.started());
    const Lines firstLines = first.read("running");
    ASSERT_FALSE(firstLines.empty());
    ASSERT_EQ(firstLines.back(), "running");

    {
        Probe second("hold", runtimeFolder);
        ASSERT_TRUE(second.started());
        const Lines lines = second.read();
        EXPECT_EQ(lines, (Lines{"constructed under root published", "initialize", "lock held elsewhere",
                                "destroyed", "alert 1 An instance of Probe is already running!", "exit 0"}));
        const int status = second.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    struct stat info = {};
    ASSERT_EQ(::stat((runtimeFolder + "/zyk.startupprobe.lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    first.kill();
    Probe third("hold", runtimeFolder);
    ASSERT_TRUE(third.started());
    const Lines lines = third.read("running");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "lock acquired"), lines.end());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "running");
}

// SIGTERM quits a run as a quit request does; a run that cannot end is ended with status 1 and
// its settings written at a second signal, or when it has not ended within 5 s.
TEST_F(StartupTest, ASignalQuitsTheRunAndARunThatCannotEndIsEndedWithItsSettingsWritten)
{
    {
        Probe probe("hold", runtimeFolder);
        ASSERT_TRUE(probe.started());
        ASSERT_EQ(probe.read("running").back(), "running");
        probe.sendSignal(SIGTERM);
        Lines expected(std::find(kWholeRun.begin(), kWholeRun.end(), "quit"), kWholeRun.end());
        expected.insert(expected.begin(), "log Quitting on signal SIGTERM");
        expected.push_back("exit 0");
        EXPECT_EQ(probe.read(), expected);
        const int status = probe.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    struct Case
    {
        int second; // 0: none, the grace time ends the run
        const char* why;
    };
    for (const Case& row :
         {Case{SIGINT, "a second signal arrived"}, Case{0, "the program did not end within 5 s"}})
    {
        SCOPED_TRACE(row.why);
        Probe probe("stubborn", runtimeFolder);
        ASSERT_TRUE(probe.started());
        ASSERT_EQ(probe.read("running").back(), "running");
        probe.sendSignal(SIGHUP);
        ASSERT_EQ(probe.read("log Quitting on signal SIGHUP").back(), "log Quitting on signal SIGHUP");
        if (row.second)
            probe.sendSignal(row.second);
        EXPECT_EQ(probe.read(),
                  Lines{std::string("log Ending at once: ") + row.why + "; the settings are written"});
        const int status = probe.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    }
}
