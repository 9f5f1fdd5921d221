// The rack panels' own rules on panels built from the model documents: the flex source that the
// strip faders show, the properties the rack forms read, the graphic EQs of the buses, the
// permission record applied to the channel names, and the selection and link rules of the
// strips (on a rack panel over the console template, whose channels are strips already).
#include "Plugins/korviapanel/channels/kvchannelcomponent.h"
#include "Plugins/korviapanel/mixer/kvpermissionscomponent.h"
#include "Plugins/korviapanel/rack/kvrackmodels.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "Plugins/korviapanel/tests/racktestsupport.h"
#include "componenttree/model/channelinspector.h"
#include "platform/base/iparamtypes.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;
using Vantorin::QX::ChannelInspector;

namespace
{

// Delivers the signals of the changes made so far, as the running program's loop does.
// Sets the value as a user does and delivers the signals of the change.
void set(IParameter* parameter, int32 value)
{
    // A missing parameter is reported here instead of crashing, but the assertion leaves only this
    // helper; the calling test goes on.
    ASSERT_NE(parameter, nullptr);
    parameter->setValue(Variant(value), true);
    deliverSignals();
}

} // namespace

// Values from 1 to the number of aux sends mean an aux, the next ones an FX send, and everything
// else falls back to "volume". The mix bus index is 0 for the main value 100 and otherwise the
// value itself, even when it lies beyond the sends.
TEST(FlexSource, NamesTheParameterTheStripFadersShow)
{
    struct Case
    {
        int32 value, auxSends, fxSends;
        const char* fader;
        bool fx;
        int32 mixBus;
    };
    // The same value depends on the mixer: with 8 aux sends, 9 is the first FX send, "FXA", while
    // with 16 the FX sends start at 17. 21 is past 16 + 4, so the fader shows "volume". Without
    // sends, 1 does so too.
    const Case cases[] = {
        {100, 16, 4, "volume", false, 0}, {1, 16, 4, "aux1", false, 1},     {3, 16, 4, "aux3", false, 3},
        {16, 16, 4, "aux16", false, 16},  {17, 16, 4, "FXA", true, 17},     {18, 16, 4, "FXB", true, 18},
        {20, 16, 4, "FXD", true, 20},     {21, 16, 4, "volume", false, 21}, {9, 8, 4, "FXA", true, 9},
        {1, 0, 0, "volume", false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        const FlexSource flex{c.value, c.auxSends, c.fxSends};
        EXPECT_STREQ(flex.faderParameter().str(), c.fader);
        EXPECT_EQ(flex.showsFxSend(), c.fx);
        EXPECT_EQ(flex.mixBusIndex(), c.mixBus);
    }
}

TEST(FlexSource, PanAndWidthShowTheAuxPairOfTheSendOnly)
{
    struct Case
    {
        int32 value;
        const char* pan;
        const char* width;
    };
    // Both members of an odd and even pair share one pan parameter: 1 and 2 give "aux12", and 16
    // belongs to 15, giving "aux1516".
    const Case cases[] = {{100, "pan", "stereopan"},
                          {1, "aux12_pan", "aux12_stereopan"},
                          {2, "aux12_pan", "aux12_stereopan"},
                          {3, "aux34_pan", "aux34_stereopan"},
                          {16, "aux1516_pan", "aux1516_stereopan"},
                          {17, "pan", "stereopan"}}; // an FX send has no pan
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        const FlexSource flex{c.value, 16, 4};
        EXPECT_STREQ(flex.shownParameter("pan").str(), c.pan);
        EXPECT_STREQ(flex.shownParameter("stereopan").str(), c.width);
        // "volume" is translated through the same rule as the fader, so the two can't differ. A
        // name that has no counterpart per send, such as "mute", comes back unchanged.
        EXPECT_STREQ(flex.shownParameter("volume").str(), flex.faderParameter().str());
        EXPECT_STREQ(flex.shownParameter("mute").str(), "mute");
    }
}

