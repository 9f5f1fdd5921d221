// The channel inspector: one channel in focus out of several groups, moved by the list, the
// focus buttons, the commands, the channels' selection and linked inspectors.
#include "componenttree/model/channelinspector.h"

#include "channeltestsupport.h"
#include "platform/zykgui/commands/commandmsg.h"

#include <gtest/gtest.h>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Testing;

namespace
{

// Holds two started groups that all inspectors of a test share, so the select state one inspector
// leaves on a channel is seen by the next.
class ChannelInspectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetMainLoop().setMainThread();
        first = makeGroup(8, "inputs");
        second = makeGroup(4, "buses");
        // The buses are named "Bus 1" .. "Bus 4".
        for (int32 i = 0; i < 4; ++i)
            channelAt(*second, i)->setShortNamePrefix(String("Bus"));
    }
    // The test's inspectors are gone by now but both groups still exist, so deferred notices of
    // the channels are delivered while their senders are alive.
    void TearDown() override { deliverDeferred(); }

    SharedPtr<ChannelInspector> makeInspector(bool followSelection, bool withBuses)
    {
        auto inspector = makeShared<ChannelInspector>(String("inspector"));
        inspector->setFocusFollowsSelection(followSelection);
        // The order of these calls sets the index in the inspector's list: inputs take 0 to 7,
        // buses 8 to 11.
        inspector->addChannels(*first);
        if (withBuses)
            inspector->addChannels(*second);
        return inspector;
    }

    // True when the inspector accepts both the category and the command. With checkOnly it is
    // asked whether it would take the command, and the focus must stay where it is.
    static bool command(ChannelInspector& inspector, const char* name, bool checkOnly = false)
    {
        CommandMsg message;
        message.category = "Channel";
        message.name = name;
        message.flags = checkOnly ? uint32(CommandMsg::kCheckOnly) : 0u;
        return inspector.checkCommandCategory(message) && inspector.interpretCommand(message);
    }

    static int32 focusIndex(ChannelInspector& inspector)
    {
        for (int32 i = 0; i < inspector.getChannelCount(); ++i)
            if (inspector.getChannelAt(i) == inspector.getFocusChannel())
                return i;
        // No focus: getFocusChannel gave null, which matches no channel in the list.
        return -1;
    }

    SharedPtr<ChannelGroupComponent> first;
    SharedPtr<ChannelGroupComponent> second;
};

} // namespace

TEST_F(ChannelInspectorTest, ChannelsOfSeveralGroupsAreCountedAndNamedInOrder)
{
    auto inspector = makeInspector(true, true);
    Variant count;
    ASSERT_TRUE(inspector->getProperty(count, "numChannels"));
    EXPECT_EQ(count.asInt(), 12);
    // "ch8" is an index into the whole list, not the component's own name: the eight inputs are
    // "ch0" to "ch7", so this is the first bus, although the last input was created as "ch8".
    EXPECT_EQ(inspector->findChild(String("ch8")), channelAt(*second, 0));
    EXPECT_EQ(inspector->findChild(String("CH0")), channelAt(*first, 0));
    EXPECT_EQ(inspector->findChild(String("ch12")), nullptr);
    // The name is known, but nothing has the focus yet, so the result is null. The same lookup
    // finds the channel once the focus is set below.
    EXPECT_EQ(inspector->findChild(String("focusChannel")), nullptr);
    EXPECT_EQ(inspector->findChannelByShortName(String("bus 2")), channelAt(*second, 1));
    EXPECT_EQ(inspector->findChannelByShortName(String("Ch 9")), nullptr);
    EXPECT_TRUE(inspector->findParameter("focus.Ch 8"));
    EXPECT_TRUE(inspector->findParameter("focus.Bus 4"));
    EXPECT_TRUE(inspector->containsChannel(channelAt(*second, 3)));
    Variant has;
    ASSERT_TRUE(inspector->getProperty(has, "hasChannel"));
    EXPECT_EQ(has.asInt(), 0);

    inspector->setFocusChannel(channelAt(*second, 2));
    EXPECT_EQ(inspector->findChild(String("FocusChannel")), channelAt(*second, 2));
    ASSERT_TRUE(inspector->getProperty(has, "hasChannel"));
    EXPECT_EQ(has.asInt(), 1);
    EXPECT_EQ(inspector->lookupChild(String("focusChannel")), channelAt(*second, 2));
}

