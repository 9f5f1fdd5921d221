/*
 * Sets up the application object with its menu parameters, brings the launcher, services and
 * device managers up and down, and fills the menus on demand. An "extendMenu" message reaches
 * notify, which hands the menu and the parameter's name to extendMenu; that picks a table and
 * addEntries turns it into command items. The file-level launcherMade and plugInFolder are shared
 * by the static accessors and the start and stop steps, so a plug-in folder has to be set before
 * startup reads it.
 */
#include "app/program/qxapplication.h"

#include "app/audio/audioengine.h"
#include "app/devices/busdevicemanager.h"
#include "app/devices/demodevicemanager.h"
#include "app/launcher/controlpanelmanager.h"
#include "app/launcher/launchpanel.h"
#include "app/launcher/sonalyxservermanager.h"
#include "app/program/executablepath.h"
#include "app/programnames.h"
#include "app/windows/programwindows.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/file.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/message.h"
#include "framework/core/settings/configuration.h"
#include "framework/core/settings/logevent.h"
#include "framework/core/text/localstring.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zyksystem/iservicemanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(QXApplication, Application)

ZYK_BEGIN_LOCAL_STRINGS("QX")
static const LocalString kShowAllDevices("Show All Devices");
static const LocalString kCloseAllDevices("Close All Devices");
static const LocalString kOpenRecent("Open Recent");
static const LocalString kFileBrowser("File Browser");
static const LocalString kAbout("About $APPNAME");
static const LocalString kQuit("Quit");
static const LocalString kWdmSetup("WDM Setup");
static const LocalString kOhciInfo("OHCI Info");
static const LocalString kAlwaysOnTop("Always On Top");
static const LocalString kRescanNetwork("Rescan Network");
static const LocalString kReindexPresets("Re-Index Presets");
static const LocalString kUpdatePlugIns("Update Plug-Ins");
static const LocalString kShowLauncher("Show Launcher");
static const LocalString kHideLauncher("Hide Launcher");
static const LocalString kDemo("Demo");
ZYK_END_LOCAL_STRINGS

namespace
{

constexpr const char* kWebsite = "https://www.vantorin.com";
constexpr const char* kNameAndVersion = "Consolo NX 1.6.0.30286 Linux x86-64";
constexpr const char* kNotifyIconMenu = "NotifyIconContextMenu";
constexpr const char* kPlugInFolderName = "Plugins";

enum Tags : int32
{
    kTagNameAndVersion = 1,
    kTagVersion,
    kTagFileMenu,
    kTagSettingsMenu,
    kTagDemoMenu
};

// A command entry: its title, category and name; no title is a separator.
struct MenuEntry
{
    // Null in the developer entries, which show plainTitle untranslated.
    const LocalString* title;
    // Stands alone when title is null; otherwise it is appended to the translated title.
    const char* plainTitle;
    const char* category;
    const char* name;
};

constexpr MenuEntry kFileMenuEntries[] = {
    {&kShowAllDevices, nullptr, "View", "Show All Devices"},
    {&kCloseAllDevices, nullptr, "View", "Close All Devices"},
    {&kOpenRecent, nullptr, "Network", "Open Recent"},
    {nullptr, nullptr, nullptr, nullptr},
    {&kFileBrowser, nullptr, "View", "File Browser"},
    {nullptr, nullptr, nullptr, nullptr},
    {&kAbout, "...", "Help", "About"},
    {nullptr, nullptr, nullptr, nullptr},
    {&kQuit, nullptr, "File", "Quit"},
};
// Title and command name may differ: "Rescan Network" sends "Rescan All". The closing separator
// stands before kDeveloperEntries, which extendMenu appends in developer mode.
constexpr MenuEntry kSettingsMenuEntries[] = {
    {&kWdmSetup, nullptr, "View", "WDM Setup"},
    {nullptr, nullptr, nullptr, nullptr},
    {&kOhciInfo, nullptr, "View", "OHCI Info"},
    {nullptr, nullptr, nullptr, nullptr},
    {&kAlwaysOnTop, nullptr, "View", "Always On Top"},
    {nullptr, nullptr, nullptr, nullptr},
    {&kRescanNetwork, nullptr, "Network", "Rescan All"},
    {nullptr, nullptr, nullptr, nullptr},
    {&kReindexPresets, nullptr, "Presets", "Re-Index Presets"},
    {&kUpdatePlugIns, nullptr, "Presets", "Update Plug-Ins"},
    {nullptr, nullptr, nullptr, nullptr},
};
constexpr MenuEntry kDeveloperEntries[] = {
    {nullptr, "Network Activity", "View", "Network Activity"},
    {nullptr, "Simulate Network Errors", "Network", "Simulate Errors"},
};
constexpr MenuEntry kNotifyIconEntries[] = {
    {&kShowLauncher, nullptr, "View", "Show Launcher"},
    {&kHideLauncher, nullptr, "View", "Hide Launcher"},
    {nullptr, nullptr, nullptr, nullptr},
    {&kQuit, nullptr, "File", "Quit"},
};

// The entries' commands go to the module's root, which hands them down the whole tree as the
// command table does.
template <size_t N>
void addEntries(IContextMenu& menu, const MenuEntry (&entries)[N], ICommandHandler* handler)
{
    for (const MenuEntry& entry : entries)
    {
        // The null name is what marks a separator. A null title does not, since the developer
        // entries have one and are still commands.
        if (!entry.name)
        {
            menu.addSeparator();
            continue;
        }
        String title = entry.title ? String(entry.title->getText()) : String::fromUTF8(entry.plainTitle);
        if (entry.title && entry.plainTitle)
            title.append(String::fromUTF8(entry.plainTitle));
        // The placeholder is replaced after the translation is fetched, so a translation may put
        // the name anywhere. For kAbout, "About $APPNAME" plus "..." becomes "About Consolo
        // NX...".
        title.replace(String("$APPNAME"), String(QXApplication::kTitle));
        menu.addCommandItem(title.getChars(), entry.category, entry.name, handler);
    }
}

// Set by getLauncher alone, so peekLauncher can answer without calling LaunchPanel::instance(). It
// is null until the first getLauncher call.
ControlPanelManager* launcherMade = nullptr;
// Read once, in startup; a folder set after that is not scanned.
String plugInFolder;

std::string executableFolder()
{
    const std::string path = executablePath();
    // Cuts at the last slash: "/opt/qx/consolo" gives "/opt/qx", from which startup forms
    // "/opt/qx/Plugins".
    return path.substr(0, path.rfind('/'));
}

// "<program>.theme" beside the program, however it was started (a relative path included).
Url themeBesideProgram()
{
    const std::string path = executablePath();
    if (path.empty())
        return Url();
    return Url(String::fromUTF8(("file://" + path + ".theme/").c_str()));
}

} // namespace

