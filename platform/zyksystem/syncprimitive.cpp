#include "platform/zyksystem/syncprimitive.h"

namespace Zyk
{

tresult SyncPrimitive::queryInterface(const UIDBytes& iid, void** object)
{
    if (iid == ISyncPrimitive::iid || iid == IUnknown::iid)
    {
        retain();
        *object = static_cast<ISyncPrimitive*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

int32 SyncPrimitive::retain()
{
    return count.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32 SyncPrimitive::release()
{
    int32 left = count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

} // namespace Zyk
