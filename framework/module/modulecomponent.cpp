#include "framework/module/modulecomponent.h"

#include "framework/components/runtimeenvironment.h"
#include "framework/module/commandregistration.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

namespace
{

// A module's component is made by its module at start-up, never by name.
Object* createNothing()
{
    return nullptr;
}

} // namespace

ZYK_DEFINE_CLASS_FULL(ModuleComponent, Component, createNothing, nullptr, true)

ModuleComponent::ModuleComponent(const CString& moduleId, const String& company, const String& title)
    : Component(String(kComponentName), title)
{
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    root.setApplicationId(moduleId);
    root.loadStrings(nullptr);
    root.addChild(this);
    root.setCompany(company);
    root.setTitle(getDisplayTitle());
    registerCommands();
    GetObjectTable().registerObject(static_cast<IObject*>(&root), UIDBytes(), moduleId.str(), 0);
}

ModuleComponent::~ModuleComponent()
{
    RuntimeEnvironment::instance().unloadStrings();
    GetObjectTable().unregisterObject(static_cast<IObject*>(&RuntimeEnvironment::instance()));
}

bool ModuleComponent::getHostApplicationInfo(ApplicationInfo& info)
{
    UnknownPtr<IApplicationInfo> host(GetObjectTable().getObjectByName(kHostApplicationName));
    if (!host)
        return false;
    host->getApplicationInfo(info);
    return true;
}

} // namespace Zyk
