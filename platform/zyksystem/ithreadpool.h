// Thread pools of the system library: a fixed number of named threads that run scheduled tasks
// in the order they were scheduled. A module keeps its own pool for work that must not hold up
// the main thread (preset lists) and ends it before its code goes, since the pool's threads
// run that code.
#pragma once

#include "platform/base/export.h"
#include "platform/base/unknown.h"

#include <cstdint>

namespace Zyk
{

// One piece of work for a pool. Tasks that share an id (their requester) are canceled together.
struct IThreadPoolTask : IUnknown
{
    virtual std::uintptr_t getId() = 0;
    // Called by the pool, from the thread that cancels, while the task waits or runs; a running
    // task decides itself what it still does.
    virtual void cancel() = 0;
    // The work, on a pool thread.
    virtual void run() = 0;

    // {3B288BE8-0A4D-4AE3-9E7B-D624A364CB04}
    ZYK_DECLARE_IID(0x3B288BE8, 0x0A4D, 0x4AE3, 0x9E, 0x7B, 0xD6, 0x24, 0xA3, 0x64, 0xCB, 0x04)
};

// Any thread.
struct IThreadPool : IUnknown
{
    // cancelTasks: waiting tasks are dropped without running; a running one is only told.
    static constexpr int32 kCancelWithoutWaiting = 1;

    // The pool holds a reference on the task until it ran or was dropped. kResultOk when
    // scheduled; kResultFailed for a null task or after terminate.
    virtual tresult scheduleTask(IThreadPoolTask* task) = 0;
    // Calls cancel on every waiting and running task of the id.
    virtual void cancelTasks(std::uintptr_t id, int32 mode) = 0;
    // Drops the waiting tasks, lets the running ones finish and ends the threads; the pool
    // takes no task afterwards. Not from one of the pool's own threads.
    virtual void terminate() = 0;

    // {6D2A9C41-7E35-4B8F-9A06-C1E4B7D3F852}
    ZYK_DECLARE_IID(0x6D2A9C41, 0x7E35, 0x4B8F, 0x9A, 0x06, 0xC1, 0xE4, 0xB7, 0xD3, 0xF8, 0x52)
};

// A new pool (one reference for the caller) of maxThreads threads (at least minThreads, at
// least one), each named name; the priority is the system's default whatever the value.
ZYKSYSTEM_API IThreadPool* CreateThreadPool(int32 minThreads, int32 maxThreads, const char* name,
                                            int32 priority);

} // namespace Zyk
