// ModuleComponent: the component a plug-in module creates once, during its static
// initialisation, to give its module root an identity (the module id, the maker, the title),
// its translation table and a name in the object table, and to take them away again when the
// module is unloaded. The root owns it once it is constructed. Main thread only.
#pragma once

#include "framework/components/component.h"
#include "framework/components/runtimeenvironment.h"
#include "platform/zyktext/cstring.h"

namespace Zyk
{

class ModuleComponent : public Component
{
    ZYK_DECLARE_CLASS(ModuleComponent, Component)

public:
    // Named "Module"; adds itself to the module root, which takes the construction's reference.
    ModuleComponent(const CString& moduleId, const String& company, const String& title);
    ModuleComponent(const ModuleComponent& other) : Component(other) {}
    ~ModuleComponent() override;

    Object* clone() const override { return new ModuleComponent(*this); }
    // Takes the module root's command handler out of the command table, then stops as a
    // Component does.
    tresult terminate() override;
    // "Configuration": the module's configuration registry, whose definitions the conditional
    // XML reader asks; made on first read and kept with the module. Other names as Component.
    bool getProperty(Variant& value, const CString& name) override;
    // Loads the theme named by the module id from beside the module's file (see
    // RuntimeEnvironment::loadTheme). On failure writes kLoadThemeFailedText to the debug output,
    // reports it with the reason as a warning of the module and answers false; the module goes
    // on without a theme.
    bool loadTheme();

    static constexpr const char* kComponentName = "Module";
    static constexpr const char* kLoadThemeFailedText = "ModuleComponent::loadTheme failed\n";
    // The name under which the host program publishes its identity.
    static constexpr const char* kHostApplicationName = "hostapp";

    // The context the component was started with, not retained; null outside initialize ..
    // terminate.
    static IUnknown* getContext(const Component& component) { return component.getContext(); }
    // The host program's identity, asked of the object it publishes as "hostapp". False, with
    // info unchanged, when there is no such object or it does not answer IApplicationInfo.
    static bool getHostApplicationInfo(ApplicationInfo& info);
    // Texts that documents written by the module record; each is made on first use and kept
    // until the module unloads. The creator is the running application's title; the generator
    // the module root's title (its name when untitled), "/" and its version.
    static const String& getDocumentCreator();
    static const String& getDocumentGenerator();
};

} // namespace Zyk