class RackPanelTest : public ::testing::Test
{
protected:
    // Runs once, before the first fixture is constructed. That matters because the panel is
    // created as a member below, ahead of SetUp().
    static void SetUpTestSuite()
    {
        GetMainLoop().setMainThread(); // the parameters then change at once
        ASSERT_TRUE(loadDefinitions());
    }

    SharedPtr<VelkMixerComponent> r32 = makeShared<VelkMixerComponent>();

    void SetUp() override
    {
        ASSERT_EQ(r32->initialize(nullptr), kResultOk);
        // Delivers what the initialisation has deferred, so a test sees only the signals of its
        // own changes.
        deliverSignals();
    }
    void TearDown() override { r32->terminate(); }

    IParameter* flex() { return r32->findParameter("flexSource"); }
    // Null when the panel has no inspector of that name, which one test relies on.
    ChannelInspector* inspector(const char* name) { return r32->findChannelInspector(String(name)); }
};

// One parameter steers both the name the strip forms bind their fader to and the channel the
// mix-bus inspector shows.
TEST_F(RackPanelTest, TheFlexSourceRetargetsTheFadersAndFocusesTheMixBus)
{
    EXPECT_EQ(valueOf(flex()), 100);
    EXPECT_EQ(propertyText(*r32, "chanStripFader"), "volume");
    EXPECT_EQ(propertyText(*r32, "hasFlex"), "1");
    struct Case
    {
        int32 flex;
        const char* fader;
        int32 focus;
        int32 hasFlexWithExtChannels;
    };
    // The focus index equals the flex value for aux and FX sends and is 0 for the main mix. With
    // the extended channels shown, "hasFlex" becomes 0 only for the FX send 18.
    const Case cases[] = {{5, "aux5", 5, 1}, {18, "FXB", 18, 0}, {100, "volume", 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flex);
        set(flex(), c.flex);
        EXPECT_EQ(propertyText(*r32, "chanStripFader"), c.fader);
        EXPECT_EQ(valueOf(inspector("ChannelInspectorMixBus")->findParameter("focusChannel")), c.focus);
        set(r32->findParameter("showExtChannels"), 1);
        EXPECT_EQ(propertyText(*r32, "hasFlex"), std::to_string(c.hasFlexWithExtChannels));
        set(r32->findParameter("showExtChannels"), 0);
        // Hiding the extended channels again restores the answer, so the property is worked out
        // from the current state on each round.
        EXPECT_EQ(propertyText(*r32, "hasFlex"), "1");
    }
}

TEST_F(RackPanelTest, ACopyAnswersFromItsOwnParametersAfterThePanelIsGone)
{
    auto original = makeShared<VelkMixerComponent>();
    ASSERT_EQ(original->initialize(nullptr), kResultOk);
    set(original->findParameter("flexSource"), 7);
    auto copy = SharedPtr<VelkMixerComponent>::adopt(static_cast<VelkMixerComponent*>(original->clone()));
    // The original is gone before the copy is asked anything. An answer that still went through
    // the original's parameters would fail here.
    original->terminate();
    original.reset();
    // The 7 came along with the copy. The change to 18 below then shows that the copy's answers
    // follow its own parameter and are not frozen at cloning.
    EXPECT_EQ(propertyText(*copy, "chanStripFader"), "aux7");
    EXPECT_EQ(propertyText(*copy, "anyWifiVisible"), "0");
    set(copy->findParameter("flexSource"), 18);
    EXPECT_EQ(propertyText(*copy, "chanStripFader"), "FXB");
}

