// The system library's recursive lock behind ISyncPrimitive. Internal.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/isyncprimitive.h"

#include <mutex>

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

} // namespace Zyk
