// The system library's locks: the recursive one behind ISyncPrimitive and the reader/writer
// lock behind IAdvancedLock. Internal.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/isyncprimitive.h"

#include <mutex>
#include <shared_mutex>

namespace Zyk
{

class SyncPrimitive final : public RefCounted<ISyncPrimitive>
{
public:
    void enter() override { mutex.lock(); }
    void leave() override { mutex.unlock(); }

private:
    std::recursive_mutex mutex;
};

class ReadWriteLock final : public RefCounted<IAdvancedLock>
{
public:
    void lock(int32 mode) override
    {
        if (mode == kShared)
            mutex.lock_shared();
        else
            mutex.lock();
    }
    void unlock(int32 mode) override
    {
        if (mode == kShared)
            mutex.unlock_shared();
        else
            mutex.unlock();
    }

private:
    std::shared_mutex mutex;
};

} // namespace Zyk
