// Network items and their collection: the texts an item shows, and the collection as the item
// model of the launcher's list.
#include "componenttree/client/networkitem.h"
#include "componenttree/client/networkitemcollection.h"
#include "componenttree/client/serverdescription.h"
#include "framework/components/application/iobjectfilter.h"
#include "framework/core/messaging/message.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/views/iusercontrol.h"
#include "platform/zykgui/windows/headlesswindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::QX;

namespace
{

// Fills a description the way the tests need it: title and interface flag through a
// ServerDescriptor, names and info flags through a ServerInfo. The fresh UID as item name keeps
// two descriptions with equal titles apart.
SharedPtr<ServerDescription> describe(int32 serverId, const char* title, const char* name, const char* host,
                                      uint32 infoFlags = 0)
{
    auto description = makeShared<ServerDescription>();
    description->setServerId(serverId);
    ServerDescriptor descriptor;
    descriptor.title = title;
    descriptor.flags = uint32(kInterfaceUSB);
    description->assign(descriptor);
    ServerInfo info;
    info.infoFlags = infoFlags;
    // The copy stops one byte short of the array to leave room for the terminating zero.
    std::strncpy(info.name, name, sizeof(info.name) - 1);
    std::strncpy(info.hostName, host, sizeof(info.hostName) - 1);
    description->assign(info);
    description->setItemName(UID::createString());
    return description;
}

// The lookup result is used directly, so name must be a parameter the item has.
std::string paramText(NetworkItem& item, const char* name)
{
    String text;
    item.getParams().lookup(name)->getString(text);
    return text.toUtf8();
}

struct HostCase
{
    const char* host;
    const char* name;
    uint32 infoFlags;
    const char* hostText;
    const char* shown; // the "hostname" parameter
};

TEST(NetworkItem, HostTextNamesTheHostAndTheServerWhenTheyDiffer)
{
    // An empty host falls back to the server name, equal names are shown once, and different ones
    // as "host (name)". In the last row, info flag 1 empties the parameter while getHostText still
    // gives the full text.
    const HostCase cases[] = {
        {"", "desk", 0, "desk", "desk"},
        {"fohpc", "fohpc", 0, "fohpc", "fohpc"},
        {"fohpc", "desk", 0, "fohpc (desk)", "fohpc (desk)"},
        {"fohpc", "desk", 1, "fohpc (desk)", ""},
    };
    for (const HostCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.host) + "/" + c.name);
        // The temporary description holds its reference only until the end of this statement, so
        // the item must keep what it needs for the checks below.
        auto item = makeShared<NetworkItem>(describe(1, "Korvia C32/14", c.name, c.host, c.infoFlags).get());
        EXPECT_EQ(item->getHostText().toUtf8(), c.hostText);
        EXPECT_EQ(paramText(*item, "hostname"), c.shown);
    }
}

TEST(NetworkItem, ShowsTheServerAndAnswersItsProperties)
{
    // The title is split at the slash: "Korvia R32/2" gives the name "Korvia R32" and the version
    // "2".
    auto description = describe(4, "Korvia R32/2", "rack", "stage");
    auto item = makeShared<NetworkItem>(description.get());
    EXPECT_EQ(item->getName(), description->getItemName());
    EXPECT_EQ(paramText(*item, "name"), "Korvia R32");
    EXPECT_EQ(paramText(*item, "version"), "2");
    // Looking up by tag and by name must lead to the same parameter, which ties each number to its
    // name.
    const std::pair<const char*, int32> tags[] = {{"icon", 1}, {"name", 2}, {"version", 3}, {"hostname", 4}};
    for (const auto& [name, tag] : tags)
        EXPECT_EQ(item->getParameterByTag(tag), item->findParameter(name)) << name;
    Variant value;
    ASSERT_TRUE(item->getProperty(value, "name"));
    EXPECT_EQ(value.asString().toUtf8(), "Korvia R32");
    ASSERT_TRUE(item->getProperty(value, "interfaceType"));
    EXPECT_EQ(value.asInt(), int32(kInterfaceUSB));

    // A plain ObjectNode will do as an icon, since the test only asks whether one is set.
    auto image = makeShared<ObjectNode>();
    EXPECT_EQ(item->getIcon(), nullptr);
    item->setIcon(static_cast<IObject*>(image.get()));
    EXPECT_NE(item->getIcon(), nullptr);
}

