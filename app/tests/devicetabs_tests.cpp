// Device tabs in the program: two rack mixers announced in-process share one panel frame with a
// tab per device, choosing a tab switches the frame, closing the shown device's entry brings the
// other into the frame, and a console keeps a frame of its own.
#include "app/launcher/controlpanelitem.h"
#include "app/launcher/controlpanelmanager.h"
#include "app/launcher/devicetabs.h"
#include "app/launcher/tabselectorview.h"
#include "app/tests/programtestsupport.h"
#include "app/windows/programwindows.h"
#include "componenttree/client/icontrolpanel.h"
#include "componenttree/model/modeltext.h"
#include "componenttree/server/serverroot.h"
#include "framework/components/listparam.h"
#include "framework/core/archives/iattributes.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/object.h"
#include "platform/base/iviewfactory.h"
#include "platform/zykgui/views/tabview.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;

namespace
{

constexpr const char* kR32PanelClassId = "{49B355DA-B611-40A0-9955-EAB6F6DEACC7}";
constexpr const char* kR16PanelClassId = "{49B355DA-B612-40A0-9955-EAB6F6DEACB7}";
constexpr const char* kRackFamily = "RackMixer";

// Test panel classes under the rack panels' class UIDs, until the rack panels can be made: the
// test program registers them before the real plug-in loads, so they answer those UIDs. A panel
// is pending once connected and synchronised on its first idle call.
class TestRackPanel final : public Component, public IControlPanel
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IControlPanel, iid, object)
        return Component::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Component)

    tresult connect(IServerDescription*) override { return setState(kSyncPending); }
    tresult disconnect(bool) override { return setState(kSyncNone); }
    int32 getSyncState() override { return state; }
    void idle() override
    {
        if (state == kSyncPending)
            setState(kSyncCompleted);
    }
    void handleNetworkEvent(int32) override {}

private:
    int32 state = kSyncNone;

    tresult setState(int32 newState)
    {
        state = newState;
        Message changed("propertyChanged");
        signal(changed);
        return kResultOk;
    }
};

constexpr const char* kRackMetaClassId = "{BFF48807-FD1E-48A3-8AE6-626DC56A53F7}"; // its device icon

UIDBytes idOf(const char* text)
{
    UID id;
    id.fromCString(text);
    return id;
}

class TestRackPanelFactory final : public RefCounted<IClassFactory>
{
public:
    tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object) override
    {
        if (indexOf(classID) < 0)
            return kClassNotRegistered;
        auto panel = SharedPtr<TestRackPanel>::adopt(new TestRackPanel);
        return panel->queryInterface(iid, object);
    }
    void getVersion(ModuleVersion& version) override { version.title = String("test racks"); }
    int32 getNumClasses() override { return 2; }
    bool getClassDescription(ClassDesc& description, int32 index) override
    {
        if (index < 0 || index >= getNumClasses())
            return false;
        description.classID = idOf(kClassIds[index]);
        description.category = String("ControlPanel");
        description.name = String(index == 0 ? "Test R32" : "Test R16");
        return true;
    }
    bool getClassAttributes(IUnknown& list, const UIDBytes& classID, int32) override
    {
        UnknownPtr<IAttributes> attributes{&list};
        if (!attributes || indexOf(classID) < 0)
            return false;
        attributes->setAttribute(CString("DeviceFamily"), Variant(String(kRackFamily)), 0);
        attributes->setAttribute(CString("Class:MetaClassID"), Variant(String(kRackMetaClassId)), 0);
        return true;
    }

private:
    static constexpr const char* kClassIds[] = {kR32PanelClassId, kR16PanelClassId};
    static int32 indexOf(const UIDBytes& classID)
    {
        for (int32 i = 0; i < 2; ++i)
            if (idOf(kClassIds[i]) == classID)
                return i;
        return -1;
    }
};