// Code that needs peekLauncher to find the launcher must have come through here; calling
// LaunchPanel::instance() directly leaves launcherMade unset.
ControlPanelManager& QXApplication::getLauncher()
{
    ControlPanelManager& launcher = LaunchPanel::instance();
    launcherMade = &launcher;
    return launcher;
}

ControlPanelManager* QXApplication::peekLauncher()
{
    return launcherMade;
}

void QXApplication::setPlugInFolder(const String& folder)
{
    plugInFolder = folder;
}

// The developer file is looked up once, here, so adding or removing it takes effect at the next
// start of the program.
QXApplication::QXApplication()
    : Application(CString(ProgramNames::kApplicationId), String(kVendor), String(kTitle), String(kVersion), 0)
{
    setWebsiteUrl(String(kWebsite));
    ParamContainer& params = getParams();
    params.addString("appNameAndVersion", kTagNameAndVersion)
        ->setValue(Variant(String(kNameAndVersion)), false);
    params.addString("appVersion", kTagVersion)->setValue(Variant(String(kVersion)), false);
    // These names are the keys extendMenu compares with later; a menu added under another name
    // would get no entries from it.
    params.addMenu(kFileMenu, kTagFileMenu);
    params.addMenu(kSettingsMenu, kTagSettingsMenu);
    params.addMenu(kDemoMenu, kTagDemoMenu);
    // Only the file's presence counts.
    developerMode = File(Url(String(kDeveloperModeFile))).exists();
}

bool QXApplication::startup()
{
    // Each early return leaves before the services and managers are started, so a failed base
    // start-up or theme has none of them running.
    if (!Application::startup())
        return false;
    if (!loadApplicationTheme(themeBesideProgram()))
    {
        // Said in every build: without its theme the program ends before any window opens.
        std::fprintf(stderr, "consolo: the program's theme cannot be loaded: %s\n",
                     RuntimeEnvironment::instance().getThemeError().c_str());
        return false;
    }
    String folder = plugInFolder;
    if (folder.isEmpty())
        folder = String::fromUTF8((executableFolder() + "/" + kPlugInFolderName).c_str());
    scanPlugInFolder(folder);
    GetServiceManager().startServices(static_cast<IObject*>(this));
    ControlPanelManager& launcher = getLauncher();
    // Observers are attached before launcher.start(), so changes signalled while it starts can
    // reach them. The cast through Component settles which IObserver pointer is registered, and
    // shutdown repeats it so that removeObserver gets the same one.
    launcher.addObserver(static_cast<IObserver*>(static_cast<Component*>(this)));
    // Every mixer the launcher lists gets its measurement server.
    launcher.addObserver(static_cast<IObserver*>(&SonalyxServerManager::instance()));
    // The device tabs observe the launcher here once they exist.
    launcher.start();
    BusDeviceManager::instance().start();
    DemoDeviceManager::instance().start();
    // Without a tray the notification icon's state has nowhere to go.
    return true;
}

