// The launcher in the program: its window built from the program's theme (the application's
// three menus above the device list), the list's filter of network duplicates, and "Always On
// Top" kept in the user settings.
#include "app/devices/busdevicemanager.h"
#include "app/devices/wdmchmapcomponent.h"
#include "app/launcher/controlpanelitem.h"
#include "app/launcher/devicefilter.h"
#include "app/launcher/launchpanel.h"
#include "app/launcher/networklistview.h"
#include "app/program/qxapplication.h"
#include "app/programnames.h"
#include "app/tests/programtestsupport.h"
#include "app/windows/programwindows.h"
#include "componenttree/client/networkitem.h"
#include "componenttree/client/networkitemcollection.h"
#include "componenttree/client/serverdescription.h"
#include "componenttree/model/modeltext.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storableobject.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/core/settings/settings.h"
#include "framework/module/presets/presethandler.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "platform/qxnet/qxnet.h"
#include "platform/qxnet/reportlevel.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ilogger.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/iscriptedservice.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;

namespace
{

LaunchPanel& launchPanel()
{
    return static_cast<LaunchPanel&>(launcher());
}

ProgramWindow* launcherWindow()
{
    return ProgramWindows::instance().find(ProgramNames::kLauncherWindow);
}

ControlPanelItem* switchC32DemoOn()
{
    EXPECT_TRUE(chooseMenuEntry(QXApplication::kDemoMenu, kC32DemoEntry));
    EXPECT_TRUE(pumpUntil([] { return findEntry(kC32DemoName) != nullptr; }));
    return findEntry(kC32DemoName);
}

void switchC32DemoOff()
{
    EXPECT_TRUE(chooseMenuEntry(QXApplication::kDemoMenu, kC32DemoEntry));
    EXPECT_TRUE(pumpUntil([] { return launcher().countItems() == 0; }));
}

// A listed entry of a server description: its identifier and how it is connected.
SharedPtr<NetworkItem> entryOf(const char* title, const char* identifier, uint32 interfaceType)
{
    ServerDescriptor descriptor;
    descriptor.title = title;
    descriptor.identifier = identifier;
    descriptor.flags = interfaceType;
    auto description = SharedPtr<ServerDescription>::adopt(new ServerDescription);
    description->assign(descriptor);
    return SharedPtr<NetworkItem>::adopt(new NetworkItem(description.get()));
}

bool runViewCommand(const char* name, bool checkOnly)
{
    CommandMsg command{CString(LaunchPanel::kViewCategory), CString(name), nullptr,
                       checkOnly ? uint32(CommandMsg::kCheckOnly) : 0u};
    return launcher().interpretCommand(command);
}

TEST(LauncherTest, IsTheProgramsLaunchPanelNamedLauncher)
{
    EXPECT_EQ(&launcher(), LaunchPanel::peekInstance());
    EXPECT_EQ(launcher().getName().toUtf8(), "Launcher");
}

TEST(LauncherTest, WindowHoldsTheThreeMenusAndOneRowWithTheListedDevicesIconAndName)
{
    ProgramWindow* window = launcherWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(ProgramWindows::instance().isShown(window));
    View* content = window->window->getContent();
    ASSERT_NE(content, nullptr);

    std::map<std::string, Control*> menus;
    NetworkListView* list = nullptr;
    forEachView(*content,
                [&](View& view)
                {
                    auto* control = dynamic_cast<Control*>(&view);
                    IParameter* parameter = control ? control->getParameter() : nullptr;
                    if (parameter && std::string(parameter->getName().str()).ends_with("Menu"))
                        menus[control->getTitle()] = control;
                    if (auto* found = dynamic_cast<NetworkListView*>(&view))
                        list = found;
                });
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus["FILE"]->getParameter()->getName(), CString(QXApplication::kFileMenu));
    EXPECT_EQ(menus["SETTINGS"]->getParameter()->getName(), CString(QXApplication::kSettingsMenu));
    EXPECT_EQ(menus["DEMO"]->getParameter()->getName(), CString(QXApplication::kDemoMenu));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->countRows(), 0);

    ASSERT_NE(switchC32DemoOn(), nullptr);
    ASSERT_EQ(list->countRows(), 1);
    // The row's form shows the entry's device icon and its name.
    std::map<std::string, Control*> row;
    DeviceIconView* icon = nullptr;
    forEachView(*list->getChild(0),
                [&](View& view)
                {
                    if (auto* control = dynamic_cast<Control*>(&view))
                        row[view.getName()] = control;
                    if (auto* found = dynamic_cast<DeviceIconView*>(&view))
                        icon = found;
                });
    ASSERT_TRUE(row.count("name") && row.count("interface") && row.count("state"));
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon->getIcon(), nullptr);
    String name;
    row["name"]->getParameter()->getString(name);
    EXPECT_EQ(name.toUtf8(), kC32DemoName);
    EXPECT_FALSE(row["banner"]->isVisible());
    EXPECT_EQ(list->getRow(0)->findParameter(CString("syncState"))->getNormalized(), 0.f);

    auto* headless = static_cast<HeadlessWindow*>(window->window.get());
    std::vector<uint8> png;
    EXPECT_TRUE(headless->renderToPng(png));
    EXPECT_FALSE(png.empty());
    switchC32DemoOff();
}

