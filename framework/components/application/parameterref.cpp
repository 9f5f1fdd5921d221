/*
 * Turns any object into a held parameter by querying it for IParameter, leaving the holder empty
 * when that fails.
 */
#include "framework/components/application/parameterref.h"

namespace Zyk
{

void ParameterRef::assign(IUnknown* object)
{
    IParameter* found = nullptr;
    if (object && object->queryInterface(IParameter::iid, reinterpret_cast<void**>(&found)) != kResultOk)
        found = nullptr;
    // The successful query already counted a reference for this call, so adopt takes it over
    // without counting another.
    parameter = SharedPtr<IParameter>::adopt(found);
}

} // namespace Zyk
