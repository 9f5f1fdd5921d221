#include "framework/core/objects/unknown.h"

#include "platform/base/zykassert.h"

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
    // The only holder skips the atomic decrement: nobody else can take a reference then, and
    // the acquire load orders the other holders' last uses before the destructor. Freeing a
    // loaded tree ends thousands of objects this way.
    if (retainCount.load(std::memory_order_acquire) == 1)
    {
        retainCount.store(kDestroyingCount, std::memory_order_relaxed);
        delete this;
        return 0;
    }
    int32 before = retainCount.fetch_sub(1, std::memory_order_acq_rel);
    // A live object's count never reaches zero (its last release destroys it), and a destructor
    // only gives back what it took on top of kDestroyingCount: a release below either is one
    // that no retain paid for, and the object would be destroyed while still in use.
    ZYK_ASSERT(before > 0 && before != kDestroyingCount);
    if (before == 1)
    {
        retainCount.store(kDestroyingCount, std::memory_order_relaxed);
        delete this;
        return 0;
    }
    return before - 1;
}

} // namespace Zyk
