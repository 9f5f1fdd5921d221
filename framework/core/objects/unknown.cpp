#include "framework/core/objects/unknown.h"

namespace Zyk
{

tresult Unknown::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IUnknown, iid, object)
    *object = nullptr;
    return kNoInterface;
}

int32 Unknown::retain()
{
    return retainCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32 Unknown::release()
{
    int32 before = retainCount.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 1)
    {
        retainCount.store(kDestroyingCount, std::memory_order_relaxed);
        delete this;
        return 0;
    }
    return before - 1;
}

} // namespace Zyk