bool QXApplication::shutdown()
{
    // Runs startup's order backwards: demo devices, bus devices, launcher. Keep a new manager's
    // stop in the mirrored place.
    DemoDeviceManager::instance().releaseDevices();
    BusDeviceManager::instance().stop();
    // The peek calls here and below keep the shutdown from creating an object merely to stop it.
    if (ControlPanelManager* launcher = peekLauncher())
    {
        launcher->stop();
        // Detached only after stop(), so changes the launcher signals while stopping can still
        // reach both observers.
        launcher->removeObserver(static_cast<IObserver*>(static_cast<Component*>(this)));
        if (SonalyxServerManager* servers = SonalyxServerManager::peekInstance())
            launcher->removeObserver(static_cast<IObserver*>(servers));
    }
    // The measurement servers take their processors off the engine before it closes.
    if (SonalyxServerManager* servers = SonalyxServerManager::peekInstance())
        servers->terminate();
    // The windows are released while the audio engine and the services are still there, and before
    // the base class shuts down.
    ProgramWindows::instance().releaseAll();
    // The device belongs to a service's module: it closes before the services stop.
    if (AudioEngine* engine = AudioEngine::peekInstance())
        engine->terminate();
    GetServiceManager().stopServices();
    return Application::shutdown();
}

void QXApplication::openMainWindow(const ArgumentList&)
{
    // The arguments are not read here; whatever they hold, the launcher opens.
    openLauncher();
}

void QXApplication::openLauncher()
{
    // Called for its effect, not its result: the launcher exists and peekLauncher finds it before
    // the window is opened.
    getLauncher();
    // Every window without a place of its own opens on the launcher's monitor.
    if (ProgramWindow* launcher = ProgramWindows::instance().openWindowClass(ProgramNames::kLauncherWindow))
        Window::setMainWindow(launcher->window.get());
    // The stored "Always On Top" holds from the first moment the launcher shows.
    if (LaunchPanel* panel = LaunchPanel::peekInstance())
        panel->applyAlwaysOnTop();
}

void QXApplication::extendMenu(IUnknown* menuObject, const CString& menuName)
{
    // Asks the object for its IContextMenu interface; a null result, for an object that does not
    // offer it, leaves the call without effect.
    UnknownPtr<IContextMenu> menu{menuObject};
    if (!menu)
        return;
    // A name that matches none of the three adds nothing.
    if (menuName == kFileMenu)
        addEntries(*menu.get(), kFileMenuEntries, &RuntimeEnvironment::instance());
    else if (menuName == kSettingsMenu)
    {
        addEntries(*menu.get(), kSettingsMenuEntries, &RuntimeEnvironment::instance());
        if (!developerMode)
            return;
        // A heading is left to a menu that offers sections; the entries come in any case.
        addEntries(*menu.get(), kDeveloperEntries, &RuntimeEnvironment::instance());
    }
    else if (menuName == kDemoMenu)
    {
        DemoDeviceManager& demos = DemoDeviceManager::instance();
        // Without demo devices the menu gets no entries from here.
        if (demos.countDevices() > 0)
            demos.buildMenu(*menu.get());
    }
}

void QXApplication::notify(ISubject* subject, IMessage& message)
{
    // The message counts as handled even when the subject is no parameter, so the base class does
    // not see any "extendMenu".
    if (isMessage(message, "extendMenu"))
    {
        if (UnknownPtr<IParameter> parameter{subject})
            extendMenu(getArg(message, 0).getObject(), parameter->getName());
        return;
    }
    // Only the launcher's own "propertyChanged" is taken; the same message from another subject
    // goes on to the base class. The subject is compared by address, hence the cast through
    // Component to the launcher's ISubject. The check of peekLauncher() comes first because the
    // launcher may not exist yet.
    if (isMessage(message, "propertyChanged") && peekLauncher() &&
        subject == static_cast<ISubject*>(static_cast<Component*>(peekLauncher())))
    {
        // The tray's notification: the error is logged once, then its state cleared so the
        // next report is told again.
        if (peekLauncher()->hasErrors())
        {
            LogEvent(peekLauncher()->getErrorMessage(), 1).log();
            peekLauncher()->clearErrorState();
        }
        return;
    }
    Application::notify(subject, message);
}

tresult QXApplication::appendContextMenu(IContextMenu& menu)
{
    // Other context menus are left to the base class. The notification icon's menu gets
    // kNotifyIconEntries alone, without the base class's additions.
    if (std::string(menu.getContextId()) != kNotifyIconMenu)
        return Application::appendContextMenu(menu);
    addEntries(menu, kNotifyIconEntries, &RuntimeEnvironment::instance());
    return kResultOk;
}

void createApplication()
{
    new QXApplication; // the root owns it
    // Made straight after the application, so peekLauncher is already non-null when startup runs.
    QXApplication::getLauncher();
    Configuration::Registry::instance().setValue("GUI.Controls.Slider", "mode", Variant(int32(2)));
}

} // namespace Vantorin::QX