TEST_F(RackPanelTest, TheRackFormsReadTheTemplatesCounts)
{
    // The 15 graphic EQs are two for the main pair, twelve for aux buses and the last one, "ch15",
    // for the mono bus. The bus test below checks the same layout through the channels.
    const std::pair<const char*, const char*> answers[] = {
        {"numAuxSends", "16"},       {"numFxSends", "4"},         {"numInputs", "32"},
        {"numAnalogInputs", "32"},   {"numAnalogAuxSends", "16"}, {"mainFlexValue", "100"},
        {"numGeqs", "15"},           {"MonoGEQAssign", "ch15"},   {"anyWifiVisible", "0"},
        {"mixerType", "DraskoMixer"}};
    for (const auto& [name, answer] : answers)
        EXPECT_EQ(propertyText(*r32, name), answer) << name;

    EXPECT_EQ(textOf(r32->findParameter("deviceName")), "Korvia R32 NX");
    // This panel is never initialised: its name and counts are already there after construction.
    auto r16 = makeShared<MirpMixerComponent>();
    EXPECT_EQ(textOf(r16->findParameter("deviceName")), "Korvia R16 NX");
    EXPECT_EQ(propertyText(*r16, "numInputs"), "32");
    // Fewer analog inputs than inputs: the panel handles all 32, of which 16 are analog here,
    // while on the R32 both counts are equal.
    EXPECT_EQ(propertyText(*r16, "numAnalogInputs"), "16");
    EXPECT_EQ(propertyText(*r16, "numAnalogAuxSends"), "8");
}

