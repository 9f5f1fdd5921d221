// Channels and channel groups: numbers and short names, link partners, the select that stays
// on, the notices of selection, name and link, name editing that moves on, and the group's
// views and item model.
#include "channeltestsupport.h"

#include "framework/core/archives/attributes.h"

#include <gtest/gtest.h>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Testing;

namespace
{

// The root of a mirrored tree in miniature: records what would be sent.
class SendingRoot : public RemoteComponent
{
public:
    SendingRoot() : RemoteComponent(String("root")) {}
    // Answers itself as the remote root, so a view's change to a mirrored parameter further down
    // the tree ends in paramChanged below, and no connection is needed.
    IParamObserver* getRemoteRoot() override { return this; }
    bool paramChanged(IParameter* parameter) override
    {
        Variant value;
        parameter->getValue(value);
        // Each entry is "name=value" with the value read back from the parameter as an integer, so
        // it shows what the channel made of a change, not what the caller passed in.
        sent.push_back(std::string(parameter->getName().str()) + "=" + std::to_string(value.asInt()));
        return true;
    }
    std::vector<std::string> sent;
};

// Records the view names its group asks for.
class ViewNameChannel : public TestChannel
{
public:
    IView* createView(const CString& name, const Variant&, const Rect&) override
    {
        asked.push_back(name.str());
        // The name is all that is kept. Since null goes back, the group's createView also yields
        // null in the tests, even when the channel was asked.
        return nullptr;
    }
    std::vector<std::string> asked;
};

class ChannelTest : public ::testing::Test
{
protected:
    void SetUp() override { GetMainLoop().setMainThread(); }
    // Runs after the test's own objects are gone and empties the deferred queue, so that no notice
    // left by one test is delivered during the next.
    void TearDown() override { deliverDeferred(); }
};

} // namespace

TEST_F(ChannelTest, NumbersAndShortNamesFollowThePositionInTheGroup)
{
    struct Case
    {
        int32 index;
        int32 style;
        const char* prefix;
        const char* shortName;
    };
    // The index counts from 0 and the number from 1: index 2 is channel 3, shown as "Ch 3" or, by
    // letter, "Ch C". Style 7 shows the prefix alone, as kPrefixOnly does.
    const Case cases[] = {
        {2, ChannelComponent::kPrefixNumber, "Ch", "Ch 3"},
        {2, ChannelComponent::kPrefixLetter, "Ch", "Ch C"},
        {0, ChannelComponent::kPrefixLetter, "Bus", "Bus A"},
        {3, ChannelComponent::kPrefixOnly, "Main", "Main"},
        {3, 7, "Main", "Main"},
    };
    auto group = makeGroup(4);
    for (const Case& c : cases)
    {
        TestChannel* channel = channelAt(*group, c.index);
        channel->setShortNamePrefix(String(c.prefix));
        channel->setShortNameStyle(c.style);
        EXPECT_EQ(channel->getChannelNumber(), c.index + 1);
        EXPECT_EQ(channel->getShortName(), String(c.shortName)) << c.shortName;
        Variant property;
        ASSERT_TRUE(channel->getProperty(property, "shortName"));
        EXPECT_EQ(property.asString(), String(c.shortName));
    }
}

// The number, the partner and the move to a neighbour all depend on the parent being a channel
// group. Under a plain component they fall back to 0, null and "not handled".
TEST_F(ChannelTest, AChannelOutsideAGroupHasNumberZeroNoPartnerAndNoNeighbour)
{
    auto plain = makeShared<RemoteComponent>(String("plain"));
    auto channel = makeShared<TestChannel>(String("ch"));
    // With this sibling at index 1, the null partner of the first channel comes from the kind of
    // parent, not from the lack of a neighbour.
    auto second = makeShared<TestChannel>(String("ch2"));
    // The temporary copy holds a reference of its own and detach gives that one to the parent, so
    // the test's pointer stays valid.
    plain->addChild(SharedPtr<TestChannel>(channel).detach());
    plain->addChild(SharedPtr<TestChannel>(second).detach());
    plain->initialize(nullptr);
    EXPECT_EQ(channel->getChannelNumber(), 0);
    EXPECT_EQ(channel->getChannelGroup(), nullptr);
    EXPECT_EQ(channel->getLinkPartner(), nullptr);
    EXPECT_FALSE(channel->onEditControlEvent(EditControlEvent(), "username"));
    String text;
    channel->toString(text, 0);
    // No user name is set, so the text is the channel number, here 0.
    EXPECT_EQ(text, String("0"));
}