// Entries of one list: which of them the launcher's filter lets through.
TEST(DeviceFilterTest, NetworkDuplicateOfALocallyConnectedDeviceIsListedOnlyAsTheLocalEntry)
{
    LaunchPanel list; // not started: its list holds what the test adds
    SharedPtr<NetworkItem> network = entryOf("R32 (network)", "rack-7", 0);
    SharedPtr<NetworkItem> firewire = entryOf("R32 (FireWire)", "rack-7", 1);
    SharedPtr<NetworkItem> nameless = entryOf("No identifier", "", 0);
    SharedPtr<NetworkItem> other = entryOf("C32 (network)", "desk-1", 0);
    for (NetworkItem* entry : {network.get(), nameless.get(), other.get()})
    {
        entry->retain();
        list.getItems().addChild(entry);
    }
    DeviceFilter& filter = list.getFilter();
    // Without the local entry the network entry is listed.
    EXPECT_TRUE(filter.accept(static_cast<IObject*>(network.get())));

    firewire->retain();
    list.getItems().addChild(firewire.get());
    struct Case
    {
        NetworkItem* entry;
        bool listed;
    };
    for (const Case& c : {Case{network.get(), false}, Case{firewire.get(), true}, Case{nameless.get(), true},
                          Case{other.get(), true}})
        EXPECT_EQ(filter.accept(static_cast<IObject*>(c.entry)), c.listed)
            << c.entry->getDescription()->getTitle().toUtf8();
    EXPECT_EQ(list.getItems().listItems(), 3);

    // The local entry gone, the network entry is listed again from the next rebuild on.
    ASSERT_TRUE(list.getItems().removeChild(firewire.get()));
    firewire->release();
    EXPECT_TRUE(filter.accept(static_cast<IObject*>(network.get())));
    EXPECT_EQ(list.getItems().listItems(), 3);
    list.getItems().removeAll();
}

// Which announced servers get an entry at all: those of this process whatever their connection,
// and network servers of others. A FireWire mixer that another program serves is heard here as
// a FireWire server of another process, and is not listed.
TEST(LauncherTest, ListsServersOfThisProcessAndNetworkServersButNoFireWireServerOfAnotherProcess)
{
    struct Launcher : LaunchPanel
    {
        using LaunchPanel::acceptServer;
    } panel;
    struct Case
    {
        const char* name;
        uint32 interfaceType;
        uint32 infoFlags;
        bool listed;
    };
    for (const Case& c : {Case{"network, another process", kInterfaceNetwork, 0, true},
                          Case{"FireWire, another process", kInterfaceFireWire, 0, false},
                          Case{"FireWire, this process", kInterfaceFireWire, kInfoFlagLocal, true},
                          Case{"network, this process", kInterfaceNetwork, kInfoFlagLocal, true}})
    {
        ServerDescriptor descriptor;
        descriptor.title = c.name;
        descriptor.flags = c.interfaceType;
        ServerInfo info;
        info.infoFlags = c.infoFlags;
        auto description = SharedPtr<ServerDescription>::adopt(new ServerDescription);
        description->assign(descriptor);
        description->assign(info);
        EXPECT_EQ(panel.acceptServer(*description), c.listed) << c.name;
    }
}