TEST_F(RackPanelTest, BusesFindTheirGraphicEqAndFxSendsTheirEffect)
{
    const auto child = [&](const char* path)
    { return unknown_cast<Component>(static_cast<IObjectNode*>(r32->lookupChild(String(path)))); };
    struct Case
    {
        const char* channel;
        const char* geq; // null: none
    };
    // Aux n uses graphic EQ n + 2, after the two of the main pair: aux 1 gives "ch3" and aux 12
    // gives "ch14". Aux 13 has none, because "ch15" belongs to the mono bus. Inputs and FX buses
    // have none either.
    const Case cases[] = {{"main/ch1", "geq/ch1"}, {"aux/ch1", "geq/ch3"},   {"aux/ch12", "geq/ch14"},
                          {"aux/ch13", nullptr},   {"mono/ch1", "geq/ch15"}, {"line/ch1", nullptr},
                          {"fxbus/ch1", nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(r32->findGeqForChannel(child(c.channel)), c.geq ? child(c.geq) : nullptr) << c.channel;
    // An FX bus maps to the effect of the same number. Another kind of channel with that number,
    // such as aux 3, gives null.
    EXPECT_EQ(r32->findFxForBus(child("fxbus/ch3")), child("fx/ch3"));
    EXPECT_EQ(r32->findFxForBus(child("aux/ch3")), nullptr);

    // The mix-bus inspector on aux 2 shows its graphic EQ.
    set(flex(), 2);
    // Flex value 2 focuses aux 2, whose graphic EQ is 2 + 2 = 4. Value 20 below is an FX send,
    // which has none, so both properties answer "0".
    EXPECT_EQ(propertyText(*r32, "hasGEQ"), "1");
    EXPECT_EQ(propertyText(*r32, "GEQAssign"), "ch4");
    set(flex(), 20);
    EXPECT_EQ(propertyText(*r32, "hasGEQ"), "0");
    EXPECT_EQ(propertyText(*r32, "GEQAssign"), "0");
}

TEST_F(RackPanelTest, TheRackInspectorsListTheirGroupsInOrder)
{
    struct Row
    {
        const char* name;
        int32 channels;
        bool followsSelection;
    };
    // The sums are written out by channel group. The first two come to 21, one place for each
    // choice of the flex source, which is why its value can serve as the focus index.
    const Row rows[] = {{"ChannelInspectorFlex", 1 + 16 + 4, false},
                        {"ChannelInspectorMixBus", 1 + 16 + 4, false},
                        {"ChannelInspectorGEQs", 1 + 1 + 16, false},
                        {"ChannelInspector", 32 + 1 + 1 + 16 + 4 + 4 + 1 + 4, true},
                        {"ChannelInspectorDSP", 32 + 1 + 1 + 16 + 4, true},
                        {"ChannelInspectorDCAGroup", 30 + 12, true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ChannelInspector* found = inspector(row.name);
        // Fatal on purpose: the checks below use the pointer.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->getChannelCount(), row.channels);
        EXPECT_EQ(found->isFocusFollowsSelection(), row.followsSelection);
    }
    EXPECT_EQ(inspector("ChannelInspectorAux"), nullptr); // the consoles' only
}

TEST_F(RackPanelTest, ThePermissionRecordAllowsOrForbidsRenamingAndOpensThePage)
{
    // Also false when the channel or its name is missing. The first loop alone would therefore
    // accept a wrong path; the second, which expects true for the same paths, rules that out.
    const auto renamable = [&](const char* path)
    {
        auto* channel = unknown_cast<Component>(static_cast<IObjectNode*>(r32->lookupChild(String(path))));
        IParameter* name = channel ? channel->findParameter("username") : nullptr;
        return name && name->isEnabled();
    };
    const char* channels[] = {"line/ch1", "line/ch32", "aux/ch16", "fxbus/ch4", "main/ch1"};
    PermissionRecord record;
    record.bytes = {2, 0, 0, 0, 0, 0, 0};
    r32->applyPermissions(record);
    for (const char* path : channels)
        EXPECT_FALSE(renamable(path)) << path;
    // The page is closed together with the names. The record after this one allows both again.
    EXPECT_EQ(valueOf(r32->getPermissions()->findParameter("permissionsAccess")), 0);

    record.bytes = {1, 1, 0, 0, 0, 0, 0};
    r32->applyPermissions(record);
    for (const char* path : channels)
        EXPECT_TRUE(renamable(path)) << path;
    EXPECT_EQ(valueOf(r32->getPermissions()->findParameter("permissionsAccess")), 1);

    // The same record again without all mixes keeps the page as it was; a different one locks it.
    record.bytes = {2, 1, 0, 0, 0, 0, 0};
    r32->applyPermissions(record);
    // A record that differs from the last one takes the access away again, after the record before
    // it had granted it.
    EXPECT_EQ(valueOf(r32->getPermissions()->findParameter("permissionsAccess")), 0);
    r32->getPermissions()->setAccessGranted(true);
    // Only a changed record resets the access. Without that rule, a mixer repeating its record
    // would lock a page that has been opened by hand.
    r32->applyPermissions(record);
    EXPECT_EQ(valueOf(r32->getPermissions()->findParameter("permissionsAccess")), 1);
}

TEST_F(RackPanelTest, TheMixBusInspectorFollowsSelectionOnlyWhileTheFlexBusIsSelected)
{
    const auto channel = [&](const char* path)
    {
        return unknown_cast<Vantorin::QX::ChannelComponent>(
            static_cast<IObjectNode*>(r32->lookupChild(String(path))));
    };
    ChannelInspector* mixBus = inspector("ChannelInspectorMixBus");
    // The flex source starts at the main mix, so the flex bus is main/ch1. Selecting that channel
    // makes the inspector follow; selecting an input, which is not the flex bus, stops it and
    // leaves its focus alone.
    ASSERT_EQ(inspector("ChannelInspectorFlex")->getFocusChannel(), channel("main/ch1"));
    set(r32->findParameterByPath(String("main/ch1/select")), 1);
    EXPECT_TRUE(mixBus->isFocusFollowsSelection());
    set(r32->findParameterByPath(String("line/ch2/select")), 1);
    EXPECT_FALSE(mixBus->isFocusFollowsSelection());
}

TEST_F(RackPanelTest, TheGeqTabFocusesTheMainOrTheMonoBus)
{
    ChannelInspector* geqs = inspector("ChannelInspectorGEQs");
    set(r32->findParameter("GEQMainMonoTab"), 1);
    // Both sides are brought to Component pointers, so that the comparison is between addresses of
    // the same base.
    EXPECT_EQ(static_cast<Component*>(geqs->getFocusChannel()),
              unknown_cast<Component>(static_cast<IObjectNode*>(r32->lookupChild(String("mono/ch1")))));
    set(r32->findParameter("GEQMainMonoTab"), 0);
    EXPECT_EQ(static_cast<Component*>(geqs->getFocusChannel()),
              unknown_cast<Component>(static_cast<IObjectNode*>(r32->lookupChild(String("main/ch1")))));
}

// The rule acts at the moment the flag goes on and rewrites the flex source only if it points at a
// send that is hidden then.
TEST_F(RackPanelTest, HighDefinitionTakesTheFadersOffTheFxSendsItHides)
{
    struct Case
    {
        int32 flex;
        int32 after;
    };
    // FX B and FX D go back to the main mix; FX A and the aux sends stay.
    const Case cases[] = {{18, 100}, {20, 100}, {17, 17}, {4, 4}};
    IParameter* highDef = r32->findParameterByPath(String("global/highdef"));
    ASSERT_NE(highDef, nullptr);
    // Each round lowers the flag first, so that the send can be chosen and raising the flag is a
    // change again.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flex);
        set(highDef, 0);
        set(flex(), c.flex);
        set(highDef, 1);
        EXPECT_EQ(valueOf(flex()), c.after);
    }
}

TEST_F(RackPanelTest, IndividualAuxMixesPutTheFadersOnTheFirstAllowedAux)
{
    PermissionRecord record;
    // Bit n - 1 stands for aux n: 0x04 is bit 2, so aux 3, and 0x10 is bit 4, so aux 5. The lower
    // one is taken.
    record.bytes = {PermissionRecord::kMixIndividualAux, 0, 0, 0x04 | 0x10, 0, 0, 0}; // aux 3 and 5
    r32->applyPermissions(record);
    // applyPermissions() is called directly and not through set(), so its signals have to be
    // delivered by hand.
    deliverSignals();
    EXPECT_EQ(valueOf(flex()), 3);
    EXPECT_EQ(propertyText(*r32, "chanStripFader"), "aux3");
    // The bus is selected as well as put on the faders, so the inspector checked next shows the
    // same aux.
    EXPECT_EQ(valueOf(r32->findParameterByPath(String("aux/ch3/select"))), 1);
    EXPECT_EQ(inspector("ChannelInspectorMixBus")->getFocusChannel(),
              unknown_cast<Vantorin::QX::ChannelComponent>(
                  static_cast<IObjectNode*>(r32->lookupChild(String("aux/ch3")))));
}

// A rack panel over the console template: its inputs are channel strips, so the selection and
// link rules act on them.
class RackRulesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        GetMainLoop().setMainThread(); // the parameters then change at once
        ASSERT_TRUE(loadDefinitions());
    }

    SharedPtr<KVNextMixerComponent> panel = makeShared<KVNextMixerComponent>("ZarnMixer");

    void SetUp() override
    {
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
        deliverSignals();
    }
    void TearDown() override { panel->terminate(); }

    // Takes the full path from the panel, so a test can name parameters of any group in the same
    // way.
    IParameter* param(const std::string& path) { return panel->findParameterByPath(String(path.c_str())); }
    int32 selected(int32 input) { return valueOf(param("line/ch" + std::to_string(input) + "/select")); }
};

