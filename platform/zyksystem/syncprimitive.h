// The system library's recursive lock behind ISyncPrimitive. Internal.
#pragma once

#include "platform/zyksystem/isyncprimitive.h"

#include <atomic>
#include <mutex>

namespace Zyk
{

class SyncPrimitive final : public ISyncPrimitive
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    int32 retain() override;
    int32 release() override;
    void enter() override { mutex.lock(); }
    void leave() override { mutex.unlock(); }

private:
    std::atomic<int32> count{1};
    std::recursive_mutex mutex;
};

} // namespace Zyk
