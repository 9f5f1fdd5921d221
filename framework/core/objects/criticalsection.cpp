#include "framework/core/objects/criticalsection.h"

#include "platform/zyksystem/zyksystem.h"

#include <system_error>

namespace Zyk
{

CriticalSection::CriticalSection()
{
    // A section without its primitive would let every thread in at once and corrupt what it
    // guards without a trace; refuse to exist instead, the way the standard mutexes do when the
    // system cannot make one.
    void* object = nullptr;
    if (CreateSyncPrimitive(ISyncPrimitive::iid, &object) != kResultOk || !object)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "CriticalSection: the system library made no lock");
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