TEST_F(RackRulesTest, TheFirstInputStartsSelectedAndSelectingAnotherDeselectsTheRest)
{
    EXPECT_EQ(selected(1), 1);
    set(param("line/ch7/select"), 1);
    set(param("aux/ch2/select"), 1);
    // Input 7 was selected after input 1, and aux 2 after that. No input may be left, which shows
    // that the selection is exclusive across groups and not just among the inputs.
    for (int32 input = 1; input <= 32; ++input)
        EXPECT_EQ(selected(input), 0) << input;
    EXPECT_EQ(valueOf(param("aux/ch2/select")), 1);
}

TEST_F(RackRulesTest, SelectingALinkedInputSelectsItsPartner)
{
    // The mixer links both channels of the pair.
    set(param("line/ch3/link"), 1);
    set(param("line/ch4/link"), 1);
    set(param("line/ch9/select"), 1);
    set(param("line/ch3/select"), 1);
    // Input 9 was selected before the pair and must have let go, while input 4 joined without
    // being set itself.
    for (int32 input = 1; input <= 32; ++input)
        EXPECT_EQ(selected(input), input == 3 || input == 4 ? 1 : 0) << input;

    // Unlinked while both are selected, the channel whose link went off lets go.
    set(param("line/ch3/link"), 0);
    // Only the channel whose own link changed reacts. Input 4 stays selected although its link is
    // still on.
    EXPECT_EQ(selected(3), 0);
    EXPECT_EQ(selected(4), 1);
    // Linked again while the partner is selected, it comes along.
    set(param("line/ch3/link"), 1);
    // The rule works from the link as well: when it goes on, the channel takes over the selected
    // state of its partner.
    EXPECT_EQ(selected(3), 1);
}

