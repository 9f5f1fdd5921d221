// The program in one process, with the real panel plug-in: the DEMO menu switches the C32 demo
// on, the launcher lists it, opening the entry makes the C32 panel by the model's class and its
// window, the panel synchronises, and closing it tells the demo. Servers of the test itself
// stand for devices of other versions and for more devices than the panel limit allows. A panel
// window too tall for its monitor opens smaller.
#include "app/devices/demodevicemanager.h"
#include "app/launcher/controlpanelitem.h"
#include "app/launcher/controlpanelmanager.h"
#include "app/launcher/networklistview.h"
#include "app/program/qxapplication.h"
#include "app/programnames.h"
#include "app/tests/programtestsupport.h"
#include "app/windows/programwindows.h"
#include "componenttree/client/controlpanel.h"
#include "componenttree/client/icontrolpanel.h"
#include "componenttree/model/modeltext.h"
#include "componenttree/server/serverroot.h"
#include "framework/core/containers/objectnode.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/object.h"
#include "platform/base/icomponent.h"
#include "platform/base/icontroller.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;

namespace
{

// The "syncState" of an entry each time it signals a change.
class SyncStates final : public Uncounted<IObserver>
{
public:
    explicit SyncStates(ControlPanelItem& item) : item(item) { item.addObserver(this); }
    ~SyncStates() { item.removeObserver(this); }
    std::vector<int32> states;

    void notify(ISubject*, IMessage& message) override
    {
        if (isMessage(message, "propertyChanged") && (states.empty() || states.back() != item.getSyncState()))
            states.push_back(item.getSyncState());
    }

private:
    ControlPanelItem& item;
};

std::string uidText(const UIDBytes& id)
{
    String text;
    UID(id).toString(text);
    return text.toUtf8();
}

int32 propertyOf(IUnknown* object, const char* name)
{
    UnknownPtr<IObject> target{object};
    Variant value;
    if (!target || !target->getProperty(value, CString(name)))
        return -1;
    return value.asInt();
}

// The running C32 demo's server component.
IUnknown* runningDemo()
{
    DemoDeviceManager& demos = DemoDeviceManager::instance();
    const int32 index = demos.findDevice(String(kC32DemoEntry));
    DemoDevice* device = demos.getDevice(index);
    return device ? device->getInstance() : nullptr;
}

// The parameter at a path below the running demo ("line/ch1/volume").
IParameter* demoParameter(const char* channelPath, const char* name)
{
    UnknownPtr<IObjectNode> root{runningDemo()};
    IObjectNode* channel = root ? root->lookupChild(String(channelPath)) : nullptr;
    UnknownPtr<IController> controller{channel};
    return controller ? controller->findParameter(CString(name)) : nullptr;
}

double valueOf(IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.asDouble();
}

// A device of the test: a server with an empty tree (of the given root, else a plain one) that
// names the C32 panel class and runs the given version.
class TestDevice
{
public:
    TestDevice(const std::string& name, const char* version, const std::string& classId = kC32PanelClassId,
               SharedPtr<ServerRootComponent> root = nullptr)
        : title(name + "/" + version), identifier("test-" + name), classId(classId),
          server(root ? root : makeShared<ServerRootComponent>())
    {
        ServerDescriptor descriptor;
        descriptor.title = title.c_str();
        descriptor.type = "AUD";
        descriptor.modelClassId = classId.c_str();
        descriptor.identifier = identifier.c_str();
        EXPECT_EQ(server->addToNetwork(descriptor, kServerLocalOnly), kResultOk);
    }
    ~TestDevice()
    {
        server->removeFromNetwork();
        pumpUntil([] { return true; });
    }

private:
    std::string title;
    std::string identifier;
    std::string classId;
    SharedPtr<ServerRootComponent> server;
};

// A mixer that answers each "Subscribe" with a tree no client can decode, or with its reply
// first and the tree kLateTreeMs later, as a busy mixer may.
class UnsyncedServer final : public ServerRootComponent
{
public:
    enum Answer
    {
        kUndecodable,
        kLate
    };
    static constexpr int32 kLateTreeMs = 500;

    explicit UnsyncedServer(Answer answer) : answer(answer) {}
    int32 subscribes = 0;

