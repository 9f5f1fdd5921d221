/*
 * Keeps one device filter, one stored window flag and the launcher's commands together. The
 * constructor gives the same filter to the item list and to the device tabs, and the destructor
 * takes it back from both. Between start and stop the tabs also observe this manager, with a flag
 * that pairs each registration with one removal. A command is tried first as a view command, then
 * as one that a theme ties to a window, and last by the base class.
 */
#include "app/launcher/launchpanel.h"

#include "app/devices/busdevicemanager.h"
#include "app/devices/ohcicomponent.h"
#include "app/devices/wdmchmapcomponent.h"
#include "app/launcher/controlpanelitem.h"
#include "app/launcher/devicefilter.h"
#include "app/launcher/devicetabs.h"
#include "app/launcher/networklistview.h"
#include "app/launcher/programfilebrowser.h"
#include "app/programnames.h"
#include "app/windows/programwindows.h"
#include "componenttree/client/networkitemcollection.h"
#include "componenttree/client/serverdescription.h"
#include "framework/components/application/application.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/messaging/message.h"
#include "framework/core/settings/settings.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(LaunchPanel, ControlPanelManager)

namespace
{

Attributes& viewSettings()
{
    // Gives a reference, so toggleAlwaysOnTop writes straight into the user settings and then
    // flushes that same settings object.
    return XmlSettings::getUserSettings().getSectionAttributes(String(LaunchPanel::kSettingsSection));
}

bool nameIs(const CommandMsg& message, const char* name)
{
    return message.name == name;
}

} // namespace

LaunchPanel::LaunchPanel() : ControlPanelManager(String(kName)), filter(new DeviceFilter(this))
{
    // The filter becomes a child first; the list and the tabs then receive the plain pointer to
    // it.
    addChild(filter);
    addChild(new OhciComponent);
    addChild(ProgramFileBrowser::create());
    getItems().setFilter(filter);
    DeviceTabsManager::instance().setFilter(filter);
}

// The filter is a child and goes away with the base class, after this body. Both users of the
// plain pointer must drop it here, or they would be left pointing at a destroyed filter. The tabs
// manager may already be gone, hence the null check.
LaunchPanel::~LaunchPanel()
{
    getItems().setFilter(nullptr);
    if (DeviceTabsManager* tabs = DeviceTabsManager::peekInstance())
        tabs->setFilter(nullptr);
}

bool LaunchPanel::hasWorkspace()
{
    auto* theme = static_cast<Theme*>(RuntimeEnvironment::instance().getTheme());
    if (!theme)
        return false;
    for (const Theme::Workspace& workspace : theme->getWorkspaces())
        if (workspace.name == kWorkspace)
            return true;
    return false;
}

void LaunchPanel::start()
{
    ControlPanelManager::start();
    if (hasWorkspace())
    {
        Variant stored;
        // A missing attribute counts as off, and any non-zero number as on. Without the workspace
        // the flag keeps the value it had.
        alwaysOnTop = viewSettings().getAttribute(stored, CString(kAlwaysOnTopKey)) && stored.asInt64() != 0;
    }
    // A second start without a stop between must not register the tabs twice, because stop removes
    // them once.
    if (!observedByTabs)
    {
        addObserver(static_cast<IObserver*>(&DeviceTabsManager::instance()));
        observedByTabs = true;
    }
}

void LaunchPanel::stop()
{
    ControlPanelManager::stop();
    if (!observedByTabs)
        return;
    if (DeviceTabsManager* tabs = DeviceTabsManager::peekInstance())
        removeObserver(static_cast<IObserver*>(tabs));
    // Cleared even when the tabs manager no longer exists, so that a later start registers again.
    observedByTabs = false;
}

std::string LaunchPanel::familyNameOf(ControlPanelItem& item)
{
    return DeviceTabsManager::familyNameOf(item);
}

bool LaunchPanel::acceptServer(ServerDescription& description)
{
    // Either condition is enough: flags 0 with type 0 passes, flags 4 with type 2 passes, and
    // flags 0 with type 2 is refused.
    return description.getInfoFlags() != 0 || description.getInterfaceType() == 0;
}

IUnknown* LaunchPanel::getObject(const CString& name)
{
    if (name == "application")
        return static_cast<IObject*>(Application::getApplication());
    return ControlPanelManager::getObject(name);
}

IView* LaunchPanel::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    auto* theme = static_cast<Theme*>(RuntimeEnvironment::instance().getTheme());
    // Without a theme there are no row forms to build, so even the list's own name goes to the
    // base class.
    if (!(name == kNetworkList) || !theme)
        return ControlPanelManager::createView(name, data, bounds);
    auto* list = new NetworkListView(getItems(), *theme);
    // The bounds must be set before rebuild, which takes the width of the rows from them and keeps
    // their left, top and right edges.
    list->setRect(bounds);
    list->rebuild();
    return list;
}

