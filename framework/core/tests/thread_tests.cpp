// The named thread wrapper: cooperative stop through the stop flag, and a work that ignores the
// flag: its stop times out with a warning, the flag stays raised and the thread runs on until a
// later stop joins it; nothing is killed.
#include "framework/core/objects/thread.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

using namespace Zyk;

namespace
{

// Runs until it is told to end, or, when it heeds the flag, until the flag is raised; the test
// wakes it after raising the flag.
class GateThread final : public Thread
{
public:
    explicit GateThread(bool heedsStopFlag) : Thread("Gate"), heedsStopFlag(heedsStopFlag) {}
    ~GateThread() override { stop(-1); }

    void waitStarted()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return started; });
    }
    void wake(bool end)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ended = ended || end;
        changed.notify_all();
    }

protected:
    int32 run() override
    {
        std::unique_lock<std::mutex> lock(mutex);
        started = true;
        changed.notify_all();
        changed.wait(lock, [&] { return ended || (heedsStopFlag && isStopRequested()); });
        return 0;
    }

private:
    const bool heedsStopFlag;
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool ended = false;
};

std::string lastWarning()
{
    char buffer[512];
    return DebugGetWarning(0, buffer, sizeof(buffer), nullptr) == kResultOk ? buffer : "<none>";
}

} // namespace

TEST(Thread, AWorkThatHeedsTheFlagStopsAndTheThreadStartsAgain)
{
    GateThread thread(true);
    EXPECT_TRUE(thread.stop(0)); // nothing started
    ASSERT_TRUE(thread.start());
    thread.waitStarted();
    EXPECT_TRUE(thread.isActive());
    EXPECT_FALSE(thread.start()); // one at a time
    thread.requestStop();
    thread.wake(false);
    EXPECT_TRUE(thread.stop(Thread::kDestructorJoinMilliseconds * 60));
    EXPECT_FALSE(thread.isActive());
    EXPECT_FALSE(thread.isRunning());
    ASSERT_TRUE(thread.start()); // a new start clears the flag
    EXPECT_FALSE(thread.isStopRequested());
    thread.wake(true);
    EXPECT_TRUE(thread.stop(-1));
}

TEST(Thread, AStopThatTimesOutWarnsLeavesTheFlagRaisedAndKillsNothing)
{
    DebugClearWarnings();
    GateThread thread(false);
    ASSERT_TRUE(thread.start());
    thread.waitStarted();
    EXPECT_FALSE(thread.stop(0));
    EXPECT_EQ(lastWarning(), "Thread \"Gate\" did not stop within 0 ms; it is left to finish");
    EXPECT_TRUE(thread.isStopRequested());
    EXPECT_TRUE(thread.isRunning());
    EXPECT_TRUE(thread.isActive());
    thread.wake(true);
    EXPECT_TRUE(thread.stop(-1));
    EXPECT_FALSE(thread.isRunning());
}