    void notify(ISubject* subject, IMessage& message) override
    {
        if (subject || !isMessage(message, kLateTree))
            return ServerRootComponent::notify(subject, message);
        if (ClientSubscription* client = findClient(getArg(message, 0).asInt()))
            ServerRootComponent::sendSynchronize(*client);
    }

protected:
    void sendSynchronize(ClientSubscription& client) override
    {
        ++subscribes;
        if (answer == kLate)
            return (new Message(kLateTree, Variant(client.clientId)))
                ->post(static_cast<IObserver*>(this), kLateTreeMs);
        static constexpr char kTruncated[] = "{\"id\":\"Synchronize\",\"line\":{";
        BodyPacket packet;
        packet.init(false, kTruncated, uint32(sizeof kTruncated - 1));
        packet.destinationId = client.clientId;
        sendToClient(packet);
    }

private:
    static constexpr const char* kLateTree = "lateTree";
    Answer answer;
};

// The failure the launcher's row of the entry shows; empty while its label is hidden.
std::string rowFailure(ControlPanelItem& item)
{
    ProgramWindow* window = ProgramWindows::instance().find(ProgramNames::kLauncherWindow);
    NetworkListView* list = nullptr;
    if (window)
        forEachView(*window->window->getContent(),
                    [&](View& view)
                    {
                        if (auto* found = dynamic_cast<NetworkListView*>(&view))
                            list = found;
                    });
    for (int32 i = 0; list && i < list->countRows(); ++i)
    {
        if (&list->getRow(i)->getItem() != &item)
            continue;
        std::string shown;
        forEachView(*list->getChild(i),
                    [&](View& view)
                    {
                        auto* label = dynamic_cast<Control*>(&view);
                        if (!label || view.getName() != "syncFailure" || !label->isVisible() ||
                            !label->getParameter())
                            return;
                        String text;
                        label->getParameter()->getString(text);
                        shown = text.toUtf8();
                    });
        return shown;
    }
    return "(no row)";
}

class ProgramTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (int32 i = 0; i < launcher().countItems(); ++i)
            launcher().getItem(i)->close(true);
        DemoDeviceManager& demos = DemoDeviceManager::instance();
        for (int32 i = 0; i < demos.countDevices(); ++i)
            demos.getDevice(i)->setEnabled(false);
        launcher().setMaxOpenPanels(-1);
        EXPECT_TRUE(pumpUntil([] { return launcher().countItems() == 0; }));
    }

    static ControlPanelItem* switchDemoOn()
    {
        EXPECT_TRUE(chooseMenuEntry(QXApplication::kDemoMenu, kC32DemoEntry));
        EXPECT_TRUE(pumpUntil([] { return findEntry(kC32DemoName) != nullptr; }));
        return findEntry(kC32DemoName);
    }
};

TEST_F(ProgramTest, DemoMenuOffersTheC32DemoAndItsEntryOpensASynchronisedPanelWindow)
{
    const std::vector<std::string> demos = menuTitles(QXApplication::kDemoMenu);
    ASSERT_NE(std::find(demos.begin(), demos.end(), kC32DemoEntry), demos.end());

    EXPECT_EQ(menuEntryState(QXApplication::kDemoMenu, kC32DemoEntry) & IMenu::kItemChecked, 0);
    ControlPanelItem* item = switchDemoOn();
    ASSERT_NE(item, nullptr);
    settle();
    EXPECT_EQ(launcher().countItems(), 1);
    // Its entry shows a check mark while the demo runs.
    EXPECT_TRUE(menuEntryState(QXApplication::kDemoMenu, kC32DemoEntry) & IMenu::kItemChecked);
    EXPECT_EQ(uidText(item->getDescription()->getModelClassId()), kC32PanelClassId);
    EXPECT_FALSE(item->isIncompatible());
    EXPECT_EQ(item->getSyncState(), IControlPanel::kSyncNone);

    SyncStates states(*item);
    item->open();
    ASSERT_NE(item->getPanel(), nullptr);
    ProgramWindow* window = item->getWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->group, ControlPanelManager::kWindowGroup);
    EXPECT_EQ(window->id, item->getName().toUtf8());
    ASSERT_TRUE(pumpUntil([&] { return item->getSyncState() == IControlPanel::kSyncCompleted; }));
    EXPECT_EQ(states.states,
              (std::vector<int32>{IControlPanel::kSyncPending, IControlPanel::kSyncCompleted}));
    // Synchronised, the pending open brought the window forward.
    EXPECT_TRUE(ProgramWindows::instance().isShown(window));
    EXPECT_EQ(propertyOf(runningDemo(), "numClients"), 1);

    // One strip per input of the C32, named as the demo names them and bound to the channel.
    auto* headless = static_cast<HeadlessWindow*>(window->window.get());
    headless->render();
    const std::vector<View*> strips = inputStrips(*headless);
    ASSERT_EQ(strips.size(), 32u);
    for (size_t i = 0; i < strips.size(); ++i)
    {
        std::map<std::string, Control*> bound = boundControls(*strips[i]);
        for (const char* name : {"username", "volume", "mute"})
            ASSERT_TRUE(bound.count(name)) << "strip " << i << " " << name;
        EXPECT_EQ(bound["username"]->getTooltipText(), "Ch. " + std::to_string(i + 1));
    }

    // A drag on the first fader reaches the demo.
    IParameter* onDemo = demoParameter("line/ch1", "volume");
    ASSERT_NE(onDemo, nullptr);
    const double before = valueOf(*onDemo);
    Control* fader = boundControls(*strips[0])["volume"];
    const Rect place = fader->getWindowRect();
    const int32 x = (place.left + place.right) / 2;
    headless->drag({x, place.bottom - 2}, {x, place.top + place.getHeight() / 4});
    const double moved = valueOf(*fader->getParameter());
    EXPECT_GT(moved, before);
    EXPECT_TRUE(pumpUntil([&] { return std::abs(valueOf(*onDemo) - moved) < 1e-4; })) << valueOf(*onDemo);

    // Only the window goes: the panel stays connected.
    ProgramWindows::instance().close(window);
    settle();
    EXPECT_FALSE(ProgramWindows::instance().isShown(window));
    EXPECT_EQ(item->getSyncState(), IControlPanel::kSyncCompleted);
    item->open();
    EXPECT_TRUE(ProgramWindows::instance().isShown(window));

    // Closing the entry tells the demo, which lets the panel go.
    item->close(true);
    EXPECT_EQ(item->getPanel(), nullptr);
    EXPECT_EQ(item->getWindow(), nullptr);
    EXPECT_EQ(item->getSyncState(), IControlPanel::kSyncNone);
    EXPECT_EQ(propertyOf(static_cast<IObject*>(item), "syncState"), IControlPanel::kSyncNone);
    EXPECT_TRUE(pumpUntil([] { return propertyOf(runningDemo(), "numClients") == 0; }));
}