// Records what the collection asks of its items.
class CountingItem : public NetworkItem
{
public:
    // The member is a reference to the caller's list, so all items of a fixture log into one
    // sequence and their order can be checked.
    CountingItem(ServerDescription* description, std::vector<std::string>& calls)
        : NetworkItem(description), calls(calls)
    {
    }
    // Lets a test switch off the answer of hasItemObject for a single item.
    bool offersObject = true;
    void onIdle() override { calls.push_back("idle " + getDescription()->getTitle().toUtf8()); }
    void onClick(int32 modifiers) override { calls.push_back("click " + std::to_string(modifiers)); }
    void open() override { calls.push_back("open " + getDescription()->getTitle().toUtf8()); }
    bool hasItemObject() override { return offersObject; }

private:
    std::vector<std::string>& calls;
};

// Accepts items whose title starts with its prefix; signals "changed" when told.
class PrefixFilter : public Object, public IObjectFilter
{
public:
    explicit PrefixFilter(const char* prefix) : prefix(prefix) {}
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        // Answers IObjectFilter here and leaves other interfaces to Object.
        ZYK_QUERY_INTERFACE(IObjectFilter, iid, object)
        return Object::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    bool accept(IUnknown* object) override
    {
        auto* item = unknown_cast<NetworkItem>(object);
        // rfind with position 0 can only match at the start: "Stage" accepts "Stage A" but would
        // refuse "My Stage". Objects that are no NetworkItem are refused too.
        return item && item->getDescription()->getTitle().toUtf8().rfind(prefix, 0) == 0;
    }
    void changeNow()
    {
        Message message("changed");
        signal(message);
    }

private:
    std::string prefix;
};

class Recorder final : public Uncounted<IObserver>
{
public:
    int changes = 0;
    // Adds 1 for a "changed" message and 0 for any other.
    void notify(ISubject*, IMessage& message) override { changes += isMessage(message, "changed"); }
};

// Gives each test a collection of three logging items with the server ids 10, 11 and 12, and a
// recorder that counts its "changed" signals.
class NetworkItems : public ::testing::Test
{
protected:
    SharedPtr<NetworkItemCollection> collection = makeShared<NetworkItemCollection>(String("NetworkList"));
    std::vector<std::string> calls;
    Recorder recorder;

    void SetUp() override
    {
        // The id is taken from the child count before the item is added, so it is 10 plus the
        // item's index. The collection takes over the reference that new returns.
        for (const char* title : {"Stage A", "Monitor", "Stage B"})
            collection->addChild(new CountingItem(
                describe(int32(collection->countChildren()) + 10, title, "", "").get(), calls));
        // Observing starts after the items are in, so the tests count changes from zero.
        collection->addObserver(&recorder);
    }
    // The recorder is declared after the collection and is destroyed before it, so it has to be
    // unregistered first.
    void TearDown() override { collection->removeObserver(&recorder); }
    // The cast holds because SetUp adds nothing but CountingItems. The index counts children, not
    // filtered rows.
    CountingItem* item(int32 index) const { return static_cast<CountingItem*>(collection->getChild(index)); }
};

TEST_F(NetworkItems, FindsByServerIdAndIdlesInOrder)
{
    // Id 11 belongs to the second child, "Monitor".
    EXPECT_EQ(collection->findByServerId(11), item(1));
    EXPECT_EQ(collection->findByServerId(99), nullptr);
    collection->idleItems();
    EXPECT_EQ(calls, (std::vector<std::string>{"idle Stage A", "idle Monitor", "idle Stage B"}));
}

TEST_F(NetworkItems, RemoveAllSignalsOnceForEachItem)
{
    collection->removeAll();
    EXPECT_EQ(collection->countChildren(), 0);
    EXPECT_EQ(recorder.changes, 3);
}

