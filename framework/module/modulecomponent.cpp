/*
 * Gives the module root its identity and enters it in the command and object tables, which would
 * otherwise keep pointing at it after the module has gone. The constructor makes the entries,
 * terminate takes back the command handler early, and the destructor takes back the rest. The
 * static helpers stand apart from this: they build the texts recorded in documents and ask the
 * host for its identity.
 */
#include "framework/module/modulecomponent.h"

#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/url.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/settings/configuration.h"
#include "framework/module/commandregistration.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/isystem.h"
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

// Empty means not made yet; there is no separate flag, so a text that came out empty is tried
// again on the next call.
String documentCreator;
String documentGenerator;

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
    GetCommandTable().addHandler(&root);
    // The destructor unregisters with the same cast to IObject, so both calls pass the same
    // pointer; keep the two in step.
    GetObjectTable().registerObject(static_cast<IObject*>(&root), UIDBytes(), moduleId.str(), 0);
}

// After a normal stop terminate has already removed the handler, so the removal here is then a
// second one for the same root.
ModuleComponent::~ModuleComponent()
{
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    // A module that never started is never terminated: the process-wide table must not keep
    // the handler of a root that goes with the module.
    GetCommandTable().removeHandler(&root);
    root.unloadStrings();
    GetObjectTable().unregisterObject(static_cast<IObject*>(&RuntimeEnvironment::instance()));
}

tresult ModuleComponent::terminate()
{
    // The handler goes first, so the table no longer leads commands to the root while the
    // component stops.
    GetCommandTable().removeHandler(&RuntimeEnvironment::instance());
    return Component::terminate();
}

bool ModuleComponent::getProperty(Variant& value, const CString& name)
{
    if (name == "Configuration")
    {
        value.setObject(static_cast<IObject*>(&Configuration::Registry::instance()));
        return true;
    }
    return Component::getProperty(value, name);
}

bool ModuleComponent::loadTheme()
{
    const Url beside; // empty: the theme is looked for beside the module's file
    if (RuntimeEnvironment::instance().loadTheme(beside))
        return true;
    DebugPrintCString(kLoadThemeFailedText);
    // Reported as well, so that the host can tell why the module refused to load.
    String report("ModuleComponent::loadTheme failed: ");
    // Read right after the failed load, so the report carries the reason for this attempt.
    report.appendCString(kEncodingUTF8, RuntimeEnvironment::instance().getThemeError().c_str());
    DebugReportWarning(Kernel::getModuleReference(), report.getTextObject());
    return false;
}

const String& ModuleComponent::getDocumentCreator()
{
    if (documentCreator.isEmpty())
    {
        // The zero fill keeps the buffer a valid empty string even if nothing is written to it; a
        // failed query leaves the creator empty.
        char title[256] = {};
        if (GetSystem().getApplicationTitle(title, int32(sizeof(title))) == kResultOk)
            documentCreator.appendCString(kEncodingUTF8, title);
    }
    return documentCreator;
}

const String& ModuleComponent::getDocumentGenerator()
{
    if (documentGenerator.isEmpty())
    {
        const RuntimeEnvironment& root = RuntimeEnvironment::instance();
        // A root titled "Monitor" with version "1.0" gives "Monitor/1.0". The text is then kept,
        // so a later change of title does not show in it.
        documentGenerator = root.getTitle().isEmpty() ? root.getName() : root.getTitle();
        documentGenerator.append(String("/")).append(root.getVersion());
    }
    return documentGenerator;
}

bool ModuleComponent::getHostApplicationInfo(ApplicationInfo& info)
{
    // The pointer is null both when nothing is published under the name and when the object lacks
    // the interface, so one test covers both.
    UnknownPtr<IApplicationInfo> host(GetObjectTable().getObjectByName(kHostApplicationName));
    if (!host)
        return false;
    host->getApplicationInfo(info);
    return true;
}

} // namespace Zyk