[[maybe_unused]] const bool testRacksRegistered = []
{
    auto factory = SharedPtr<TestRackPanelFactory>::adopt(new TestRackPanelFactory);
    return GetPlugInManager().registerFactory(factory.get()) == kResultOk;
}();

// A server of the test announcing a device of the model class (version 1, as the classes are).
class AnnouncedDevice
{
public:
    AnnouncedDevice(const char* name, const char* classId)
        : title(std::string(name) + "/1"), identifier(std::string("tabs-") + name),
          server(makeShared<ServerRootComponent>())
    {
        ServerDescriptor descriptor;
        descriptor.title = title.c_str();
        descriptor.type = "AUD";
        descriptor.modelClassId = classId;
        descriptor.identifier = identifier.c_str();
        EXPECT_EQ(server->addToNetwork(descriptor, kServerLocalOnly), kResultOk);
    }
    ~AnnouncedDevice() { server->removeFromNetwork(); }

private:
    std::string title, identifier;
    SharedPtr<ServerRootComponent> server;
};

int32 propertyOf(IObject* object, const char* name)
{
    Variant value;
    return object && object->getProperty(value, CString(name)) ? int32(value.asInt64()) : -1;
}

bool isShown(ControlPanelItem* item)
{
    return item && ProgramWindows::instance().isShown(item->getWindow());
}

class DeviceTabsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (int32 i = 0; i < launcher().countItems(); ++i)
            launcher().getItem(i)->close(true);
    }
};

TEST_F(DeviceTabsTest, RackMixersShareOneFrameAndTheTabsSwitchIt)
{
    auto r32 = std::make_unique<AnnouncedDevice>("Rack R32", kR32PanelClassId);
    auto r16 = std::make_unique<AnnouncedDevice>("Rack R16", kR16PanelClassId);
    AnnouncedDevice console("Desk C32", kC32PanelClassId);
    ASSERT_TRUE(pumpUntil([] { return launcher().countItems() == 3; }));
    ControlPanelItem* first = findEntry("Rack R32");
    ControlPanelItem* second = findEntry("Rack R16");
    ControlPanelItem* desk = findEntry("Desk C32");
    ASSERT_TRUE(first && second && desk);

    DeviceTabsManager& tabs = DeviceTabsManager::instance();
    DeviceTabsManager::Family* family = tabs.getFamily(String(kRackFamily), false);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(propertyOf(family, "numTabs"), 2);
    EXPECT_EQ(propertyOf(family, "hasTabs"), 1);
    auto* tab0 = unknown_cast<DeviceTab>(family->getObject(CString("tab[0]")));
    auto* tab1 = unknown_cast<DeviceTab>(family->getObject(CString("tab[1]")));
    ASSERT_TRUE(tab0 && tab1);
    EXPECT_EQ(tab0->getItem(), first);
    EXPECT_EQ(tab1->getItem(), second);
    EXPECT_EQ(family->getObject(CString("tab[2]")), nullptr);
    EXPECT_EQ(family->getObject(CString("tab[x]")), nullptr);
    EXPECT_EQ(tabs.familyItems(kRackFamily), (std::vector<ControlPanelItem*>{first, second}));
    EXPECT_TRUE(tabs.familyItems("").empty());
    EXPECT_EQ(DeviceTabsManager::familyNameOf(*desk), "");

    // Both rack panels in one frame: the one opened last is shown.
    first->open();
    second->open();
    ASSERT_TRUE(first->getWindow() && second->getWindow());
    ASSERT_TRUE(pumpUntil([&] { return isShown(second); }));
    EXPECT_EQ(first->getWindow()->frame, second->getWindow()->frame);
    EXPECT_FALSE(isShown(first));
    EXPECT_EQ(tabs.findShownItem(*first), second);

    // Choosing the first tab brings its panel into the frame.
    auto* selector =
        static_cast<TabSelector*>(unknown_cast<Component>(family->getObject(CString("TabSelector"))));
    ASSERT_NE(selector, nullptr);
    selector->selectItem(second);
    IParameter* tabList = selector->findParameter(CString("tabs"));
    ASSERT_NE(tabList, nullptr);
    tabList->setValue(Variant(0), true);
    ASSERT_TRUE(pumpUntil([&] { return isShown(first); }));
    EXPECT_FALSE(isShown(second));
    EXPECT_EQ(first->getWindow()->frame, second->getWindow()->frame);
    EXPECT_EQ(selector->getSelected(), tab0);

    // A console has a frame of its own and stays out of the family's switching.
    desk->open();
    ASSERT_TRUE(pumpUntil([&] { return isShown(desk); }));
    EXPECT_NE(desk->getWindow()->frame, first->getWindow()->frame);
    EXPECT_TRUE(isShown(first));

    // Closing the shown device's entry brings the other one into the frame.
    first->close(true);
    EXPECT_TRUE(isShown(second));
    EXPECT_TRUE(isShown(desk));

    // The entries gone, the family stays without tabs.
    r32.reset();
    r16.reset();
    ASSERT_TRUE(pumpUntil([] { return launcher().countItems() == 1; }));
    EXPECT_EQ(propertyOf(family, "numTabs"), 0);
    EXPECT_EQ(propertyOf(family, "hasTabs"), 0);
    EXPECT_EQ(tabs.getFamily(String(kRackFamily), false), family);
}