TEST_F(NetworkItems, RowsFollowTheFilterAndReachTheirItems)
{
    IItemModel& model = *collection;
    EXPECT_EQ(model.countFlatItems(), 3);
    auto filter = makeShared<PrefixFilter>("Stage");
    collection->setFilter(filter.get());
    // Setting a filter counts as one change.
    EXPECT_EQ(recorder.changes, 1);
    ASSERT_EQ(model.countFlatItems(), 2);

    String title;
    // With "Monitor" filtered out, row 1 is child 2. The checks below would reach the wrong item
    // if rows were taken as child indices.
    ASSERT_TRUE(model.getItemTitle(title, ItemIndex::fromRow(1)));
    EXPECT_EQ(title.toUtf8(), "Stage B");
    EXPECT_TRUE(model.openItem(ItemIndex::fromRow(1)));
    GUIMouseEvent click;
    // Shift is the only key set, and the item gets it unchanged as its modifiers, logged as "click
    // 16".
    click.keys = kShiftKey;
    EXPECT_TRUE(model.onColumnClick(ItemIndex::fromRow(0), 0, ColumnClick{&click}));
    EXPECT_EQ(calls, (std::vector<std::string>{"open Stage B", "click 16"}));

    // getItemObject hands over a reference. adopt takes it without adding another, so it is
    // released once.
    SharedPtr<IUnknown> object = SharedPtr<IUnknown>::adopt(model.getItemObject(ItemIndex::fromRow(0)));
    EXPECT_EQ(unknown_cast<NetworkItem>(object.get()), item(0));
    item(0)->offersObject = false;
    EXPECT_EQ(model.getItemObject(ItemIndex::fromRow(0)), nullptr);

    // Rows outside the list and indices that are no rows address nothing.
    ItemIndex notARow;
    // This index carries an object in place of a row. It must be refused although that object is
    // an item of the collection.
    notARow.object = static_cast<IObject*>(item(0));
    // The filter leaves rows 0 and 1, so 2 is the first row past the end.
    for (const ItemIndex& none : {ItemIndex::fromRow(2), ItemIndex::fromRow(-1), notARow})
    {
        EXPECT_FALSE(model.openItem(none));
        EXPECT_FALSE(model.onColumnClick(none, 0, ColumnClick{}));
        EXPECT_EQ(model.getItemObject(none), nullptr);
        EXPECT_EQ(collection->getItemIcon(none), nullptr);
    }
}

TEST_F(NetworkItems, ReplacedFilterIsNoLongerHeard)
{
    auto first = makeShared<PrefixFilter>("Stage");
    auto second = makeShared<PrefixFilter>("Monitor");
    collection->setFilter(first.get());
    collection->setFilter(second.get());
    EXPECT_EQ(recorder.changes, 2);
    // The first filter is still alive here and can still signal, so the unchanged count shows that
    // the collection stopped listening to it.
    first->changeNow();
    EXPECT_EQ(recorder.changes, 2);
    second->changeNow();
    EXPECT_EQ(recorder.changes, 3);
    EXPECT_EQ(collection->countFlatItems(), 1);
    // A null filter lets all three items through again.
    collection->setFilter(nullptr);
    EXPECT_EQ(collection->countFlatItems(), 3);
}

// A view may ask for a row between a removal and its next listing.
TEST_F(NetworkItems, RemovedItemLeavesNoRowBehind)
{
    // The count makes the collection list its rows before the removal, so that a stale row could
    // be there to find.
    ASSERT_EQ(collection->countFlatItems(), 3);
    CountingItem* removed = item(2);
    ASSERT_TRUE(collection->removeChild(removed));
    // removeChild leaves the reference to the caller. Once it is released, removed must not be
    // used again, and neither the row nor the log may lead back to it.
    removed->release();
    EXPECT_FALSE(collection->openItem(ItemIndex::fromRow(2)));
    EXPECT_TRUE(calls.empty());
}

// The launcher's list view over the collection: its rows, a click with Shift, and a removal.
TEST_F(NetworkItems, ListViewShowsTheItemsAndHandsThemItsClicks)
{
    auto window = makeShared<HeadlessWindow>(200, 200);
    auto list = makeShared<ListView>();
    // The list needs a size before its cells have rectangles to click on.
    list->setRect({0, 0, 200, 200});
    window->setContent(list.get());
    list->setModel(collection.get());
    EXPECT_EQ(list->countRows(), 3);

    const Rect row = list->getCellRect(1, 0);
    MouseEvent click;
    // The middle of the cell keeps the click away from its borders.
    click.where = {(row.left + row.right) / 2, (row.top + row.bottom) / 2};
    click.modifiers = kLButton | kShiftKey; // a press, as the window dispatches it
    EXPECT_TRUE(list->onMouseDown(click));
    // The item receives the complete modifiers, mouse button included, unlike the model test
    // above, where only Shift was set.
    EXPECT_EQ(calls, std::vector<std::string>{"click " + std::to_string(kLButton | kShiftKey)});

    // The view has to follow the removal by itself, since setModel isn't called again before the
    // count.
    collection->removeAll();
    EXPECT_EQ(list->countRows(), 0);
    // Detaches the view while it and the collection both still exist.
    list->setModel(nullptr);
}

} // namespace