TEST(LauncherTest, AlwaysOnTopIsKeptInTheUserSettingsAndTogglingTwiceRestoresIt)
{
    Attributes& view =
        XmlSettings::getUserSettings().getSectionAttributes(String(LaunchPanel::kSettingsSection));
    const bool before = launchPanel().isAlwaysOnTop();
    EXPECT_TRUE(runViewCommand("Always On Top", true));

    ASSERT_TRUE(runViewCommand("Always On Top", false));
    EXPECT_NE(launchPanel().isAlwaysOnTop(), before);
    // The settings menu's entry shows the state, and the launcher's window is kept above with it.
    const int32 shown = menuEntryState(QXApplication::kSettingsMenu, "Always On Top");
    ASSERT_GE(shown, 0);
    EXPECT_TRUE(shown & IMenu::kItemCheckable);
    EXPECT_EQ((shown & IMenu::kItemChecked) != 0, !before);
    application().openLauncher();
    ASSERT_TRUE(launcherWindow());
    EXPECT_EQ(launcherWindow()->window->isKeepAbove(), !before);
    Variant stored;
    ASSERT_TRUE(view.getAttribute(stored, CString(LaunchPanel::kAlwaysOnTopKey)));
    EXPECT_EQ(stored.asInt64() != 0, !before);

    // A restart reads what was stored.
    launcher().stop();
    launcher().start();
    EXPECT_NE(launchPanel().isAlwaysOnTop(), before);

    ASSERT_TRUE(runViewCommand("Always On Top", false));
    ASSERT_TRUE(view.getAttribute(stored, CString(LaunchPanel::kAlwaysOnTopKey)));
    EXPECT_EQ(stored.asInt64() != 0, before);
    EXPECT_EQ(launchPanel().isAlwaysOnTop(), before);
    EXPECT_EQ(launcherWindow()->window->isKeepAbove(), before);
    EXPECT_EQ((menuEntryState(QXApplication::kSettingsMenu, "Always On Top") & IMenu::kItemChecked) != 0,
              before);
}

// What the logger hears while it is added.
class LoggedEvents final : public ILogSink
{
public:
    LoggedEvents() { GetLogger().addSink(this); }
    ~LoggedEvents() { GetLogger().removeSink(this); }
    void logEvent(const LogRecord& record) override { events.emplace_back(record.severity, record.message); }
    std::vector<std::pair<int32, std::string>> events;
};

TEST(LauncherTest, AConnectivityErrorIsLoggedOnceWithSeverityOne)
{
    const std::string text = "Limited or no connectivity to \"QX-C32 Demo\".";
    LoggedEvents logged;
    launchPanel().setError(fromUtf8(text));
    ASSERT_TRUE(pumpUntil([&] { return !launchPanel().hasErrors(); }));
    EXPECT_EQ(logged.events, (std::vector<std::pair<int32, std::string>>{{1, text}}));
}

TEST(LauncherTest, OnlyTheNetworkLibrarysReportsMeantForTheUserAreLogged)
{
    // A FireWire mixer's device says so when its mailbox never empties.
    const std::string text = "Korvia C32NX: the mixer's mailbox never empties";
    LoggedEvents logged;
    QXReportMessage(kReportDebug, "Session %d from %s for server %d", 3, "127.0.0.1", 1);
    QXReportMessage(kReportLogged, "%s", text.c_str());
    EXPECT_EQ(logged.events, (std::vector<std::pair<int32, std::string>>{{1, text}}));
}