TEST_F(ChannelInspectorTest, PreviousAndNextStayWithinTheList)
{
    struct Case
    {
        int32 focused; // -1: none
        const char* command;
        int32 expected;
    };
    // Without a focus, "Next" starts at 0. The ends hold: 0 stays on "Previous" and 11 on "Next".
    // Going back from 8, the first bus, crosses into the inputs at 7.
    const Case cases[] = {
        {-1, "Next", 0},    {0, "Previous", 0}, {0, "Next", 1},
        {5, "Previous", 4}, {11, "Next", 11},   {8, "Previous", 7},
    };
    for (const Case& c : cases)
    {
        auto inspector = makeInspector(false, true);
        if (c.focused >= 0)
            inspector->setFocusChannel(inspector->getChannelAt(c.focused));
        // The check succeeds even where the command will not move the focus, as for "Next" at 11.
        EXPECT_TRUE(command(*inspector, c.command, true));
        EXPECT_EQ(focusIndex(*inspector), c.focused) << "only checked";
        EXPECT_TRUE(command(*inspector, c.command));
        EXPECT_EQ(focusIndex(*inspector), c.expected) << c.focused << " " << c.command;
    }
    auto inspector = makeInspector(false, false);
    EXPECT_FALSE(command(*inspector, "Other"));
}

TEST_F(ChannelInspectorTest, AFocusButtonFocusesItsChannelAndCannotBeSwitchedOff)
{
    auto inspector = makeInspector(false, true);
    IParameter* button = inspector->findParameter("focus.Bus 1");
    button->setValue(Variant(int32(1)), true);
    EXPECT_EQ(inspector->getFocusChannel(), channelAt(*second, 0));

    // Switched off by a view, the button returns to 1, because the focus can only move to another
    // channel and not be dropped this way.
    button->setValue(Variant(int32(0)), true);
    Variant value;
    button->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    EXPECT_EQ(inspector->getFocusChannel(), channelAt(*second, 0));

    // Moving the focus switches the old button off and the new one on.
    inspector->setFocusChannel(channelAt(*first, 3));
    button->getValue(value);
    EXPECT_EQ(value.asInt(), 0);
    inspector->findParameter("focus.Ch 4")->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    // The list's value is the channel's index, so "Ch 4" reads 3.
    inspector->findParameter("focusChannel")->getValue(value);
    EXPECT_EQ(value.asInt(), 3);
}

TEST_F(ChannelInspectorTest, TheFocusListSelectsTheChannelItFocusesWhenFocusFollowsSelection)
{
    for (bool follow : {true, false})
    {
        auto inspector = makeInspector(follow, false);
        inspector->findParameter("focusChannel")->setValue(Variant(int32(2)), true);
        EXPECT_EQ(inspector->getFocusChannel(), channelAt(*first, 2));
        // Picking from the list also selects the channel when focus follows selection; otherwise
        // the channel's select is left alone.
        EXPECT_EQ(channelAt(*first, 2)->isSelected(), follow);
        // The next round uses the same channel. Left selected, it would make the check for follow
        // == false fail.
        channelAt(*first, 2)->setFromDevice("select", Variant(int32(0)));
    }
}

TEST_F(ChannelInspectorTest, SelectingAChannelOnTheDeviceFocusesItOnlyWhenFocusFollowsSelection)
{
    for (bool follow : {true, false})
    {
        auto inspector = makeInspector(follow, false);
        inspector->setFocusChannel(channelAt(*first, 0));
        channelAt(*first, 4)->setFromDevice("select", Variant(int32(1)));
        // With following on, the focus goes from 0 to 4; with it off, the device's selection
        // leaves it at 0.
        EXPECT_EQ(inspector->getFocusChannel(), channelAt(*first, follow ? 4 : 0)) << follow;
        // Deselection moves nothing.
        channelAt(*first, 4)->setFromDevice("select", Variant(int32(0)));
        EXPECT_EQ(inspector->getFocusChannel(), channelAt(*first, follow ? 4 : 0));
    }
}

TEST_F(ChannelInspectorTest, LinkedInspectorsFollowEachOtherOnTheChannelsTheyShare)
{
    struct Case
    {
        int32 group; // 0: inputs (held by both), 1: buses (held by the first only)
        int32 index;
        int32 firstNotices;
        int32 secondNotices;
    };
    // Input 5 is in both inspectors, so each takes the focus and gives one notice. Bus 2 is
    // unknown to the second, which keeps no focus and stays silent.
    const Case cases[] = {{0, 5, 1, 1}, {1, 2, 1, 0}};
    for (const Case& c : cases)
    {
        auto both = makeInspector(true, true);
        auto inputsOnly = makeInspector(true, false);
        EXPECT_TRUE(both->addLinkedInspector(inputsOnly.get()));
        // A link works one way, so each side adds the other. The single notice expected from each
        // also shows that a focus change is not passed back and forth between them.
        EXPECT_TRUE(inputsOnly->addLinkedInspector(both.get()));
        // Refused with false: an inspector already linked, the inspector itself, and null.
        EXPECT_FALSE(both->addLinkedInspector(inputsOnly.get()));
        EXPECT_FALSE(both->addLinkedInspector(both.get()));
        EXPECT_FALSE(both->addLinkedInspector(nullptr));
        MessageLog firstLog, secondLog;
        both->addObserver(&firstLog);
        inputsOnly->addObserver(&secondLog);

        ChannelComponent* channel = channelAt(c.group == 0 ? *first : *second, c.index);
        both->setFocusChannel(channel);
        EXPECT_EQ(both->getFocusChannel(), channel);
        EXPECT_EQ(inputsOnly->getFocusChannel(), c.secondNotices ? channel : nullptr);
        EXPECT_EQ(firstLog.count("propertyChanged"), c.firstNotices);
        EXPECT_EQ(secondLog.count("propertyChanged"), c.secondNotices);
        both->removeObserver(&firstLog);
        inputsOnly->removeObserver(&secondLog);
    }
}