TEST_F(ProgramTest, SwitchingTheDemoOffTakesItsEntryAway)
{
    ASSERT_NE(switchDemoOn(), nullptr);
    EXPECT_TRUE(chooseMenuEntry(QXApplication::kDemoMenu, kC32DemoEntry));
    EXPECT_EQ(runningDemo(), nullptr);
    EXPECT_TRUE(pumpUntil([] { return findEntry(kC32DemoName) == nullptr; }));
}

// The panel's window on a monitor whose work area is lower than the window: it opens as many steps
// of the panel workspace's "WindowHeight" smaller (the panel's theme gives the steps 500 to 1000
// pixels, 800 to begin with) as it needs to fit, and never below the lowest step.
TEST_F(ProgramTest, APanelWindowTallerThanItsMonitorsWorkAreaOpensStepsSmaller)
{
    struct Case
    {
        const char* name;
        int32 workAreaHeight;
        int32 step;
        int32 windowHeight;
    };
    const Case cases[] = {
        {"fits", 1040, 3, 800},
        {"a step too tall", 760, 2, 700},
        {"lower than the lowest step", 400, 0, 500},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetHeadlessMonitors(
            {HeadlessMonitor{{0, 0, 1920, c.workAreaHeight + 40}, {0, 0, 1920, c.workAreaHeight}, 1.f}});
        ControlPanelItem* item = switchDemoOn();
        ASSERT_NE(item, nullptr);
        item->open();
        ProgramWindow* window = item->getWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return item->getSyncState() == IControlPanel::kSyncCompleted; }));
        UnknownPtr<IController> workspace(
            GetObjectTable().getObjectByUrl("://Workspace/Korvia/Korvia/CustomParams"));
        IParameter* setting = workspace ? workspace->findParameter(CString("WindowHeight")) : nullptr;
        ASSERT_NE(setting, nullptr);
        EXPECT_TRUE(pumpUntil([&] { return window->window->getHeight() == c.windowHeight; }))
            << window->window->getHeight();
        Variant step;
        setting->getValue(step);
        EXPECT_EQ(step.asInt(), c.step);
        item->close(true);
        EXPECT_TRUE(chooseMenuEntry(QXApplication::kDemoMenu, kC32DemoEntry));
        EXPECT_TRUE(pumpUntil([] { return findEntry(kC32DemoName) == nullptr; }));
    }
    SetHeadlessMonitors({});
}

namespace
{

// The measurement servers the network announces, by identifier, as any client on it sees them.
class MeasurementServers final : public INetworkListener
{
public:
    MeasurementServers() { QXGetNetworkManager()->addListener(this); }
    ~MeasurementServers() { QXGetNetworkManager()->removeListener(this); }