TEST(LauncherTest, ViewCommandsAreEnabledByWhatTheyNeed)
{
    // No device listed: nothing to show or close.
    EXPECT_FALSE(runViewCommand("Show All Devices", true));
    EXPECT_FALSE(runViewCommand("Close All Devices", true));
    // The controller report opens whenever asked; the channel map needs a FireWire family,
    // which the bus device manager holds only while it runs.
    EXPECT_TRUE(runViewCommand("OHCI Info", true));
    BusDeviceManager& bus = BusDeviceManager::instance();
    bus.stop();
    EXPECT_FALSE(runViewCommand("WDM Setup", true));
    EXPECT_EQ(menuEntryState(QXApplication::kSettingsMenu, "WDM Setup") & IMenu::kItemEnabled, 0);
    EXPECT_FALSE(chooseMenuEntry(QXApplication::kSettingsMenu, "WDM Setup"));
    EXPECT_EQ(ProgramWindows::instance().find(WdmChMapComponent::kName), nullptr);
    bus.start();
    ASSERT_EQ(bus.countFamilies(), 1) << "the FireWire family from the build's hwaccess folder";
    EXPECT_TRUE(runViewCommand("WDM Setup", true));
    EXPECT_NE(menuEntryState(QXApplication::kSettingsMenu, "WDM Setup") & IMenu::kItemEnabled, 0);

    ControlPanelItem* demo = switchC32DemoOn();
    ASSERT_NE(demo, nullptr);
    EXPECT_TRUE(runViewCommand("Show All Devices", false));
    ASSERT_TRUE(pumpUntil([&] { return ProgramWindows::instance().isShown(demo->getWindow()); }));
    EXPECT_TRUE(runViewCommand("Close All Devices", false));
    EXPECT_FALSE(ProgramWindows::instance().isShown(demo->getWindow()));
    EXPECT_NE(demo->getPanel(), nullptr); // still connected

    EXPECT_TRUE(runViewCommand("Hide Launcher", false));
    EXPECT_FALSE(ProgramWindows::instance().isShown(launcherWindow()));
    EXPECT_TRUE(runViewCommand("Show Launcher", false));
    EXPECT_TRUE(ProgramWindows::instance().isShown(launcherWindow()));
    demo->close(true);
    switchC32DemoOff();
}

} // namespace

