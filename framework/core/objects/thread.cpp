/*
 * Keeps a native thread handle and two atomic flags in step. start stores the handle only once the
 * thread has really started, and stop drops it only after a successful join, so a non-null handle
 * means a thread still to be joined. entry runs on the new thread and clears the running flag when
 * run returns.
 */
#include "framework/core/objects/thread.h"

#include "framework/core/objects/debug.h"

namespace Zyk
{

Thread::Thread(const char* name) : name(name ? name : "") {}

Thread::~Thread()
{
    if (!nativeThread)
        return;
    if (!stop(kDestructorJoinMilliseconds))
    {
        // The work still uses this object: it is waited for, never killed.
        nativeThread->join(-1);
        nativeThread = nullptr;
    }
}

int32 Thread::entry(void* argument)
{
    auto* self = static_cast<Thread*>(argument);
    const int32 result = self->run();
    self->running.store(false, std::memory_order_release);
    return result;
}

bool Thread::start()
{
    if (nativeThread)
    {
        if (nativeThread->isRunning())
            return false;
        nativeThread->join(-1);
        nativeThread = nullptr;
    }
    stopRequested.store(false, std::memory_order_release);
    auto created = SharedPtr<INativeThread>::adopt(CreateNativeThread(&Thread::entry, name, this));
    if (!created)
        return false;
    // Set before the thread starts: short work may end before start returns, and a later store
    // would overwrite the false written by entry.
    running.store(true, std::memory_order_release);
    if (created->start() != kResultOk)
    {
        running.store(false, std::memory_order_release);
        return false;
    }
    nativeThread = created;
    return true;
}

bool Thread::stop(int32 timeoutMilliseconds)
{
    if (!nativeThread)
        return true;
    requestStop();
    if (!nativeThread->join(timeoutMilliseconds))
    {
        debugWarning("Thread \"%s\" did not stop within %d ms; it is left to finish\n", name,
                     timeoutMilliseconds);
        return false;
    }
    nativeThread = nullptr;
    running.store(false, std::memory_order_release);
    return true;
}

} // namespace Zyk
