// Thread: a named thread that runs one operation of its subclass, for work that must not block
// the main thread (the browser's search). It is stopped cooperatively: stop raises the stop
// flag, which the work polls through isStopRequested, and joins with a time-out. A thread is
// never killed; a join that times out is logged, the flag stays raised and the thread is
// joined again later. The owner stops the thread before its subclass goes: the destructor
// waits for the work to end. start, stop and the destructor on the owner's thread; the flag
// may be read from any thread.
#pragma once

#include "platform/base/sharedptr.h"
#include "platform/base/types.h"
#include "platform/zyksystem/inativethread.h"

#include <atomic>

namespace Zyk
{

class Thread
{
public:
    // How long the destructor waits before it logs and waits on.
    static constexpr int32 kDestructorJoinMilliseconds = 1000;

    // name is not copied: a literal.
    explicit Thread(const char* name);
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    virtual ~Thread();

    // Clears the stop flag and starts run on a new thread. Does nothing, and answers false, while
    // the previous thread still runs; a finished one that was not stopped is joined first.
    bool start();
    // Raises the stop flag; the work ends when it next looks.
    void requestStop() { stopRequested.store(true, std::memory_order_release); }
    bool isStopRequested() const { return stopRequested.load(std::memory_order_acquire); }
    // A thread was started and has not been stopped yet.
    bool isActive() const { return bool(nativeThread); }
    // The work has not returned yet.
    bool isRunning() const { return running.load(std::memory_order_acquire); }
    // Raises the stop flag and waits up to timeoutMilliseconds for the work to end. True when it
    // ended (or nothing was started); false, with a warning and the flag left raised, when it did
    // not: the thread stays and a later stop joins it.
    bool stop(int32 timeoutMilliseconds);

    const char* getName() const { return name; }

protected:
    // The work, on the thread.
    virtual int32 run() = 0;

private:
    static int32 entry(void* argument);

    const char* name;
    SharedPtr<INativeThread> nativeThread;
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
};

} // namespace Zyk
