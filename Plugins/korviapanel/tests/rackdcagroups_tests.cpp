// The rack panel's DCA filter groups: the group manager's commands on an R32 panel built from the
// model documents, with the group page's list view on the manager's list, and the group list
// rebuilt once, 100 ms after the mixer renames groups; the group page's form on a panel of the
// R32 demo, where editing an automatic group copies it whole.
#include "Plugins/korviapanel/rack/kvdcagroupmanager.h"
#include "Plugins/korviapanel/rack/kvfiltergroupcomponent.h"
#include "Plugins/korviapanel/rack/kvrackmodels.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "Plugins/korviapanel/tests/racktestsupport.h"
#include "componenttree/model/channelinspector.h"
#include "componenttree/model/consolocomponent.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;

class DcaGroupTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        GetMainLoop().setMainThread(); // the parameters then change at once
        ASSERT_TRUE(loadDefinitions());
    }

    FakeClock clock{1000};
    SharedPtr<VelkMixerComponent> r32 = makeShared<VelkMixerComponent>();
    KVDCAGroupManager* manager = nullptr;
    SharedPtr<ListView> listView = makeShared<ListView>(); // the group page's "filtergrouplist"

    void SetUp() override
    {
        GetMainLoop().setTickSource(&clock);
        ASSERT_EQ(r32->initialize(nullptr), kResultOk);
        deliverSignals();
        Object* found =
            unknown_cast<Object>(static_cast<IObjectNode*>(r32->findChild(String("DCAGroupManager"))));
        ASSERT_NE(found, nullptr);
        ASSERT_TRUE(found->isKindOf(KVDCAGroupManager::kClass));
        manager = static_cast<KVDCAGroupManager*>(found);
        listView->setModel(&manager->getList());
    }
    void TearDown() override
    {
        listView->setModel(nullptr);
        r32->terminate();
        GetMainLoop().setTickSource(nullptr);
    }

    KVFilterGroupComponent* group(const std::string& path)
    {
        Object* found =
            unknown_cast<Object>(static_cast<IObjectNode*>(r32->lookupChild(String(path.c_str()))));
        return found && found->isKindOf(KVFilterGroupComponent::kClass)
                   ? static_cast<KVFilterGroupComponent*>(found)
                   : nullptr;
    }
    IParameter* param(const std::string& path) { return r32->findParameterByPath(String(path.c_str())); }
    void name(const std::string& path, const char* text)
    {
        IParameter* parameter = param(path + "/name");
        ASSERT_NE(parameter, nullptr) << path;
        parameter->fromString(String(text), true);
    }
    void command(const char* name, int32 value = 1)
    {
        IParameter* parameter = manager->findParameter(CString(name));
        ASSERT_NE(parameter, nullptr) << name;
        parameter->setValue(Variant(value), true);
        deliverSignals();
    }
    // A click on the page's button of the command: pressed, then let go.
    void press(const char* name)
    {
        command(name, 1);
        command(name, 0);
    }
    // The deferred rebuilds and selections are due.
    void passTime(int64 milliseconds)
    {
        clock.now += milliseconds;
        deliverSignals();
    }
    int32 selectedRow() { return manager->getList().getFirstSelectedIndex(); }
    // The user clicks the group's row.
    void clickRow(int32 row)
    {
        listView->setFocusItem(ItemIndex::fromRow(row), true);
        deliverSignals();
    }
    std::vector<std::string> rows()
    {
        std::vector<std::string> titles;
        KVFilterGroupModel& list = manager->getList();
        for (int32 i = 0; i < list.countItems(); ++i)
            titles.push_back(list.getItemAt(i)->getTitle().toUtf8());
        return titles;
    }
};

TEST_F(DcaGroupTest, AddingNamesTheFirstFreeUserGroupAndEditsIt)
{
    name("filtergroup/ch1", "Drums");
    press("groupAdd");
    EXPECT_EQ(textOf(param("filtergroup/ch2/name")), "New Filter DCA");
    // Selected once the list shows it.
    EXPECT_EQ(selectedRow(), -1);
    passTime(KVFilterGroupModel::kRebuildDelayMilliseconds);
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"Drums", "New Filter DCA", KVFilterGroupModel::kSeparatorTitle}));
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(manager->getCurrentGroup(), group("filtergroup/ch2"));
    EXPECT_EQ(valueOf(manager->findParameter("groupEdit")), 1);
    EXPECT_EQ(valueOf(manager->findParameter("groupManagementView")), 1);
    EXPECT_EQ(manager->findFreeGroup(), group("filtergroup/ch3"));

    // Done ends editing; back to the master view also leaves the management view.
    press("groupStore");
    EXPECT_EQ(valueOf(manager->findParameter("groupEdit")), 0);
    command("groupMasterView", 1);
    EXPECT_EQ(valueOf(manager->findParameter("groupManagementView")), 0);
    EXPECT_EQ(selectedRow(), -1);

    // With every user group in use, adding does nothing.
    for (int32 i = 3; i <= 30; ++i)
        name("filtergroup/ch" + std::to_string(i), "G");
    press("groupAdd");
    EXPECT_EQ(manager->findFreeGroup(), nullptr);
    EXPECT_EQ(manager->getCurrentGroup(), group("filtergroup/ch2"));
}