namespace
{

// The launcher's menu box of that title ("FILE", "SETTINGS", "DEMO").
Control* menuBox(const std::string& title)
{
    Control* found = nullptr;
    forEachView(*launcherWindow()->window->getContent(),
                [&](View& view)
                {
                    if (auto* control = dynamic_cast<Control*>(&view);
                        control && control->getTitle() == title)
                        found = control;
                });
    return found;
}

// A click on the view as the user makes it, through the launcher's window.
void click(View& view)
{
    const Rect place = view.getWindowRect();
    const Point centre{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
    Window& window = *launcherWindow()->window;
    window.dispatchMouseDown(centre);
    window.dispatchMouseUp(centre);
}

// The menus the headless presenter was asked to show since the script was reset.
std::vector<std::string> shownMenus()
{
    std::vector<std::string> menus;
    IScriptedService& script = GetHeadlessDialogScript();
    for (int32 i = 0; i < script.countRequests(); ++i)
    {
        char text[1024] = {};
        int32 kind = -1;
        script.getRequest(i, kind, text, sizeof(text));
        if (kind == kHeadlessDialogMenu)
            menus.push_back(text);
    }
    return menus;
}

// The place of the entry among the menu's commands (from 1), as the headless presenter counts.
int32 commandNumber(const char* menuName, const std::string& title)
{
    int32 number = 0;
    for (const std::string& entry : menuTitles(menuName))
        if (entry != "-" && (++number, entry == title))
            return number;
    return 0;
}

constexpr const char* kR32DemoEntry = "Korvia R32 NX";
constexpr const char* kR32DemoName = "Korvia R32 NX Demo";

} // namespace

// The box titled DEMO is the menu: a click on it opens the menu of the demo devices (no label
// lies over it), and its rack entry switches the R32 demo on, which the menu then checks.
TEST(LauncherTest, AClickOnDemoOpensItsMenuWhoseRackEntrySwitchesTheRackDemoOnChecked)
{
    Control* demo = menuBox("DEMO");
    ASSERT_NE(demo, nullptr);
    ASSERT_NE(menuBox("FILE"), nullptr);
    const int32 entry = commandNumber(QXApplication::kDemoMenu, kR32DemoEntry);
    ASSERT_GT(entry, 0);
    IScriptedService& script = GetHeadlessDialogScript();
    script.resetScript();
    script.queueAnswer(entry);
    click(*demo);
    ASSERT_EQ(shownMenus().size(), 1u);
    EXPECT_NE(shownMenus()[0].find(kR32DemoEntry), std::string::npos) << shownMenus()[0];
    ASSERT_TRUE(pumpUntil([] { return findEntry(kR32DemoName) != nullptr; }));
    EXPECT_TRUE(menuEntryState(QXApplication::kDemoMenu, kR32DemoEntry) & IMenu::kItemChecked);

    // Opened again, the menu shows the check mark; the FILE box opens the file menu.
    script.resetScript();
    script.queueAnswer(0);
    click(*demo);
    script.queueAnswer(0);
    click(*menuBox("FILE"));
    ASSERT_EQ(shownMenus().size(), 2u);
    EXPECT_NE(shownMenus()[0].find(std::string("[x] ") + kR32DemoEntry), std::string::npos)
        << shownMenus()[0];
    EXPECT_NE(shownMenus()[1].find("Quit"), std::string::npos) << shownMenus()[1];
    auto* headless = static_cast<HeadlessWindow*>(launcherWindow()->window.get());
    EXPECT_TRUE(headless->renderToPng("launcher-rack-demo.png"));
    script.resetScript();

    ASSERT_TRUE(chooseMenuEntry(QXApplication::kDemoMenu, kR32DemoEntry));
    EXPECT_TRUE(pumpUntil([] { return launcher().countItems() == 0; }));
}

// Command+T (Ctrl+T on Linux) opens every listed device, Command+Y closes their windows; a row's
// "openWindow" follows its panel window, which is titled by the entry's frame title.
TEST(LauncherTest, ShowAndCloseAllDevicesByTheirKeysAndTheRowsFollowTheWindows)
{
    char category[64] = {}, name[64] = {};
    ASSERT_EQ(
        GetCommandTable().findCommandForKey("Command+T", category, sizeof(category), name, sizeof(name)),
        kResultOk);
    EXPECT_EQ(std::string(category) + "/" + name, "View/Show All Devices");
    char closeCategory[64] = {}, closeName[64] = {};
    ASSERT_EQ(GetCommandTable().findCommandForKey("Command+Y", closeCategory, sizeof(closeCategory),
                                                  closeName, sizeof(closeName)),
              kResultOk);
    EXPECT_EQ(std::string(closeCategory) + "/" + closeName, "View/Close All Devices");

    ControlPanelItem* entry = switchC32DemoOn();
    ASSERT_NE(entry, nullptr);
    IParameter* openWindow = entry->findParameter(CString("openWindow"));
    ASSERT_NE(openWindow, nullptr);
    EXPECT_EQ(openWindow->getNormalized(), 0.f);

    ASSERT_TRUE(GetCommandTable().interpretCommand(CommandMsg{CString(category), CString(name)},
                                                   ICommandTable::kExecute));
    ASSERT_TRUE(pumpUntil(
        [&] { return entry->getWindow() && ProgramWindows::instance().isShown(entry->getWindow()); }));
    Variant pressed;
    openWindow->getValue(pressed);
    EXPECT_EQ(pressed.asInt(), 1);
    String frameTitle;
    entry->findParameter(CString("frameTitle"))->getString(frameTitle);
    EXPECT_EQ(entry->getWindow()->window->getTitle(), frameTitle.toUtf8());
    EXPECT_EQ(entry->getWindow()->window->getTitle(), kC32DemoName);

    ASSERT_TRUE(GetCommandTable().interpretCommand(CommandMsg{CString(closeCategory), CString(closeName)},
                                                   ICommandTable::kExecute));
    EXPECT_FALSE(ProgramWindows::instance().isShown(entry->getWindow()));
    openWindow->getValue(pressed);
    EXPECT_EQ(pressed.asInt(), 0);
    // The panel stays connected: opening it again shows its window and presses the row.
    entry->open();
    openWindow->getValue(pressed);
    EXPECT_EQ(pressed.asInt(), 1);
    // Closed by the user: the row is released as well.
    ProgramWindows::instance().closedByUser(*entry->getWindow()->window);
    openWindow->getValue(pressed);
    EXPECT_EQ(pressed.asInt(), 0);
    entry->close(true);
    switchC32DemoOff();
}

// FILE's "Open Recent", after "Close All Devices": disabled while no device was opened (the
// C32 demo listed but not opened yet), then it brings back the C32 panel the user closed, whether
// its window was closed or its entry.
TEST(LauncherTest, OpenRecentInTheFileMenuIsDisabledUntilADeviceWasOpenedAndReopensTheClosedC32)
{
    ASSERT_EQ(launcher().countItems(), 0);
    const std::vector<std::string> titles = menuTitles(QXApplication::kFileMenu);
    const auto closeAll = std::find(titles.begin(), titles.end(), "Close All Devices");
    ASSERT_NE(closeAll, titles.end());
    ASSERT_NE(closeAll + 1, titles.end());
    EXPECT_EQ(*(closeAll + 1), "Open Recent");
    IScriptedService& script = GetHeadlessDialogScript();
    // The FILE menu as the user opens it, choosing its n-th command (0: none).
    const auto chooseFromFile = [&](int32 command)
    {
        script.resetScript();
        script.queueAnswer(command);
        click(*menuBox("FILE"));
        const std::vector<std::string> shown = shownMenus();
        return shown.empty() ? std::string() : shown.front();
    };
    EXPECT_NE(chooseFromFile(0).find("|(Open Recent)|"), std::string::npos);

    ControlPanelItem* entry = switchC32DemoOn();
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(chooseFromFile(0).find("|(Open Recent)|"), std::string::npos);
    const int32 openRecent = commandNumber(QXApplication::kFileMenu, "Open Recent");
    ASSERT_GT(openRecent, 0);
    // Choosing the disabled entry opens nothing.
    chooseFromFile(openRecent);
    settle();
    EXPECT_EQ(entry->getWindow(), nullptr);

    ProgramWindows& windows = ProgramWindows::instance();
    chooseFromFile(commandNumber(QXApplication::kFileMenu, "Show All Devices"));
    ASSERT_TRUE(pumpUntil([&] { return entry->getWindow() && windows.isShown(entry->getWindow()); }));
    windows.closedByUser(*entry->getWindow()->window);
    ASSERT_FALSE(windows.isShown(entry->getWindow()));
    const std::string offered = chooseFromFile(openRecent);
    EXPECT_NE(offered.find("|Open Recent|"), std::string::npos) << offered;
    EXPECT_TRUE(pumpUntil([&] { return entry->getWindow() && windows.isShown(entry->getWindow()); }));

    entry->close(true);
    ASSERT_EQ(entry->getWindow(), nullptr);
    chooseFromFile(openRecent);
    EXPECT_TRUE(pumpUntil([&] { return entry->getWindow() && windows.isShown(entry->getWindow()); }));
    EXPECT_TRUE(pumpUntil([&] { return entry->getSyncState() == IControlPanel::kSyncCompleted; }));
    script.resetScript();
    entry->close(true);
    switchC32DemoOff();
}

// Where the user put the launcher and a panel window is kept in the user settings when the
// window goes, and a window made again for the same id appears there.
TEST(LauncherTest, WindowPositionsAreKeptInTheUserSettingsAndRestored)
{
    ProgramWindows& windows = ProgramWindows::instance();
    ControlPanelItem* entry = switchC32DemoOn();
    ASSERT_NE(entry, nullptr);
    entry->open();
    ASSERT_TRUE(pumpUntil([&] { return entry->getWindow() && windows.isShown(entry->getWindow()); }));
    const std::string panelId = entry->getWindow()->id;
    entry->getWindow()->window->setPosition({321, 123});
    entry->close(true);
    EXPECT_EQ(windows.find(panelId), nullptr);
    Attributes& stored =
        XmlSettings::getUserSettings().getSectionAttributes(String(ProgramWindows::kPositionsSection));
    bool found = false;
    for (int32 i = 0; i < stored.countAttributes(); ++i)
    {
        Variant value;
        stored.getAttributeValue(value, i);
        found = found || value.asString().toUtf8() == "321,123";
    }
    EXPECT_TRUE(found);

    entry->open();
    ASSERT_TRUE(pumpUntil([&] { return entry->getWindow() != nullptr; }));
    EXPECT_EQ(entry->getWindow()->window->getPosition(), (Point{321, 123}));
    entry->close(true);

    launcherWindow()->window->setPosition({40, 50});
    windows.releaseWindow(launcherWindow());
    ASSERT_EQ(launcherWindow(), nullptr);
    application().openLauncher();
    ASSERT_NE(launcherWindow(), nullptr);
    EXPECT_EQ(launcherWindow()->window->getPosition(), (Point{40, 50}));
    EXPECT_TRUE(windows.isShown(launcherWindow()));
    switchC32DemoOff();
}

// A panel window without a stored place opens centred on the work area of the monitor that
// holds the launcher, shrunk to fit a monitor smaller than the panel: none of it lies off that
// work area.
TEST(LauncherTest, APanelWithoutAStoredPlaceOpensCentredOnTheLaunchersMonitorShrunkToFit)
{
    const Rect small{1920, 24, 2944, 768};
    SetHeadlessMonitors({HeadlessMonitor{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1.f},
                         HeadlessMonitor{{1920, 0, 2944, 768}, small, 1.f}});
    Attributes& stored =
        XmlSettings::getUserSettings().getSectionAttributes(String(ProgramWindows::kPositionsSection));
    const CString key("window_Korvia_R32_NX_Demo");
    stored.removeAttribute(key);
    const Point launcherWasAt = launcherWindow()->window->getPosition();
    launcherWindow()->window->setPosition({2000, 100});

    ProgramWindows& windows = ProgramWindows::instance();
    ASSERT_TRUE(chooseMenuEntry(QXApplication::kDemoMenu, kR32DemoEntry));
    ASSERT_TRUE(pumpUntil([] { return findEntry(kR32DemoName) != nullptr; }));
    ControlPanelItem* rack = findEntry(kR32DemoName);
    rack->open();
    ASSERT_TRUE(pumpUntil([&] { return rack->getWindow() && windows.isShown(rack->getWindow()); }));
    const Rect frame = rack->getWindow()->window->getFrame();
    EXPECT_EQ(frame, small) << frame.left << "," << frame.top << " " << frame.getWidth() << "x"
                            << frame.getHeight();

    rack->close(true);
    ASSERT_TRUE(chooseMenuEntry(QXApplication::kDemoMenu, kR32DemoEntry));
    EXPECT_TRUE(pumpUntil([] { return launcher().countItems() == 0; }));
    stored.removeAttribute(key);
    launcherWindow()->window->setPosition(launcherWasAt);
    SetHeadlessMonitors({});
}

// FILE -> "About Consolo NX..." shows the theme's about box as a modal dialog.
TEST(LauncherTest, AboutInTheFileMenuShowsTheAboutBox)
{
    const int32 about = commandNumber(QXApplication::kFileMenu, "About Consolo NX...");
    ASSERT_GT(about, 0);
    IScriptedService& script = GetHeadlessDialogScript();
    script.resetScript();
    script.queueAnswer(about);
    click(*menuBox("FILE"));
    settle();
    std::vector<std::string> dialogs;
    for (int32 i = 0; i < script.countRequests(); ++i)
    {
        char text[1024] = {};
        int32 kind = -1;
        script.getRequest(i, kind, text, sizeof(text));
        if (kind == kHeadlessDialogView)
            dialogs.push_back(text);
    }
    script.resetScript();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].substr(0, dialogs[0].find('|')), "AboutApplication");
}