    void serverAvailable(int32 serverId, const ServerDescriptor* descriptor) override
    {
        if (descriptor && descriptor->type && std::string(descriptor->type) == "VQE")
            servers[serverId] = {descriptor->identifier ? descriptor->identifier : "",
                                 descriptor->title ? descriptor->title : ""};
    }
    void serverUnavailable(int32 serverId) override { servers.erase(serverId); }

    bool announces(const std::string& identifier) const
    {
        for (const auto& [id, server] : servers)
            if (server.first == identifier)
                return server.second == "Sonalyx Server";
        return false;
    }

    std::map<int32, std::pair<std::string, std::string>> servers; // identifier, title
};

} // namespace

// The demo mixer gets its measurement server on the network, named after it, for as long as it
// runs.
TEST_F(ProgramTest, TheDemoHasAMeasurementServerWhileItRuns)
{
    MeasurementServers network;
    const std::string identifier = std::string(kC32DemoName) + ".vqe";
    ASSERT_NE(switchDemoOn(), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return network.announces(identifier); }));
    EXPECT_EQ(network.servers.size(), 1u);
    EXPECT_EQ(launcher().countItems(), 1) << "the measurement server is no mixer of the launcher";
    EXPECT_TRUE(chooseMenuEntry(QXApplication::kDemoMenu, kC32DemoEntry));
    EXPECT_TRUE(pumpUntil([&] { return network.servers.empty(); }));
}

// The demo's panel finds the demo's measurement server through the panel module's measurement
// client, and loses it when the demo goes.
TEST_F(ProgramTest, TheDemosPanelHasAMeasurementClientWhileTheDemoRuns)
{
    ControlPanelItem* item = switchDemoOn();
    ASSERT_NE(item, nullptr);
    item->open();
    ASSERT_NE(item->getPanel(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return item->getSyncState() == IControlPanel::kSyncCompleted; }));
    EXPECT_TRUE(pumpUntil([&] { return propertyOf(item->getPanel(), "isSonalyxAvailable") == 1; }));
    UnknownPtr<IObjectNode> panel{item->getPanel()};
    ASSERT_TRUE(panel);
    EXPECT_NE(panel->findChild(String("sonalyxClient")), nullptr);

    item->close(true);
    EXPECT_TRUE(chooseMenuEntry(QXApplication::kDemoMenu, kC32DemoEntry));
    EXPECT_TRUE(pumpUntil([] { return findEntry(kC32DemoName) == nullptr; }));
}

TEST_F(ProgramTest, DeviceOfAnotherVersionIsListedIncompatibleAndDoesNotOpen)
{
    TestDevice device("Korvia C32NX Old", "7");
    ASSERT_TRUE(pumpUntil([] { return findEntry("Korvia C32NX Old") != nullptr; }));
    ControlPanelItem* item = findEntry("Korvia C32NX Old");
    EXPECT_TRUE(item->isIncompatible());
    EXPECT_EQ(propertyOf(static_cast<IObject*>(item), "incompatible"), 1);
    EXPECT_EQ(item->getSyncState(), IControlPanel::kSyncFailed);
    item->open();
    EXPECT_EQ(item->getPanel(), nullptr);
    EXPECT_EQ(item->getWindow(), nullptr);
    EXPECT_EQ(item->getLastUsed(), 0);
}

TEST_F(ProgramTest, ThirdPanelOverALimitOfTwoClosesTheLeastRecentlyUsedAndOpenRecentOpensTheLatest)
{
    TestDevice first("Desk A", "1"), second("Desk B", "1"), third("Desk C", "1");
    ASSERT_TRUE(pumpUntil([] { return launcher().countItems() == 3; }));
    launcher().setMaxOpenPanels(2);
    CommandMsg openRecent{CString("Network"), CString("Open Recent"), nullptr, CommandMsg::kCheckOnly};
    EXPECT_FALSE(launcher().interpretCommand(openRecent));

    ControlPanelItem* a = findEntry("Desk A");
    ControlPanelItem* b = findEntry("Desk B");
    ControlPanelItem* c = findEntry("Desk C");
    a->open();
    advanceClock(10);
    b->open();
    advanceClock(10);
    EXPECT_EQ(launcher().countOpenPanels(), 2);
    c->open();
    EXPECT_EQ(launcher().countOpenPanels(), 2);
    EXPECT_EQ(a->getPanel(), nullptr);
    EXPECT_NE(b->getPanel(), nullptr);
    EXPECT_NE(c->getPanel(), nullptr);

    // The latest entry, closed, comes back through "Open Recent".
    c->close(true);
    EXPECT_TRUE(launcher().interpretCommand(openRecent));
    openRecent.flags = 0;
    EXPECT_TRUE(launcher().interpretCommand(openRecent));
    EXPECT_NE(c->getPanel(), nullptr);
    EXPECT_EQ(launcher().findUsed(false), c);
}

