// AttributeFilter: passes or blocks a set of attribute names, for IAttributes::addFrom. Mode 0
// passes only the listed names; any other mode passes all but them. The names belong to the
// caller and are not copied (copies of a filter refer to the same array): they must outlive
// every copy.
#pragma once

#include "framework/core/archives/iattributes.h"
#include "framework/core/objects/metaclass.h"

namespace Zyk
{

class AttributeFilter : public Object, public IAttributeFilter
{
    ZYK_DECLARE_CLASS(AttributeFilter, Object)

    enum Mode : int32
    {
        kPassListed = 0,
        kBlockListed = 1,
    };

    // No names and mode 0: passes nothing.
    AttributeFilter() = default;
    AttributeFilter(const char* const* names, int32 count, int32 mode)
        : names(names), count(count), mode(mode)
    {
    }
    AttributeFilter(const AttributeFilter& other) = default;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override { return new AttributeFilter(*this); }

    // IAttributeFilter: a listed name is compared byte by byte.
    bool matches(const CString& id) const override;

private:
    const char* const* names = nullptr;
    int32 count = 0;
    int32 mode = kPassListed;
};

} // namespace Zyk
