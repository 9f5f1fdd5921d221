// RuntimeEnvironment: the one root component of each module, named "root". The application
// and the module's singletons hang under it. It carries the application's identity (id, title,
// version, company) and the process-wide quit and restart requests, and loads the module's
// translation table. The kernel starts it at start-up (initializer "Runtime", priority 900,
// with the root itself as the context every top-level component receives) and stops it at
// shut-down (terminator of priority 900: terminate, the message "destroyed", then every child
// removed and released).
//
// Built during static initialisation; lives until the module's static objects go. Main thread
// only.
#pragma once

#include "framework/components/component.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zyktext/cstring.h"

#include <string>

namespace Zyk
{

class Attributes;
class Url;
struct ITheme;
struct ITranslationTable;
struct IUrl;

struct ApplicationInfo
{
    String id;
    String title; // the root's title, or its name when it has none
    String version;
    String company;
};

struct IApplicationInfo : IUnknown
{
    virtual void getApplicationInfo(ApplicationInfo& info) = 0;

    // {483F5B4B-EB8E-4E50-B5E1-294BC222782C}
    ZYK_DECLARE_IID(0x483F5B4B, 0xEB8E, 0x4E50, 0xB5, 0xE1, 0x29, 0x4B, 0xC2, 0x22, 0x78, 0x2C)
};

class RuntimeEnvironment : public Component, public IApplicationInfo
{
    ZYK_DECLARE_CLASS(RuntimeEnvironment, Component)
public:
    // The module's root.
    static RuntimeEnvironment& instance();

    // The kernel's "Runtime" hooks: start the root with itself as context (true when that
    // succeeded) and stop it.
    static bool startRuntime();
    static void stopRuntime();

    RuntimeEnvironment(const RuntimeEnvironment&) = delete;
    RuntimeEnvironment& operator=(const RuntimeEnvironment&) = delete;

    // Names the application in the object table and in "object" URLs.
    void setApplicationId(const CString& id) { applicationId = MutableCString(id.str()); }
    const CString& getApplicationId() const { return applicationId; }
    void setCompany(const String& text) { company = text; }
    const String& getCompany() const { return company; }
    // Four numbers separated by ".".
    void setVersion(const String& text) { version = text; }
    const String& getVersion() const { return version; }

    void setQuitRequested(bool state) { quitRequested = state; }
    bool isQuitRequested() const { return quitRequested; }
    // The program's exit path relaunches it with "/restart" when set.
    void setRestartRequested(bool state) { restartRequested = state; }
    bool isRestartRequested() const { return restartRequested; }

    // Loads the module's translation table under the application id, with the entries of
    // variables (may be null) as text variables, and installs it for localised strings.
    // Reports no failure: true.
    bool loadStrings(const Attributes* variables);
    // Gives the loaded table back to the locale manager and clears the localised strings' table.
    void unloadStrings();
    // Protocol "object", host the application id, the path: an object under the root.
    void getObjectUrl(Url& url, const String& path) const;
    // Finds the module's theme and loads it under the application id: the location when it is
    // not empty and exists; else beside the module's file, its name with the extension replaced
    // by ".theme", as a folder or a package; else the resource "default.theme". True when the theme manager
    // loaded it; on failure the theme loaded before stays.
    bool loadTheme(const IUrl& location);
    // Gives the module's theme back to the theme manager; getTheme is null until the next load.
    void unloadTheme();
    // The module's theme; null before a theme has been loaded. Not counted for the caller.
    ITheme* getTheme() const { return theme.get(); }
    // Why the last loadTheme failed, as the theme manager says it (the file, and the line of
    // one that is not well formed); empty after a load that succeeded.
    const std::string& getThemeError() const { return themeError; }

    // Object: answers IApplicationInfo first, then what Component answers.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Component)
    // The root is one of a kind.
    Object* clone() const override { return nullptr; }

    // IApplicationInfo
    void getApplicationInfo(ApplicationInfo& info) override;

private:
    RuntimeEnvironment();

    MutableCString applicationId;
    String company;
    String version;
    bool quitRequested = false;
    bool restartRequested = false;
    ITranslationTable* loadedStrings = nullptr; // one load counted with the locale manager
    SharedPtr<ITheme> theme;
    std::string themeError;
};

} // namespace Zyk