TEST_F(RackRulesTest, MuteAllLocksEveryMuteUntilItIsOff)
{
    IParameter* allOn =
        panel->lookupChild(String("mutegroup"))
            ? unknown_cast<Component>(static_cast<IObjectNode*>(panel->lookupChild(String("mutegroup"))))
                  ->getParameterByTag(0)
            : nullptr;
    // The group's parameter is found by its tag, 0, and the lookup gives null if the group is
    // missing.
    ASSERT_NE(allOn, nullptr);
    set(allOn, 1);
    // Locked means that the mute can't be operated; inputs and buses are treated alike.
    EXPECT_FALSE(param("line/ch1/mute")->isEnabled());
    EXPECT_FALSE(param("aux/ch3/mute")->isEnabled());
    set(allOn, 0);
    EXPECT_TRUE(param("line/ch1/mute")->isEnabled());
}

TEST_F(RackPanelTest, TheFlexSourceListsTheMixesByName)
{
    IParameter* list = r32->findParameter("flexSourceList");
    ASSERT_NE(list, nullptr);
    // Asks the parameter for its list interface, which maps an index to a value. The pointer is
    // empty if the parameter isn't a list.
    UnknownPtr<IListParam> entries{list};
    ASSERT_TRUE(entries);
    // The main mix, 16 aux sends, 4 FX sends, each name mapped to the value that chooses it.
    const std::pair<int32, const char*> named[] = {{0, "Main Mix"}, {1, "Aux 1"}, {3, "Aux 3"},
                                                   {16, "Aux 16"},  {17, "FX A"}, {20, "FX D"}};
    // Only index 0 differs from its value: the main mix is chosen by 100. From 1 on, index and
    // value are equal, aux sends first and the FX sends from 17.
    const std::pair<int32, int32> values[] = {{0, 100}, {1, 1}, {3, 3}, {16, 16}, {17, 17}, {20, 20}};
    for (const auto& [index, name] : named)
    {
        String text;
        // Formats the index passed in without choosing it, so the list still stands at "Main Mix"
        // when it is read below.
        list->toString(text, Variant(index));
        EXPECT_EQ(text.toUtf8(), name) << index;
    }
    for (const auto& [index, value] : values)
    {
        Variant entry;
        entries->getValueAt(entry, index);
        EXPECT_EQ(entry.asInt(), value) << index;
    }
    EXPECT_EQ(textOf(list), "Main Mix");

    // Choosing "Aux 3" puts the aux-3 sends on the strip faders.
    list->fromString(String("Aux 3"), true);
    // The text was set directly and not through set(), so the signals have to be delivered before
    // the flex source is read.
    deliverSignals();
    EXPECT_EQ(valueOf(flex()), 3);
    EXPECT_EQ(propertyText(*r32, "chanStripFader"), "aux3");
    // The list follows the parameter; values past the FX sends show the main mix.
    struct Case
    {
        int32 flex;
        const char* shown;
    };
    for (const Case& c : {Case{18, "FX B"}, Case{21, "Main Mix"}, Case{99, "Main Mix"}, Case{7, "Aux 7"}})
    {
        set(flex(), c.flex);
        EXPECT_EQ(textOf(list), c.shown) << c.flex;
        // The list must not write back what it shows. For 21 and 99 it falls back to "Main Mix",
        // but the flex source keeps its value and is not turned into 100.
        EXPECT_EQ(valueOf(flex()), c.flex);
    }
}
