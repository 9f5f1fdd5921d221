// The process's main loop: it delivers the signal handler's queued signals and posted messages
// and calls the timer tasks, always on the main thread. Two kinds of driver run it: the headless
// pump (tests, programs without a window) and a GUI toolkit's own loop, which watches the
// wake-up handle and asks how long it may sleep.
//
// The main thread is the one that first pumps (or dispatches) the loop, unless a thread claims
// it with setMainThread. Anything may be posted from any thread; only the main thread delivers.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

// The loop's notion of time, in milliseconds. Tests install a fake one to check delays without
// sleeping.
struct ITickSource : IUnknown
{
    virtual uint64 getTicks() = 0;

    // {5B0E61D4-2A7C-4F1E-9C3B-8E4D27A1F6C0}
    ZYK_DECLARE_IID(0x5B0E61D4, 0x2A7C, 0x4F1E, 0x9C, 0x3B, 0x8E, 0x4D, 0x27, 0xA1, 0xF6, 0xC0)
};

// A task called repeatedly on the main thread (the GUI's idle clients).
struct ITimerTask : IUnknown
{
    virtual void onTimer() = 0;

    // {0E9A4C7B-63D1-4B52-A8F0-3C1D5E7B9A24}
    ZYK_DECLARE_IID(0x0E9A4C7B, 0x63D1, 0x4B52, 0xA8, 0xF0, 0x3C, 0x1D, 0x5E, 0x7B, 0x9A, 0x24)
};

struct IMainLoop : IUnknown
{
    // Makes the calling thread the main thread.
    virtual void setMainThread() = 0;
    virtual bool isMainThread() const = 0;

    // Delivers what is due. When nothing was due and waitMilliseconds is not 0, waits once until
    // work arrives, the next timed item falls due or waitMilliseconds pass (negative: no limit),
    // and then delivers what is due. Returns the number of messages and timer calls delivered;
    // on any thread but the main thread it does nothing and returns 0.
    virtual int32 pump(int32 waitMilliseconds) = 0;

    // The loop's clock. Null restores the system ticks. The loop holds a reference. Timed items
    // already queued keep the due times of the clock they were queued with.
    virtual void setTickSource(ITickSource* source) = 0;
    virtual uint64 getTicks() = 0;

    // For a GUI loop: a file descriptor that becomes readable when work is queued; pump clears
    // it. -1 when the system gave none (then the GUI must poll).
    virtual int32 getWakeUpHandle() const = 0;
    // Milliseconds until the next queued item or timer falls due: 0 when something is due now,
    // -1 when nothing is queued.
    virtual int32 getTimeUntilDue() = 0;

    // Calls the task every intervalMilliseconds (at least 1) on the main thread, first after one
    // interval. Adding a registered task again changes its interval. No reference is held: the
    // owner removes the task before it goes away. A removed task is not called again, even
    // from the pump that is running.
    virtual tresult addTimerTask(ITimerTask* task, int32 intervalMilliseconds) = 0;
    virtual tresult removeTimerTask(ITimerTask* task) = 0;

    // {7C2F3E18-9B4A-4D6E-A1C5-F08B36D2E947}
    ZYK_DECLARE_IID(0x7C2F3E18, 0x9B4A, 0x4D6E, 0xA1, 0xC5, 0xF0, 0x8B, 0x36, 0xD2, 0xE9, 0x47)
};

} // namespace Zyk
