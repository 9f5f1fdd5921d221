#include "framework/core/objects/criticalsection.h"

#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

CriticalSection::CriticalSection()
{
    void* object = nullptr;
    if (CreateSyncPrimitive(ISyncPrimitive::iid, &object) == kResultOk)
        primitive = SharedPtr<ISyncPrimitive>::adopt(static_cast<ISyncPrimitive*>(object));
}

void CriticalSection::enter()
{
    if (primitive)
        primitive->enter();
}

void CriticalSection::leave()
{
    if (primitive)
        primitive->leave();
}

} // namespace Zyk