// The first window of a tab family (the rack mixers) gets a frame of its own: it once took the
// frame of the program's first window, so opening the R32 demo hid the launcher.
TEST(LauncherTest, OpeningAndClosingTheRackDemoLeavesTheLauncherShown)
{
    ProgramWindows& windows = ProgramWindows::instance();
    ASSERT_TRUE(chooseMenuEntry(QXApplication::kDemoMenu, kR32DemoEntry));
    ASSERT_TRUE(pumpUntil([] { return findEntry(kR32DemoName) != nullptr; }));
    ControlPanelItem* rack = findEntry(kR32DemoName);
    rack->open();
    ASSERT_TRUE(pumpUntil([&] { return rack->isSynchronized() && windows.isShown(rack->getWindow()); }));
    EXPECT_TRUE(windows.isShown(launcherWindow()));
    EXPECT_NE(rack->getWindow()->frame, launcherWindow()->frame);
    rack->close(true);
    EXPECT_TRUE(windows.isShown(launcherWindow()));
    ASSERT_TRUE(chooseMenuEntry(QXApplication::kDemoMenu, kR32DemoEntry));
    EXPECT_TRUE(pumpUntil([] { return launcher().countItems() == 0; }));
}

// The launcher stays 300 wide and fits its height to its rows: one row's room when the list is
// empty or holds one device, two rows' when a second device is listed.
TEST(LauncherTest, TheLauncherIs300WideAndFitsItsHeightToItsRows)
{
    constexpr int32 kListTop = 136; // the menus' bar and the audio properties above the list
    Window& window = *launcherWindow()->window;
    ASSERT_EQ(launcher().countItems(), 0);
    EXPECT_EQ(window.getWidth(), 300);
    EXPECT_EQ(window.getHeight(), kListTop + NetworkListView::kDefaultRowHeight);
    ASSERT_NE(switchC32DemoOn(), nullptr);
    EXPECT_EQ(window.getHeight(), kListTop + NetworkListView::kDefaultRowHeight);
    ASSERT_TRUE(chooseMenuEntry(QXApplication::kDemoMenu, kR32DemoEntry));
    ASSERT_TRUE(pumpUntil([] { return launcher().countItems() == 2; }));
    EXPECT_EQ(window.getWidth(), 300);
    EXPECT_EQ(window.getHeight(), kListTop + 2 * NetworkListView::kDefaultRowHeight);
    EXPECT_TRUE(static_cast<HeadlessWindow&>(window).renderToPng("launcher-two-devices.png"));
    ASSERT_TRUE(chooseMenuEntry(QXApplication::kDemoMenu, kR32DemoEntry));
    switchC32DemoOff();
    EXPECT_EQ(window.getHeight(), kListTop + NetworkListView::kDefaultRowHeight);
}

