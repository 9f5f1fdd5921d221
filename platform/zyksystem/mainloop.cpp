#include "platform/zyksystem/mainloop.h"

#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/signalhandler.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <iterator>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Zyk
{

namespace
{

// Without an event descriptor a waiting pump looks for work this often.
constexpr int32 kFallbackPollMilliseconds = 10;

constexpr int kCaughtSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr size_t kCaughtSignalCount = std::size(kCaughtSignals);

// What the signal handler may touch: lock-free counters and the loop it wakes.
std::atomic<int32> caughtCounts[kCaughtSignalCount];
std::atomic<MainLoop*> signalLoop{nullptr};
struct sigaction previousActions[kCaughtSignalCount];
static_assert(std::atomic<int32>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<MainLoop*>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

// Counts the signal and wakes the loop (an atomic exchange and a write to the event descriptor,
// both safe in a handler); everything else happens on the main thread.
void onCaughtSignal(int number)
{
    const int savedErrno = errno;
    for (size_t i = 0; i < kCaughtSignalCount; ++i)
        if (kCaughtSignals[i] == number)
            caughtCounts[i].fetch_add(1);
    if (MainLoop* loop = signalLoop.load())
        loop->writeWakeUp();
    errno = savedErrno;
}

SignalHandler& handler()
{
    return static_cast<SignalHandler&>(GetSignalHandler());
}

} // namespace

MainLoop::MainLoop()
{
    wakeUpHandle = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

MainLoop& MainLoop::instance()
{
    static MainLoop* loop = new MainLoop;
    return *loop;
}

IMainLoop& GetMainLoop()
{
    return MainLoop::instance();
}

void SetProcessSignalListener(IProcessSignalListener* listener)
{
    MainLoop::instance().setProcessSignalListener(listener);
}

void MainLoop::setMainThread()
{
    mainThread.store(std::this_thread::get_id());
}

bool MainLoop::isMainThread() const
{
    return mainThread.load() == std::this_thread::get_id();
}

bool MainLoop::claimMainThread()
{
    std::thread::id none;
    std::thread::id self = std::this_thread::get_id();
    return mainThread.compare_exchange_strong(none, self) || none == self;
}

void MainLoop::wakeUp()
{
    // The main thread is not waiting, and both drivers of the loop (GLib's source and pump)
    // read the next due time on it before they wait: only other threads need the descriptor.
    // A GUI tick that changes parameters would otherwise wake its own loop again at once.
    if (isMainThread())
        return;
    writeWakeUp();
}

void MainLoop::writeWakeUp()
{
    if (wakeUpPending.exchange(true))
        return;
    if (wakeUpHandle >= 0)
    {
        uint64 one = 1;
        [[maybe_unused]] ssize_t written = ::write(wakeUpHandle, &one, sizeof(one));
    }
}

void MainLoop::clearWakeUp()
{
    if (!wakeUpPending.exchange(false) || wakeUpHandle < 0)
        return;
    uint64 count = 0;
    // A writer marks the wake-up pending before it writes: found with nothing to read yet, its
    // write is still on the way, and stays marked for the next clear to read.
    if (::read(wakeUpHandle, &count, sizeof(count)) < 0 && errno == EAGAIN)
        wakeUpPending.store(true);
}

void MainLoop::waitForWakeUp(int32 timeoutMilliseconds)
{
    if (wakeUpHandle < 0)
    {
        int32 step = timeoutMilliseconds < 0 ? kFallbackPollMilliseconds
                                             : std::min(timeoutMilliseconds, kFallbackPollMilliseconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(step));
        return;
    }
    pollfd watch{wakeUpHandle, POLLIN, 0};
    ::poll(&watch, 1, timeoutMilliseconds);
}

int32 MainLoop::pump(int32 waitMilliseconds)
{
    if (!claimMainThread())
        return 0;
    clearWakeUp();
    int32 delivered = runDue();
    if (delivered > 0 || waitMilliseconds == 0)
        return delivered;
    int32 timeout = getTimeUntilDue();
    if (waitMilliseconds > 0 && (timeout < 0 || timeout > waitMilliseconds))
        timeout = waitMilliseconds;
    if (timeout != 0)
        waitForWakeUp(timeout);
    clearWakeUp();
    return runDue();
}

int32 MainLoop::runDue()
{
    int32 delivered = deliverProcessSignals();
    uint64 now = getTicks();
    delivered += handler().dispatchPending(now);
    const int32 ran = runTimers(now);
    if (ran == 0)
        return delivered;
    // What the timers posted for now goes out in this pass, as the loop would do at once
    // anyway: under GLib another pass costs a poll, and the GUI tick posts on most ticks.
    return delivered + ran + handler().dispatchPending(now);
}

void MainLoop::setProcessSignalListener(IProcessSignalListener* listener)
{
    const bool wasCatching = signalListener != nullptr;
    signalListener = listener;
    if (listener && !wasCatching)
    {
        signalLoop.store(this);
        struct sigaction action = {};
        action.sa_handler = onCaughtSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (size_t i = 0; i < kCaughtSignalCount; ++i)
        {
            caughtCounts[i].store(0);
            ::sigaction(kCaughtSignals[i], &action, &previousActions[i]);
        }
    }
    else if (!listener && wasCatching)
        for (size_t i = 0; i < kCaughtSignalCount; ++i)
            ::sigaction(kCaughtSignals[i], &previousActions[i], nullptr);
}

int32 MainLoop::deliverProcessSignals()
{
    int32 delivered = 0;
    for (size_t i = 0; i < kCaughtSignalCount; ++i)
        for (int32 count = caughtCounts[i].exchange(0); count > 0 && signalListener; --count, ++delivered)
            signalListener->onProcessSignal(kCaughtSignals[i]);
    return delivered;
}

void MainLoop::setTickSource(ITickSource* source)
{
    std::lock_guard<std::mutex> guard(clockLock);
    tickSource = SharedPtr<ITickSource>(source);
}

uint64 MainLoop::getTicks()
{
    SharedPtr<ITickSource> source;
    {
        std::lock_guard<std::mutex> guard(clockLock);
        source = tickSource;
    }
    return source ? source->getTicks() : GetSystemTicks();
}

int32 MainLoop::getTimeUntilDue()
{
    uint64 due = 0;
    bool any = handler().getNextDue(due);
    uint64 timerDue = 0;
    if (getNextTimerDue(timerDue) && (!any || timerDue < due))
    {
        due = timerDue;
        any = true;
    }
    if (!any)
        return -1;
    uint64 now = getTicks();
    if (due <= now)
        return 0;
    return int32(std::min<uint64>(due - now, INT_MAX));
}

tresult MainLoop::addTimerTask(ITimerTask* task, int32 intervalMilliseconds)
{
    if (!task)
        return kResultFailed;
    int32 interval = std::max(intervalMilliseconds, 1);
    uint64 due = getTicks() + uint64(interval);
    {
        std::lock_guard<std::mutex> guard(timerLock);
        auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.task == task; });
        if (it != timers.end())
            *it = {task, interval, due};
        else
            timers.push_back({task, interval, due});
    }
    // A GUI loop sleeping on a longer time-out must learn of the new due time.
    wakeUp();
    return kResultOk;
}

tresult MainLoop::removeTimerTask(ITimerTask* task)
{
    std::lock_guard<std::mutex> guard(timerLock);
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.task == task; });
    if (it == timers.end())
        return kResultFalse;
    timers.erase(it);
    return kResultOk;
}

bool MainLoop::isTimerRegistered(ITimerTask* task)
{
    std::lock_guard<std::mutex> guard(timerLock);
    return std::any_of(timers.begin(), timers.end(), [&](const Timer& t) { return t.task == task; });
}

bool MainLoop::getNextTimerDue(uint64& due)
{
    std::lock_guard<std::mutex> guard(timerLock);
    if (timers.empty())
        return false;
    due = std::min_element(timers.begin(), timers.end(),
                           [](const Timer& a, const Timer& b) { return a.due < b.due; })
              ->due;
    return true;
}

int32 MainLoop::runTimers(uint64 now)
{
    std::vector<ITimerTask*> due;
    {
        std::lock_guard<std::mutex> guard(timerLock);
        for (Timer& timer : timers)
            if (timer.due <= now)
            {
                // Late timers run once and then keep their interval from now: no bursts.
                timer.due = now + uint64(timer.interval);
                due.push_back(timer.task);
            }
    }
    int32 called = 0;
    for (ITimerTask* task : due)
        if (isTimerRegistered(task))
        {
            task->onTimer();
            ++called;
        }
    return called;
}

} // namespace Zyk
