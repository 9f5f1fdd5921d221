/*
 * Answers queries for the two stream interfaces and passes other ids on to Unknown.
 */
#include "framework/core/containers/memorystream.h"

namespace Zyk
{

tresult MemoryStream::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IMemoryStream, iid, object)
    ZYK_QUERY_INTERFACE(IStream, iid, object)
    return Unknown::queryInterface(iid, object);
}

} // namespace Zyk