// An even index pairs with the next one and an odd index with the one before, so 2 and 3 name each
// other. Index 4 would need 5, which a group of five does not have.
TEST_F(ChannelTest, LinkPartnersPairEvenAndOddIndexes)
{
    // Partner index per channel index of a group of five; -1: none.
    const int32 partners[] = {1, 0, 3, 2, -1};
    auto group = makeGroup(5);
    for (int32 i = 0; i < 5; ++i)
    {
        ChannelComponent* expected = partners[i] < 0 ? nullptr : channelAt(*group, partners[i]);
        EXPECT_EQ(channelAt(*group, i)->getLinkPartner(), expected) << "channel index " << i;
    }
}

TEST_F(ChannelTest, SelectStaysOnWhenAViewSwitchesItOffAndTheDeviceHearsOfIt)
{
    auto root = makeShared<SendingRoot>();
    auto group = makeGroup(2);
    // The group was already started by makeGroup when it comes under this root, and the root must
    // still hear of the changes that follow.
    root->addChild(SharedPtr<ChannelGroupComponent>(group).detach());
    TestChannel* channel = channelAt(*group, 0);

    // The second argument true marks a change made by a view, which is sent on; setFromDevice
    // passes false. The 0 is turned into 1 before it is sent, so the root gets a single "select=1"
    // and no "select=0".
    channel->findParameter("select")->setValue(Variant(int32(0)), true);
    EXPECT_EQ(channel->valueOf("select"), 1);
    EXPECT_TRUE(channel->isSelected());
    EXPECT_EQ(root->sent, std::vector<std::string>{"select=1"});

    // The device deselects a channel when another one is selected.
    channel->setFromDevice("select", Variant(int32(0)));
    // A 0 from the device is taken as it stands. Only a view's attempt to switch the channel off
    // is turned back into 1.
    EXPECT_FALSE(channel->isSelected());
    channel->select();
    EXPECT_TRUE(channel->isSelected());
    EXPECT_EQ(root->sent.back(), "select=1");
}

TEST_F(ChannelTest, ChangesOfSelectNameAndLinkAreToldAsTheChannelsOwnNotices)
{
    struct Case
    {
        const char* parameter;
        Variant value;
        std::vector<std::string> immediate;
        std::vector<std::string> deferred;
    };
    // The third column is what the log holds right after the change, the fourth what the main loop
    // adds later. A user name gives both: "nameChanged" at once and "propertyChanged" deferred. A
    // change of "name" tells the observers nothing.
    const Case cases[] = {
        {"select", Variant(int32(1)), {"selectionChanged:1"}, {}},
        {"username", Variant::held(String("Vox")), {"nameChanged"}, {"propertyChanged"}},
        {"link", Variant(int32(1)), {"propertyChanged"}, {}},
        {"name", Variant::held(String("Kick")), {}, {}},
    };
    for (const Case& c : cases)
    {
        auto group = makeGroup(2);
        TestChannel* channel = channelAt(*group, 1);
        MessageLog log;
        channel->addObserver(&log);
        channel->setFromDevice(c.parameter, c.value);
        EXPECT_EQ(log.entries, c.immediate) << c.parameter;
        // Emptied before the pump, so that the second comparison sees the deferred notices only.
        log.entries.clear();
        deliverDeferred();
        EXPECT_EQ(log.entries, c.deferred) << c.parameter;
        // The log is declared after the group and so destroyed before it; it has to be taken off
        // the channel while it still exists.
        channel->removeObserver(&log);
    }
}

TEST_F(ChannelTest, SelectingTheSelectedChannelAgainStillTellsItsObservers)
{
    auto group = makeGroup(1);
    TestChannel* channel = channelAt(*group, 0);
    // Selected before the log is attached, so the one entry expected below comes from the second
    // call, which sets the value the parameter already has.
    channel->setFromDevice("select", Variant(int32(1)));
    MessageLog log;
    channel->addObserver(&log);
    channel->setFromDevice("select", Variant(int32(1)));
    EXPECT_EQ(log.entries, std::vector<std::string>{"selectionChanged:1"});
    channel->removeObserver(&log);
}

