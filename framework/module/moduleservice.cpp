/*
 * Holds the context from initialize to terminate; a second initialize replaces the one held.
 */
#include "framework/module/moduleservice.h"

namespace Zyk
{

tresult ModuleService::initialize(IUnknown* newContext)
{
    context = SharedPtr<IUnknown>(newContext);
    return kResultOk;
}

tresult ModuleService::terminate()
{
    context.reset();
    return kResultOk;
}

tresult ModuleService::queryInterface(const UIDBytes& iid, void** object)
{
    // Answers IComponent here and leaves other ids to Unknown.
    ZYK_QUERY_INTERFACE(IComponent, iid, object)
    return Unknown::queryInterface(iid, object);
}

} // namespace Zyk
