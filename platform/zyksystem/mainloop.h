// The system library's IMainLoop. Internal; reached through GetMainLoop. The signal handler
// keeps the message queues; the loop owns the clock, the main thread, the wake-up descriptor
// and the timer tasks, and drives the handler's delivery.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/processsignals.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace Zyk
{

class MainLoop final : public Uncounted<IMainLoop>
{
public:
    MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    // Never destroyed: modules may still queue and forget while the process ends.
    static MainLoop& instance();

    void setMainThread() override;
    bool isMainThread() const override;
    int32 pump(int32 waitMilliseconds) override;
    void setTickSource(ITickSource* source) override;
    uint64 getTicks() override;
    int32 getWakeUpHandle() const override { return wakeUpHandle; }
    int32 getTimeUntilDue() override;
    tresult addTimerTask(ITimerTask* task, int32 intervalMilliseconds) override;
    tresult removeTimerTask(ITimerTask* task) override;

    // True when the caller is the main thread, which the first caller becomes.
    bool claimMainThread();
    // Any thread: tells the driver that work was queued. Cheap while a wake-up is pending, and
    // nothing on the main thread, which looks for due work before it waits.
    void wakeUp();
    // Writes the wake-up descriptor whoever calls, a signal handler included.
    void writeWakeUp();
    // See processsignals.h.
    void setProcessSignalListener(IProcessSignalListener* listener);

private:
    struct Timer
    {
        ITimerTask* task;
        int32 interval;
        uint64 due;
    };

    std::atomic<std::thread::id> mainThread{};
    std::mutex clockLock;
    SharedPtr<ITickSource> tickSource;
    int32 wakeUpHandle = -1;
    std::atomic<bool> wakeUpPending{false};
    std::mutex timerLock;
    std::vector<Timer> timers;
    IProcessSignalListener* signalListener = nullptr; // main thread

    int32 runDue();
    int32 deliverProcessSignals();
    int32 runTimers(uint64 now);
    bool isTimerRegistered(ITimerTask* task);
    // The earliest due time of a timer; false when there is none.
    bool getNextTimerDue(uint64& due);
    void clearWakeUp();
    void waitForWakeUp(int32 timeoutMilliseconds);
};

} // namespace Zyk