namespace
{

constexpr const char* kIndexedClassID = "{5A17E000-0000-4000-8000-0000000000C3}";

std::vector<std::string> presetTitles(IPresetManager& manager, IAttributes& query)
{
    auto list = SharedPtr<IUnknownList>::adopt(manager.getPresets(&query, nullptr));
    if (!list)
        return {"<no list>"};
    std::vector<std::string> titles;
    auto iterator = SharedPtr<IUnknownIterator>::adopt(list->createIterator());
    while (!iterator->done())
        if (UnknownPtr<IPreset> preset(iterator->nextUnknown()); preset)
            titles.push_back(preset->getName().toUtf8());
    return titles;
}

} // namespace

// A preset put into the user's preset folder behind the program's back is listed once the user
// re-indexes from the SETTINGS menu, and its removal once more; with the store switched off
// the entry leaves the store alone.
TEST(LauncherTest, ReIndexPresetsFromTheSettingsMenuBringsTheStoreInLineWithTheFolder)
{
    auto* manager = dynamic_cast<PresetManager*>(
        UnknownPtr<IPresetManager>(GetObjectTable().getObjectByName(PresetManager::kObjectName)).get());
    ASSERT_NE(manager, nullptr) << "the program publishes its preset manager";
    const bool wasEnabled = manager->isStoreEnabled();

    // A title of this run only: the store outlives the test program.
    static int32 runs = 0;
    const std::string title = "Indexed " + std::to_string(::getpid()) + "-" + std::to_string(++runs);
    Attributes meta;
    PresetMetaAttributes info(meta);
    info.setText(PresetMetaAttributes::kClassIDKey, String(kIndexedClassID));
    info.setText(PresetMetaAttributes::kClassNameKey, String("Indexed"));
    info.setTitle(String::fromUTF8(title.c_str()));
    Url url;
    ASSERT_TRUE(PresetPackageHandler::instance().getWriteLocation(url, &meta));
    url.descend(String::fromUTF8((title + ".preset").c_str()), IUrl::kFile);
    String nativePath;
    url.getNativePath(nativePath);
    const std::filesystem::path path(nativePath.toUtf8());
    std::filesystem::create_directories(path.parent_path());
    {
        auto preset = SharedPtr<IPreset>::adopt(PresetPackageHandler::instance().createPreset(url, &meta));
        auto data = makeShared<StorableObject>();
        ASSERT_TRUE(preset && preset->store(static_cast<IStorable*>(data.get())));
    }
    Attributes query;
    PresetMetaAttributes(query).setText(PresetMetaAttributes::kClassIDKey, String(kIndexedClassID));

    manager->setStoreEnabled(false);
    EXPECT_TRUE(chooseMenuEntry(QXApplication::kSettingsMenu, "Re-Index Presets"));
    manager->setStoreEnabled(true);
    EXPECT_EQ(presetTitles(*manager, query), std::vector<std::string>{})
        << "the switched-off store was not scanned";

    EXPECT_TRUE(chooseMenuEntry(QXApplication::kSettingsMenu, "Re-Index Presets"));
    EXPECT_EQ(presetTitles(*manager, query), std::vector<std::string>{title});

    std::filesystem::remove(path);
    EXPECT_TRUE(chooseMenuEntry(QXApplication::kSettingsMenu, "Re-Index Presets"));
    EXPECT_EQ(presetTitles(*manager, query), std::vector<std::string>{});
    manager->setStoreEnabled(wasEnabled);
}
