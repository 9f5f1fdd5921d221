// ModuleService: the instance a plug-in module answers for its "FrameworkService" class, the
// first class it registers. The host starts it with the context the module's code should see
// and stops it before the module goes; it keeps that context in between. Main thread only.
#pragma once

#include "framework/components/component.h"
#include "framework/core/objects/unknown.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

class ModuleService : public Unknown, public IComponent
{
public:
    // Keeps the context (retained) until terminate.
    tresult initialize(IUnknown* context) override;
    tresult terminate() override;
    bool canTerminate() const override { return true; }

    IUnknown* getContext() const { return context.get(); }

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

private:
    SharedPtr<IUnknown> context;
};

} // namespace Zyk