TEST_F(DcaGroupTest, EditingAnAutoGroupCopiesItIntoAUserGroup)
{
    name("autofiltergroup/ch2", "~Drums");
    IParameter* member = param("autofiltergroup/ch2/line3");
    ASSERT_NE(member, nullptr);
    member->setValue(Variant(int32(1)), true);
    passTime(KVFilterGroupModel::kRebuildDelayMilliseconds);
    clickRow(1);
    EXPECT_EQ(manager->getCurrentGroup(), group("autofiltergroup/ch2"));
    EXPECT_EQ(valueOf(manager->findParameter("groupManagementView")), 1);
    command("groupEdit");
    EXPECT_EQ(textOf(param("filtergroup/ch1/name")), "Drums.user");
    passTime(KVFilterGroupModel::kRebuildDelayMilliseconds);
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"Drums.user", KVFilterGroupModel::kSeparatorTitle, "~Drums"}));
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(valueOf(param("filtergroup/ch1/line3")), 1);
    EXPECT_EQ(valueOf(param("filtergroup/ch1/line4")), 0);
    EXPECT_EQ(manager->getCurrentGroup(), group("filtergroup/ch1"));
    EXPECT_EQ(textOf(param("autofiltergroup/ch2/name")), "~Drums");

    // A user group is edited in place; deleting it resets its name and membership.
    command("groupEdit", 0);
    command("groupEdit");
    EXPECT_TRUE(group("filtergroup/ch2") && !group("filtergroup/ch2")->isConfigured());
    press("groupDeleteConfirm");
    EXPECT_EQ(textOf(param("filtergroup/ch1/name")), "");
    EXPECT_EQ(valueOf(param("filtergroup/ch1/line3")), 0);
    passTime(KVFilterGroupModel::kRebuildDelayMilliseconds);
    EXPECT_EQ(rows(), (std::vector<std::string>{KVFilterGroupModel::kSeparatorTitle, "~Drums"}));
}

TEST_F(DcaGroupTest, StepsThroughTheGroupsOverTheSeparatorAndFollowsTheStripsSelection)
{
    name("filtergroup/ch1", "Drums");
    name("filtergroup/ch3", "Keys");
    name("autofiltergroup/ch2", "~Vox");
    passTime(KVFilterGroupModel::kRebuildDelayMilliseconds);
    clickRow(1);
    EXPECT_EQ(manager->getCurrentGroup(), group("filtergroup/ch3"));
    Variant hasSelection;
    ASSERT_TRUE(manager->getProperty(hasSelection, "hasSelection"));
    EXPECT_EQ(hasSelection.asInt(), 1);

    struct Step
    {
        const char* command;
        int32 row;
        const char* group;
    };
    const Step steps[] = {{"nextGroup", 3, "autofiltergroup/ch2"},
                          {"nextGroup", 3, "autofiltergroup/ch2"}, // past the end: the view keeps its row
                          {"previousGroup", 1, "filtergroup/ch3"},
                          {"previousGroup", 0, "filtergroup/ch1"},
                          {"previousGroup", 0, "filtergroup/ch1"}}; // row -1 is no row
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.command);
        press(step.command);
        EXPECT_EQ(selectedRow(), step.row);
        EXPECT_EQ(manager->getCurrentGroup(), group(step.group));
    }

    // A group selected on its strip becomes the list's selection.
    param("filtergroup/ch3/select")->setValue(Variant(int32(1)), true);
    deliverSignals();
    EXPECT_EQ(manager->getCurrentGroup(), group("filtergroup/ch3"));
    EXPECT_EQ(selectedRow(), 1);

    // Leaving the management view clears the selection.
    command("groupManagementView", 0);
    EXPECT_EQ(selectedRow(), -1);
    ASSERT_TRUE(manager->getProperty(hasSelection, "hasSelection"));
    EXPECT_EQ(hasSelection.asInt(), 0);
}

TEST_F(DcaGroupTest, TheDcaInspectorListsTheGroupsAndFocusesTheCurrentOne)
{
    Vantorin::QX::ChannelInspector* inspector = r32->findChannelInspector(String("ChannelInspectorDCAGroup"));
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->getChannelCount(), 30 + 12);
    press("groupAdd");
    passTime(KVFilterGroupModel::kRebuildDelayMilliseconds);
    EXPECT_EQ(inspector->getFocusChannel(), group("filtergroup/ch1"));
}