TEST_F(ChannelInspectorTest, AnInspectorThatGoesIsForgottenByThoseLinkedToIt)
{
    auto staying = makeInspector(true, false);
    {
        // Neither side is unlinked by hand before this scope ends, so the inspector that goes must
        // remove itself from the other's links. Otherwise setFocusChannel below would call into a
        // destroyed object.
        auto going = makeInspector(true, false);
        EXPECT_TRUE(staying->addLinkedInspector(going.get()));
        EXPECT_TRUE(going->addLinkedInspector(staying.get()));
    }
    // Nothing of the inspector that went is reached.
    staying->setFocusChannel(channelAt(*first, 1));
    EXPECT_EQ(staying->getFocusChannel(), channelAt(*first, 1));
    EXPECT_FALSE(staying->removeLinkedInspector(nullptr));
}

TEST_F(ChannelInspectorTest, AChannelsNewNameRefreshesTheViewsOfTheFocusList)
{
    auto inspector = makeInspector(true, false);
    // Clears what building the inspector may have left in the queue, so that the one "changed"
    // counted below belongs to the new name.
    deliverDeferred();
    MessageLog log;
    UnknownPtr<ISubject> list(inspector->findParameter("focusChannel"));
    list->addObserver(&log);
    channelAt(*first, 6)->setFromDevice("username", Variant::held(String("Snare")));
    deliverDeferred();
    EXPECT_EQ(log.count("changed"), 1) << ::testing::PrintToString(log.entries);
    list->removeObserver(&log);
    String title;
    // The list names index 6 by its user name "Snare", not by the short name "Ch 7".
    inspector->findParameter("focusChannel")->toString(title, Variant(int32(6)));
    EXPECT_EQ(title, String("Snare"));
}

TEST_F(ChannelInspectorTest, TheFocusCanBeSetByShortName)
{
    auto inspector = makeInspector(true, true);
    EXPECT_TRUE(inspector->setProperty("focusChannel", Variant::held(String("bus 3"))));
    EXPECT_EQ(inspector->getFocusChannel(), channelAt(*second, 2));
    // An unknown short name still counts as handled, but the focus stays on "Bus 3".
    EXPECT_TRUE(inspector->setProperty("focusChannel", Variant::held(String("Aux 1"))));
    EXPECT_EQ(inspector->getFocusChannel(), channelAt(*second, 2));
}

TEST_F(ChannelInspectorTest, ACopyHoldsTheChannelsWithoutFocusOrLinks)
{
    // With following off, a focus change does not select the channel. That matters here because
    // the copy holds the same channels, and a selection could otherwise move the original's focus
    // too.
    auto inspector = makeInspector(false, true);
    auto other = makeInspector(false, false);
    inspector->addLinkedInspector(other.get());
    inspector->setFocusChannel(channelAt(*first, 2));
    auto copy = SharedPtr<Object>::adopt(inspector->clone());
    auto* copied = unknown_cast<ChannelInspector>(static_cast<ISubject*>(copy.get()));
    ASSERT_TRUE(copied);
    EXPECT_FALSE(copied->isFocusFollowsSelection());
    EXPECT_EQ(copied->getChannelCount(), 12);
    EXPECT_EQ(copied->getFocusChannel(), nullptr);
    // False because the link was not copied.
    EXPECT_FALSE(copied->removeLinkedInspector(other.get()));
    // The copy's buttons are its own and move its own focus.
    copied->findParameter("focus.Ch 2")->setValue(Variant(int32(1)), true);
    // "Ch 2" is index 1 of the very group the original uses: the copy shares the channels and does
    // not duplicate them.
    EXPECT_EQ(copied->getFocusChannel(), channelAt(*first, 1));
    EXPECT_EQ(inspector->getFocusChannel(), channelAt(*first, 2));
}
