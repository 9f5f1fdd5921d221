#include "framework/module/moduleentry.h"

#include "framework/core/objects/kernel.h"
#include "framework/module/classfactory.h"
#include "framework/module/modulecomponent.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

namespace
{

enum class ModuleState
{
    kNotStarted,
    kRunning,
    kRefused,
};

ModuleState moduleState = ModuleState::kNotStarted;

bool startModule(const ModuleIdentity& identity)
{
    Kernel& kernel = Kernel::instance();
    if (!kernel.initialize())
    {
        kernel.terminate();
        return false;
    }
    // The module root takes the component's construction reference.
    auto* module = new ModuleComponent(CString(identity.id), String(identity.vendor), String(identity.title));
    // A theme that cannot be read leaves the module without one: it still lists its classes,
    // and those that need the theme say why (RuntimeEnvironment::getThemeError) instead of the
    // module looking absent.
    if (identity.hasTheme)
        module->loadTheme();
    return true;
}

} // namespace

IClassFactory* getModuleClassFactory(const ModuleIdentity& identity, RegisterClassesFunction registerClasses)
{
    if (moduleState == ModuleState::kRefused)
        return nullptr;
    if (moduleState == ModuleState::kNotStarted)
    {
        moduleState = startModule(identity) ? ModuleState::kRunning : ModuleState::kRefused;
        if (moduleState == ModuleState::kRefused)
            return nullptr;
    }
    ClassFactory* factory = ClassFactory::instance();
    if (!factory)
        return nullptr;
    if (factory->isEmpty())
        registerClasses(*factory);
    return factory;
}

} // namespace Zyk