TEST_F(DcaGroupTest, RenamesRebuildTheListOnce100MillisecondsLater)
{
    const std::vector<std::string> empty = {KVFilterGroupModel::kSeparatorTitle};
    EXPECT_EQ(rows(), empty);
    name("filtergroup/ch1", "Drums");
    name("filtergroup/ch3", "Keys");
    name("autofiltergroup/ch2", "~Vox");
    deliverSignals();
    EXPECT_TRUE(manager->getList().isRebuildPending());
    clock.now += 99;
    deliverSignals();
    EXPECT_EQ(rows(), empty);
    clock.now += 1;
    deliverSignals();
    const std::vector<std::string> rebuilt = {"Drums", "Keys", KVFilterGroupModel::kSeparatorTitle, "~Vox"};
    EXPECT_EQ(rows(), rebuilt);
    EXPECT_FALSE(manager->getList().isRebuildPending());
    EXPECT_FALSE(manager->getList().getItemAt(2)->isEnabled());
    EXPECT_EQ(manager->getList().getGroupAt(3), group("autofiltergroup/ch2"));
    EXPECT_EQ(manager->getList().getGroupAt(2), nullptr);
}

namespace
{

// The group page of an R32 panel connected to the R32 demo, in a headless window.
class DcaGroupPageTest : public RackPageTest
{
protected:
    KVDCAGroupManager* manager = nullptr;

    void SetUp() override
    {
        RackPageTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(connectPanel());
        Object* found =
            unknown_cast<Object>(static_cast<IObjectNode*>(panel->findChild(String("DCAGroupManager"))));
        ASSERT_TRUE(found && found->isKindOf(KVDCAGroupManager::kClass));
        manager = static_cast<KVDCAGroupManager*>(found);
        ASSERT_NO_FATAL_FAILURE(openPage("KorviaNext/FilterGroupPage", *static_cast<IController*>(manager)));
    }
    void TearDown() override
    {
        if (manager)
            manager->findParameter("groupEdit")->setValue(Variant(int32(0)), true);
        RackPageTest::TearDown();
    }
    void click(View& view)
    {
        window.click(middleOf(view.getWindowRect()));
        settle();
    }
    // The stored state of a group and of its children: the parameters it saves, by path below
    // the group, as text; the group's name left out.
    std::map<std::string, std::string> tableOf(const char* path)
    {
        std::map<std::string, std::string> table;
        auto* group = dynamic_cast<Vantorin::QX::ConsoloComponent*>(panel->lookupChild(String(path)));
        EXPECT_NE(group, nullptr) << path;
        if (group)
            forEachParameter(*group,
                             [&](const std::string& name, IParameter& parameter)
                             {
                                 if (name != "name" && parameter.getState(IParameter::kStorable))
                                     table[name] = valueText(parameter);
                             });
        return table;
    }
};

} // namespace

// "Edit" on an automatic group the user selected in the page's list edits a copy of it in the
// first free user group: the group's whole stored state, its children's included (the membership,
// master, sends and icon), as the mixer is told. The copy is named after the group, and the
// original stays.
TEST_F(DcaGroupPageTest, EditingAnAutomaticGroupCopiesItsParametersAndChildren)
{
    const auto set = [&](const char* path, const Variant& value)
    {
        IParameter* parameter = panel->findParameterByPath(String(path));
        ASSERT_NE(parameter, nullptr) << path;
        parameter->setValue(value, true);
    };
    set("autofiltergroup/ch2/name", Variant(String("~Drums")));
    set("autofiltergroup/ch2/iconid", Variant(String("Drums/Kick")));
    set("autofiltergroup/ch2/volume", Variant(-5.0));
    set("autofiltergroup/ch2/aux3", Variant(-12.0));
    for (const char* member :
         {"autofiltergroup/ch2/line3", "autofiltergroup/ch2/line7", "autofiltergroup/ch2/return2"})
        set(member, Variant(int32(1)));
    settle();
    advance(KVFilterGroupModel::kRebuildDelayMilliseconds);
    ASSERT_TRUE(pumpUntil([&] { return manager->getList().countItems() == 2; }));
    const std::map<std::string, std::string> automatic = tableOf("autofiltergroup/ch2");

    ASSERT_NE(tableOf("filtergroup/ch1"), automatic);

    auto* list = dynamic_cast<ListView*>(find("filtergrouplist"));
    ASSERT_NE(list, nullptr);
    window.click(middleOfCell(*list, 1, 0));
    settle();
    ASSERT_EQ(manager->getCurrentGroup(), panel->lookupChild(String("autofiltergroup/ch2")));
    Control* edit = controlFor(manager->findParameter("groupEdit"));
    ASSERT_NE(edit, nullptr);
    click(*edit);

    EXPECT_EQ(textOf(panel->findParameterByPath(String("filtergroup/ch1/name"))), "Drums.user");
    EXPECT_EQ(tableOf("filtergroup/ch1"), automatic);
    EXPECT_EQ(tableOf("autofiltergroup/ch2"), automatic);
    // The copy went to the mixer.
    EXPECT_TRUE(served([&] { return valueText(*parameterAt(*demo, "filtergroup/ch1/line7")) == "1"; }));
    EXPECT_EQ(valueText(*parameterAt(*demo, "filtergroup/ch1/name")), "Drums.user");
}