// The family's tab bar, as a panel's form asks the host for it ("://hostapp/DeviceTabs/RackMixer",
// view "TabSelector"): one tab per rack titled by its device, a click brings that panel in.
TEST_F(DeviceTabsTest, TheFamilysTabBarShowsOneTabPerRackAndAClickOnATabSwitchesTheFrame)
{
    auto r32 = std::make_unique<AnnouncedDevice>("Rack R32", kR32PanelClassId);
    auto r16 = std::make_unique<AnnouncedDevice>("Rack R16", kR16PanelClassId);
    ASSERT_TRUE(pumpUntil([] { return launcher().countItems() == 2; }));
    ControlPanelItem* first = findEntry("Rack R32");
    ControlPanelItem* second = findEntry("Rack R16");
    ASSERT_TRUE(first && second);
    DeviceTabsManager::Family* family = DeviceTabsManager::instance().getFamily(String(kRackFamily), false);
    ASSERT_NE(family, nullptr);
    UnknownPtr<IViewFactory> published{GetObjectTable().getObjectByUrl("://hostapp/DeviceTabs/RackMixer")};
    ASSERT_TRUE(published);
    auto view =
        SharedPtr<IView>::adopt(published->createView(CString("TabSelector"), Variant(), {0, 0, 320, 24}));
    ASSERT_TRUE(view);
    auto* bar = dynamic_cast<TabSelectorView*>(View::fromIView(view.get()));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->getTabView(), nullptr);
    TabView& row = *bar->getTabView();
    EXPECT_EQ(row.countTabs(), 2);
    EXPECT_EQ(row.getTabTitle(0), "Rack R32");
    EXPECT_EQ(row.getTabTitle(1), "Rack R16");

    first->open();
    second->open();
    ASSERT_TRUE(pumpUntil([&] { return isShown(second); }));
    HeadlessWindow window(320, 24);
    window.setContent(View::fromIView(view.get()));
    window.render();
    EXPECT_TRUE(window.renderToPng("rack-tabs.png"));
    // Two tabs side by side, the second one's panel shown (in its own window the bar marks its
    // device as it first paints); a click on the first brings it in.
    bar->getSelector()->selectItem(second);
    const Rect tab = row.getTabRect(0);
    EXPECT_LE(tab.right, row.getTabRect(1).left);
    window.dispatchMouseDown({(tab.left + tab.right) / 2, 12});
    window.dispatchMouseUp({(tab.left + tab.right) / 2, 12});
    ASSERT_TRUE(pumpUntil([&] { return isShown(first); }));
    EXPECT_FALSE(isShown(second));
    window.setContent(nullptr);
}

} // namespace
