// The launcher in the program: its window built from the program's theme (the application's
// three menus above the device list), the list's filter of network duplicates, and "Always On
// Top" kept in the user settings.
#include "app/controlpanelitem.h"
#include "app/devicefilter.h"
#include "app/launchpanel.h"
#include "app/networklistview.h"
#include "app/programwindows.h"
#include "app/qxapplication.h"
#include "app/tests/programtestsupport.h"
#include "componenttree/modeltext.h"
#include "componenttree/networkitem.h"
#include "componenttree/networkitemcollection.h"
#include "componenttree/serverdescription.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/settings/settings.h"
#include "platform/zykgui/commandmsg.h"
#include "platform/zykgui/controls.h"
#include "platform/zykgui/headlesswindow.h"
#include "platform/zykgui/imenu.h"
#include "platform/zykgui/listview.h"
#include "platform/zyksystem/ilogger.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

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
    return ProgramWindows::instance().find(QXApplication::kLauncherWindow);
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

TEST(LauncherTest, ViewCommandsAreEnabledByWhatTheyNeed)
{
    // No device listed: nothing to show or close.
    EXPECT_FALSE(runViewCommand("Show All Devices", true));
    EXPECT_FALSE(runViewCommand("Close All Devices", true));
    // No bus device family on this system, and no controller report to show.
    EXPECT_FALSE(runViewCommand("WDM Setup", true));
    EXPECT_FALSE(runViewCommand("OHCI Info", true));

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
