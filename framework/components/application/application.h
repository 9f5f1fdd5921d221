// Application: the program's application object, one per program, made by the program's
// start-up code and hung under the module root, which owns it. It carries the program's
// identity (id, title, company, version) into the root and the system library, loads the user
// settings, the translation table and the command key bindings, answers the commands of the
// categories "File", "Help" and "Application", runs the quit and restart requests and offers
// start-up and shut-down hooks that the program's own application class overrides.
//
// Main thread: construction, the kernel's start and stop, commands and the "Zyk.Application"
// messages, which the signal handler delivers there.
#pragma once

#include "framework/components/application/iapplication.h"
#include "framework/components/component.h"
#include "framework/core/messaging/signalslot.h"

namespace Zyk
{

class ApplicationSpecifics;
class DebugMenuComponent;
struct IAtom;
struct IUrl;

class Application : public Component, public IApplication, public IMenuExtension
{
    ZYK_DECLARE_CLASS(Application, Component)

public:
    static constexpr const char* kAtomName = "Zyk.Application";
    static constexpr const char* kRequestQuit = "RequestQuit";
    static constexpr const char* kRequestRestart = "RequestRestart";
    static constexpr const char* kUIInitialized = "UIInitialized";
    static constexpr const char* kCommandsUrl = "resource:///commands.xml";
    static constexpr const char* kMenuBarUrl = "resource:///menubar.xml";
    static constexpr const char* kCopyYear = "2014";

    // Becomes the process's application and a child of the root, which takes the reference
    // of the construction. version: four numbers separated by ".". systemValue goes to the
    // system library with company and title.
    explicit Application(const CString& applicationId = CString(), const String& company = String(),
                         const String& title = String(), const String& version = String(),
                         int32 systemValue = 0);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    ~Application() override;

    // The process's application; null before one is made and after it went.
    static Application* getApplication();

    // Called by the program right after construction: the user settings, the translation
    // table with the application's variables, the command key bindings.
    virtual void initialize();
    // The start-up hook, run when the root starts and before the application's children do:
    // the welcome line in the log and the static command definitions. False stops the start.
    virtual bool startup();
    // Called by requestQuit once the tree agreed to end.
    virtual void prepareQuit() {}
    // The shut-down hook, run after the children stopped: the user settings are saved.
    virtual bool shutdown();
    // With false, shows the about box (once at a time); with true nothing.
    virtual void about(bool flag);
    // Warns "An instance of %(1) is already running!" with the title.
    virtual void reportAlreadyRunning();
    virtual void onRequestRestart(IMessage& message);
    virtual void onRequestQuit(IMessage& message);

    // The command table's operations; each answers true (only that, when the command is
    // check-only), editKeyboardShortcuts false while the options hold a command scheme.
    virtual bool quit(const CommandMsg& message);
    virtual bool showAbout(const CommandMsg& message);
    virtual bool showOptions(const CommandMsg& message);
    virtual bool editKeyboardShortcuts(const CommandMsg& message);
    virtual bool openSettingsFolder(const CommandMsg& message);
    virtual bool showKeyboardShortcuts(const CommandMsg& message);
    virtual bool openWebsite(const CommandMsg& message);
    virtual bool showHelp(const CommandMsg& message);

    // Scans the plug-in folder: location when it is not empty and exists, else the sub-folder
    // "Plugins" of the application support folder. A missing folder is reported with an error
    // alert and start-up goes on. Answers the number of modules loaded (-1 for none found).
    int32 scanPlugInFolder(const String& location);
    int32 scanPlugIns() { return scanPlugInFolder(String()); }
    // Loads the module's theme through the root (RuntimeEnvironment::loadTheme); when that
    // fails, the error alert "Failed to load Application Theme!". The program's startup calls it.
    bool loadApplicationTheme(const IUrl& location);

    bool isSingleInstance() const { return singleInstance; }
    void setSingleInstance(bool state) { singleInstance = state; }
    const String& getWebsiteUrl() const { return websiteUrl; }
    void setWebsiteUrl(const String& url) { websiteUrl = url; }
    ApplicationSpecifics* getSpecifics() const { return specifics; }
    DebugMenuComponent* getDebugMenu() const { return debugMenu; }

    // Object
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Component)
    Object* clone() const override { return nullptr; } // one of a kind
    // "Configuration": the process-wide configuration registry; else as Component.
    bool getProperty(Variant& value, const CString& name) override;

    // IComponent: startup, then the children; terminate: the children, then shutdown.
    tresult initialize(IUnknown* context) override;
    tresult terminate() override;

    // ICommandHandler: the categories "File", "Help" and "Application"; the own table first.
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;

    // IApplication
    CString getApplicationID() override;
    String getApplicationTitle() override;
    // The module's theme; null before one is loaded.
    IUnknown* getApplicationTheme() override;
    IUnknown* createMenuBar() override;
    void openMainWindow(const ArgumentList&) override {}
    bool queryFlag(int32) override { return false; }
    void notifyUIInitialized() override;
    IUnknown* queryObject(int32, int32) override { return nullptr; }
    bool requestQuit() override;

    // IViewFactory: the theme's form of the name, with the application as its controller; null
    // without a theme.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;

    // IMenuExtension
    void extendMenu(IUnknown*, const CString&) override {}

private:
    bool singleInstance = true;
    String websiteUrl;
    ApplicationSpecifics* specifics = nullptr; // children, not counted
    DebugMenuComponent* debugMenu = nullptr;
    IAtom* atom = nullptr; // "Zyk.Application", one reference
    bool aboutOpen = false;

    void observeAtom();
};

} // namespace Zyk