TEST_F(ProgramTest, ServerNamingAClassThatIsNoControlPanelGetsNoEntry)
{
    // The demo class is a class of the plug-in with an image of its model, but no control panel.
    DemoDeviceManager& demos = DemoDeviceManager::instance();
    DemoDevice* demo = demos.getDevice(demos.findDevice(String(kC32DemoEntry)));
    ASSERT_NE(demo, nullptr);
    TestDevice impostor("Impostor", "1", uidText(demo->getClassId()));
    TestDevice genuine("Genuine", "1");
    ASSERT_TRUE(pumpUntil([] { return findEntry("Genuine") != nullptr; }));
    settle();
    EXPECT_EQ(findEntry("Impostor"), nullptr);
    EXPECT_EQ(launcher().countItems(), 1);
}

TEST_F(ProgramTest, AnUndecodableTreeShowsOnTheRowAndIsAskedForOnceMoreAfterTwoSeconds)
{
    auto server = makeShared<UnsyncedServer>(UnsyncedServer::kUndecodable);
    TestDevice device("Desk Garbled", "1", kC32PanelClassId, server);
    ASSERT_TRUE(pumpUntil([] { return findEntry("Desk Garbled") != nullptr; }));
    ControlPanelItem* item = findEntry("Desk Garbled");
    EXPECT_EQ(rowFailure(*item), "");

    item->open();
    ASSERT_TRUE(pumpUntil([&] { return !rowFailure(*item).empty(); }));
    // Shown at once, before the one retry.
    EXPECT_EQ(rowFailure(*item), "Synchronisation failed: not JSON");
    EXPECT_EQ(item->getSyncState(), IControlPanel::kSyncPending);
    EXPECT_EQ(server->subscribes, 1);

    advanceClock(ControlPanel::kResubscribeDelayMs);
    ASSERT_TRUE(pumpUntil([&] { return server->subscribes == 2; }));
    settle();
    EXPECT_EQ(rowFailure(*item), "Synchronisation failed: not JSON");
    EXPECT_EQ(item->getSyncState(), IControlPanel::kSyncPending);
    // The second refusal stays on the row: no further retry.
    advanceClock(2 * ControlPanel::kResubscribeDelayMs);
    settle();
    EXPECT_EQ(server->subscribes, 2);
    EXPECT_EQ(rowFailure(*item), "Synchronisation failed: not JSON");

    // Reopened by the user, the entry starts afresh.
    item->close(true);
    EXPECT_EQ(rowFailure(*item), "");
    item->open();
    EXPECT_EQ(rowFailure(*item), "");
    EXPECT_TRUE(pumpUntil([&] { return server->subscribes == 3; }));
}

TEST_F(ProgramTest, ATreeThatFollowsTheReplyLateSynchronisesWithoutAFailure)
{
    auto server = makeShared<UnsyncedServer>(UnsyncedServer::kLate);
    TestDevice device("Desk Slow", "1", kC32PanelClassId, server);
    ASSERT_TRUE(pumpUntil([] { return findEntry("Desk Slow") != nullptr; }));
    ControlPanelItem* item = findEntry("Desk Slow");
    SyncStates states(*item);
    item->open();
    ASSERT_TRUE(pumpUntil([&] { return item->getSyncState() == IControlPanel::kSyncCompleted; }));
    EXPECT_EQ(states.states,
              (std::vector<int32>{IControlPanel::kSyncPending, IControlPanel::kSyncCompleted}));
    EXPECT_EQ(rowFailure(*item), "");
    EXPECT_EQ(server->subscribes, 1);
}

TEST_F(ProgramTest, MenusHoldTheirEntriesInOrder)
{
    EXPECT_EQ(menuTitles(QXApplication::kFileMenu),
              (std::vector<std::string>{"Show All Devices", "Close All Devices", "Open Recent", "-",
                                        "File Browser", "-", "About Consolo NX...", "-", "Quit"}));
    const std::vector<std::string> settings = menuTitles(QXApplication::kSettingsMenu);
    ASSERT_FALSE(settings.empty());
    EXPECT_EQ(settings.back(), "-");
    ASSERT_GE(settings.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(settings.end() - 5, settings.end()),
              (std::vector<std::string>{"Rescan Network", "-", "Re-Index Presets", "Update Plug-Ins", "-"}));
}

} // namespace