bool LaunchPanel::getProperty(Variant& value, const CString& name)
{
    if (name == kAlwaysOnTopKey)
    {
        value = Variant(alwaysOnTop ? 1 : 0);
        return true;
    }
    return ControlPanelManager::getProperty(value, name);
}

bool LaunchPanel::checkCommandCategory(const CommandMsg& message)
{
    std::string className;
    Theme* theme = nullptr;
    // The class name and theme are only there to receive results and are dropped. The window
    // lookup takes the command name too, so one category can be accepted for one command and
    // refused for another.
    return message.category == kViewCategory || ControlPanelManager::checkCommandCategory(message) ||
           ProgramWindows::instance().findCommandWindowClass(message.category, message.name, className,
                                                             theme);
}

bool LaunchPanel::interpretCommand(const CommandMsg& message)
{
    bool handled = false;
    // A recognised view command ends here even when it is disabled. "WDM Setup" without a family,
    // for example, returns false and never reaches the theme windows below.
    if (message.category == kViewCategory && interpretViewCommand(message, handled))
        return handled;
    // A window that a theme (the program's, or a plug-in's) opens by this command.
    ProgramWindows& windows = ProgramWindows::instance();
    std::string className;
    Theme* theme = nullptr;
    // A check reports the command as enabled without opening anything; a run reports whether a
    // window really came up.
    if (windows.findCommandWindowClass(message.category, message.name, className, theme))
        return message.checkOnly() || windows.openWindowClass(className, theme) != nullptr;
    return ControlPanelManager::interpretCommand(message);
}

void LaunchPanel::applyAlwaysOnTop()
{
    // With the launcher closed nothing happens, and the flag waits until "Show Launcher" opens the
    // window and calls this again.
    if (ProgramWindow* window = ProgramWindows::instance().find(ProgramNames::kLauncherWindow);
        window && window->window)
        window->window->setKeepAbove(alwaysOnTop);
}

void LaunchPanel::toggleAlwaysOnTop()
{
    alwaysOnTop = !alwaysOnTop;
    applyAlwaysOnTop();
    viewSettings().setAttribute(CString(kAlwaysOnTopKey), Variant(alwaysOnTop ? 1 : 0), 0);
    XmlSettings::getUserSettings().flush();
    // Sent last, so an observer that asks for the property in response already reads the new
    // value.
    Message changed(kPropertyChanged);
    signal(changed);
}

// True when the command is one of the launcher's; handled says whether it is enabled (or ran).
bool LaunchPanel::interpretViewCommand(const CommandMsg& message, bool& handled)
{
    ProgramWindows& windows = ProgramWindows::instance();
    const bool run = !message.checkOnly();
    if (nameIs(message, "Show Launcher") || nameIs(message, "Hide Launcher"))
    {
        if (run && nameIs(message, "Show Launcher"))
        {
            windows.openWindowClass(ProgramNames::kLauncherWindow);
            applyAlwaysOnTop();
        }
        else if (run)
            windows.close(windows.find(ProgramNames::kLauncherWindow));
        handled = true;
        return true;
    }
    if (nameIs(message, "Show All Devices") || nameIs(message, "Close All Devices"))
    {
        // An empty list disables both commands, yet they still count as recognised.
        handled = countItems() > 0;
        const bool show = nameIs(message, "Show All Devices");
        // For a mere check the loop does not run at all. An empty slot is passed over in both
        // branches, and closing touches only items that have a window.
        for (int32 i = 0; run && i < countItems(); ++i)
            if (ControlPanelItem* item = getItem(i); item && show)
                item->open();
            else if (item && item->getWindow())
                windows.close(item->getWindow());
        return true;
    }
    if (nameIs(message, "WDM Setup"))
    {
        // The channel map reads its records from the first family; without one there is none.
        BusDeviceManager* bus = BusDeviceManager::peekInstance();
        DeviceFamily* family = bus ? bus->getFamily(0) : nullptr;
        handled = family && family->getManager();
        // For a check, handled means that a bound family exists; after a run it means that the
        // window opened.
        if (handled && run)
            handled = windows.openWindowClass(WdmChMapComponent::kName) != nullptr;
        return true;
    }
    if (nameIs(message, "Always On Top"))
    {
        // Tied to the same workspace test as the loading of the stored value in start.
        handled = hasWorkspace();
        if (handled && run)
            toggleAlwaysOnTop();
        else if (handled)
            SetMenuItemChecked(message.invoker, alwaysOnTop);
        return true;
    }
    return false;
}

} // namespace Vantorin::QX
