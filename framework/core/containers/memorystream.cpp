#include "framework/core/containers/memorystream.h"

namespace Zyk
{

tresult MemoryStream::queryInterface(const UIDBytes& iid, void** object)
{
    if (iid == IStream::iid || iid == IMemoryStream::iid)
    {
        retain();
        *object = static_cast<IMemoryStream*>(this);
        return kResultOk;
    }
    return Unknown::queryInterface(iid, object);
}

} // namespace Zyk
