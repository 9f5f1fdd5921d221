#include "framework/core/archives/attributefilter.h"

#include "platform/zyktext/cstring.h"
#include "framework/core/objects/metaclass.h"

namespace Zyk
{

// Filters are made in code with their names, never by name.
ZYK_DEFINE_CLASS_HIDDEN(AttributeFilter, Object)

tresult AttributeFilter::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IAttributeFilter, iid, object)
    return Object::queryInterface(iid, object);
}

bool AttributeFilter::matches(const CString& id) const
{
    bool listed = false;
    for (int32 i = 0; i < count && !listed; ++i)
        listed = names[i] && id == names[i];
    return mode == kPassListed ? listed : !listed;
}

} // namespace Zyk