TEST_F(ChannelTest, APreviewOfSelectShowsItOnAndALinkedSelectedChannelTellsItsSelection)
{
    struct Case
    {
        int32 linked;
        int32 selected;
        int32 selectionNotices;
    };
    // Link and select in all four combinations: only a channel that is both linked and selected
    // tells its selection during a preview.
    const Case cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}};
    for (const Case& c : cases)
    {
        auto group = makeGroup(2);
        TestChannel* channel = channelAt(*group, 0);
        channel->setFromDevice("link", Variant(c.linked));
        channel->setFromDevice("select", Variant(c.selected));
        MessageLog log;
        // Attached after link and select are set, so the notices those two changes cause are not
        // counted.
        channel->addObserver(&log);
        ParamPreviewEvent event;
        event.value = Variant(int32(0));
        // The answer comes back in the event: 0 goes in and 1 comes out in each row, linked or
        // not, so a view never shows the channel switched off while the user is pressing.
        channel->previewParam(channel->findParameter("select"), event);
        EXPECT_EQ(event.value.asInt(), 1);
        EXPECT_EQ(log.count("selectionChanged:1"), c.selectionNotices) << c.linked << c.selected;
        channel->removeObserver(&log);
    }
}

TEST_F(ChannelTest, TheUserNameShowsWhenItDiffersFromTheNameIgnoringCase)
{
    struct Case
    {
        const char* userName;
        const char* name;
        int32 show;
        const char* text;
    };
    // "Kick" and "kick" differ only in case, so the user name is not shown separately. An empty
    // user name does differ from "Ch 2", which gives 1, but the text then falls back to the
    // number: index 1 reads "2".
    const Case cases[] = {
        {"Kick", "kick", 0, "Kick"},
        {"Vox", "Ch 2", 1, "Vox"},
        {"", "Ch 2", 1, "2"},
    };
    auto group = makeGroup(2);
    TestChannel* channel = channelAt(*group, 1);
    for (const Case& c : cases)
    {
        channel->setFromDevice("username", Variant::held(String(c.userName)));
        channel->setFromDevice("name", Variant::held(String(c.name)));
        Variant show;
        ASSERT_TRUE(channel->getProperty(show, "showUserName"));
        EXPECT_EQ(show.asInt(), c.show) << c.userName;
        String text;
        channel->toString(text, 0);
        EXPECT_EQ(text, String(c.text));
    }
    Variant number;
    ASSERT_TRUE(channel->getProperty(number, "number"));
    EXPECT_EQ(number.asInt(), 2);
}

TEST_F(ChannelTest, EndingANameEditMovesTheEditingToTheNeighbouringChannel)
{
    struct Case
    {
        int32 index;
        int32 kind;
        uint32 modifiers;
        const char* control;
        bool handled;
        int32 focused; // index of the channel asked to take the focus; -1: none
    };
    // Ending an edit moves one channel on, or one back with Shift, and does not wrap: index 2
    // forward and index 0 backward stay unhandled. The control name matches in any case. Another
    // event kind or another control moves nothing.
    const Case cases[] = {
        {0, EditControlEvent::kEditDone, 0, "username", true, 1},
        {1, EditControlEvent::kEditDone, 0, "UserName", true, 2},
        {1, EditControlEvent::kEditDone, EditControlEvent::kShift, "username", true, 0},
        {2, EditControlEvent::kEditDone, 0, "username", false, -1},
        {0, EditControlEvent::kEditDone, EditControlEvent::kShift, "username", false, -1},
        {0, 2, 0, "username", false, -1},
        {0, EditControlEvent::kEditDone, 0, "name", false, -1},
    };
    for (const Case& c : cases)
    {
        auto group = makeGroup(3);
        // One log for each channel, attached to its "username" parameter, because the focus
        // request is signalled by that parameter and not by the channel.
        MessageLog logs[3];
        for (int32 i = 0; i < 3; ++i)
            UnknownPtr<ISubject>(channelAt(*group, i)->findParameter("username"))->addObserver(&logs[i]);
        EditControlEvent event;
        event.kind = c.kind;
        event.modifiers = c.modifiers;
        EXPECT_EQ(channelAt(*group, c.index)->onEditControlEvent(event, c.control), c.handled) << c.control;
        // The requests are counted after the pump, so deferred ones are included.
        deliverDeferred();
        for (int32 i = 0; i < 3; ++i)
        {
            EXPECT_EQ(logs[i].count("requestFocus"), i == c.focused ? 1 : 0) << c.index << " " << i;
            UnknownPtr<ISubject>(channelAt(*group, i)->findParameter("username"))->removeObserver(&logs[i]);
        }
    }
}

TEST_F(ChannelTest, TheFormComesFromTheClassData)
{
    auto channel = makeShared<TestChannel>();
    Attributes data;
    data.setAttribute("form", Variant::held(String("Korvia/Channel")), 0);
    channel->setClassData(data);
    EXPECT_STREQ(channel->getForm().str(), "Korvia/Channel");
    // Class data without a "form" clears the earlier form instead of leaving it in place.
    channel->setClassData(Attributes());
    EXPECT_TRUE(channel->getForm().isEmpty());
}

TEST_F(ChannelTest, AGroupAsksTheChannelForTheViewItsNameNames)
{
    struct Case
    {
        const char* asked;
        const char* channelView;
    };
    // The text up to the first dot and the ending "View" are cut off: "Mixer.Detail.EditView" asks
    // for "Detail.Edit". A name without a dot asks for "Channel", and "Mixer.abc", which lacks the
    // ending, asks with an empty name.
    const Case cases[] = {
        {"Mixer.StripView", "Strip"},
        {"StripView", "Channel"},
        {"Mixer.Detail.EditView", "Detail.Edit"},
        {"Mixer.abc", ""},
    };
    auto group = makeShared<ChannelGroupComponent>(String("group"));
    auto channel = makeShared<ViewNameChannel>();
    group->addChild(SharedPtr<ViewNameChannel>(channel).detach());
    for (const Case& c : cases)
    {
        channel->asked.clear();
        EXPECT_EQ(group->createView(
                      c.asked, Variant::borrowedObject(static_cast<IObjectNode*>(channel.get())), Rect()),
                  nullptr);
        EXPECT_EQ(channel->asked, std::vector<std::string>{c.channelView}) << c.asked;
    }
    // Without a channel in the data there is no view to make.
    channel->asked.clear();
    EXPECT_EQ(group->createView("Mixer.StripView", Variant(), Rect()), nullptr);
    // The data may also hold an object that is no channel, here the group itself; the channel must
    // not be asked then either.
    EXPECT_EQ(group->createView("Mixer.StripView",
                                Variant::borrowedObject(static_cast<IObjectNode*>(group.get())), Rect()),
              nullptr);
    EXPECT_TRUE(channel->asked.empty());
}

TEST_F(ChannelTest, AGroupIsTheItemModelOfItsChannelsAndACopyStartsWithoutItemViews)
{
    auto group = makeGroup(3);
    UnknownPtr<IItemModel> model(static_cast<IObjectNode*>(group.get()));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->countFlatItems(), 3);
    // getItemObject hands over a reference, which adopt takes without adding another. Rows count
    // from 0, so row 3 of three channels gives null.
    auto item = SharedPtr<IUnknown>::adopt(model->getItemObject(ItemIndex::fromRow(1)));
    EXPECT_EQ(unknown_cast<ChannelComponent>(item.get()), channelAt(*group, 1));
    EXPECT_EQ(model->getItemObject(ItemIndex::fromRow(3)), nullptr);
    std::vector<SharedPtr<IUnknown>> items;
    group->collectItems(items);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(unknown_cast<ChannelComponent>(items[2].get()), channelAt(*group, 2));

    Variant channels;
    ASSERT_TRUE(group->getProperty(channels, "numChannels"));
    EXPECT_EQ(channels.asInt(), 3);
    ASSERT_TRUE(group->findParameter("channelScroll"));
    EXPECT_EQ(group->findParameter("channelScroll")->getTag(), int32(FourCC("Scrl")));

    // A view that is attached twice counts once; the copy has its own (none).
    auto* view = reinterpret_cast<IItemView*>(uintptr_t(0x1000));
    model->viewAttached(view);
    model->viewAttached(view);
    EXPECT_EQ(group->countItemViews(), 1);
    auto copy = SharedPtr<Object>::adopt(group->clone());
    auto* copiedGroup = unknown_cast<ChannelGroupComponent>(static_cast<ISubject*>(copy.get()));
    ASSERT_TRUE(copiedGroup);
    EXPECT_EQ(copiedGroup->countItemViews(), 0);
    EXPECT_EQ(copiedGroup->countChildren(), 3);
    // Still one parameter: copying the group must not add a second "channelScroll".
    EXPECT_EQ(copiedGroup->countParameters(), 1);
    // One detach is enough after two attaches, since the view was entered only once.
    model->viewDetached(view);
    EXPECT_EQ(group->countItemViews(), 0);
}
