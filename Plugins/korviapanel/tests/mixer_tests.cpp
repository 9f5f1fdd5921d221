// The console panels as the host makes them: each model's tree from its template, the panel's
// own parameters and properties, a connection to a demo mixer told from one to a real mixer,
// and a scene loaded into each.
#include "Plugins/korviapanel/channels/kvchannelcomponent.h"
#include "Plugins/korviapanel/mixer/kvglobalcomponent.h"
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/mixer/kvmixerwindowsizeguard.h"
#include "Plugins/korviapanel/mixer/kvpermissionscomponent.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "componenttree/client/serverdescription.h"
#include "componenttree/model/channelgroup.h"
#include "componenttree/model/channelinspector.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/files/url.h"
#include "framework/core/objects/kernel.h"
#include "platform/zykgui/itemviews/iitemview.h"
#include "platform/zykgui/views/iusercontrol.h"
#include "platform/zykgui/views/view.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zyk;
using namespace Vantorin::Quillon;
using Vantorin::Quillon::Test::loadDefinitions;
using Vantorin::Quillon::Test::propertyText;
using Vantorin::Quillon::Test::textOf;
using Vantorin::Quillon::Test::valueOf;
using Vantorin::QX::ServerDescription;

namespace
{

// A description with nothing set but the info flags, enough for connect() to tell a demo from a
// real mixer. Callers pass get() of the returned temporary, which lives until the connect() call
// has returned.
SharedPtr<ServerDescription> deviceWith(uint32 infoFlags)
{
    auto description = makeShared<ServerDescription>();
    Vantorin::QX::ServerInfo info;
    info.infoFlags = infoFlags;
    description->assign(info);
    return description;
}

// One C32 panel serves the whole suite, so what a test changes on it is still there for the next
// one. A test should set the values it depends on, and those that need another model or a fresh
// panel make their own.
class MixerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Must come before the panel is made, because the constructor already builds the tree from
        // its template. A failed assertion leaves this function early with the panel still null.
        ASSERT_TRUE(loadDefinitions());
        RuntimeEnvironment::instance().setApplicationId("korviapanel");
        ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(
            Url(String::fromUTF8(
                    (std::string("file://") + KORVIAPANEL_RESOURCES + "/korviapanel.theme/").c_str()),
                Url::kFolder)));
        // The pointer owns the reference that new gives, and TearDownTestSuite gives it back with
        // release().
        zarn = new ZarnMixerComponent;
        ASSERT_EQ(zarn->initialize(nullptr), kResultOk);
    }
    static void TearDownTestSuite()
    {
        // The panel is null when the set-up stopped before making it.
        if (zarn)
        {
            // Undoes initialize() and has to run while the reference is still held.
            zarn->terminate();
            zarn->release();
        }
        zarn = nullptr;
    }
    static ZarnMixerComponent* zarn;
};

ZarnMixerComponent* MixerTest::zarn = nullptr;

} // namespace

TEST_F(MixerTest, EachConsoleBuildsItsTemplateAndCarriesItsName)
{
    // The expected identity of one model: the template it is built from, the device name it shows,
    // the class name it is registered under and its number of inputs.
    struct Case
    {
        const char* templateName;
        const char* deviceName;
        const char* className;
        int32 inputs;
    };
    const Case cases[] = {
        {"ZarnMixer", "Korvia C32NX", "ZarnMixerComponent", 32},
        {"OskelMixer", "Korvia C24NX", "OskelMixerComponent", 24},
        {"TuvoMixer", "Korvia C16NX", "TuvoMixerComponent", 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.templateName);
        // Made by class name, as the model builder and scripts make it.
        SharedPtr<Object> made =
            SharedPtr<Object>::adopt(Kernel::instance().getClassRegistry().createObject(c.className));
        // The registry hands out a plain Object, so the panel class is asked for; a class that is
        // not a mixer panel gives null here.
        auto* panel = unknown_cast<KVMixerComponent>(static_cast<IObject*>(made.get()));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(propertyText(*panel, "mixerType"), c.templateName);
        EXPECT_EQ(textOf(panel->findParameter("deviceName")), c.deviceName);
        EXPECT_STREQ(panel->getEditorForm().str(), "KVMixerView");
        EXPECT_STREQ(panel->getWorkspaceName().str(), "Korvia");
        ObjectNode* line = panel->findChild(String("line"));
        ASSERT_NE(line, nullptr);
        // The panel has not been initialised, so these children come from construction alone.
        ASSERT_EQ(line->countChildren(), c.inputs);
        // Every input's side-chain source may be any input of the model.
        for (int32 i = 0; i < line->countChildren(); i++)
        {
            auto* input = unknown_cast<Component>(static_cast<IObjectNode*>(line->getChild(i)));
            ASSERT_NE(input, nullptr);
            IParameter* source = input->getParameterByTag(KVMixerComponent::kSideChainSourceTag);
            ASSERT_NE(source, nullptr);
            Variant maximum;
            source->getMax(maximum);
            // The limit follows the model, 32, 24 or 16, although the parameter has the same tag
            // on each of them.
            EXPECT_EQ(maximum.asInt(), c.inputs);
        }
    }
}

TEST_F(MixerTest, ThePanelsOwnParametersAreThere)
{
    IParameter* meterMode = zarn->getParameterByTag(KVMixerComponent::kMeterModeTag);
    ASSERT_NE(meterMode, nullptr);
    // Found by its tag, the parameter must also carry the name by which it is addressed elsewhere.
    EXPECT_STREQ(meterMode->getName().str(), "metermode");
    Variant maximum;
    meterMode->getMax(maximum);
    EXPECT_EQ(maximum.asInt(), 3);
    IParameter* spectrumMode = zarn->findParameter("psspectrumdisplaymode");
    ASSERT_NE(spectrumMode, nullptr);
    // Being there does not mean being usable: the parameter exists but is disabled on this panel.
    EXPECT_FALSE(spectrumMode->isEnabled());
    EXPECT_NE(zarn->findParameter("plenChannelScroll"), nullptr);
}

// Opening the channel editor's perspectives scrolls the editor to the offset the strip passed and
// answers how long the opening takes; other perspectives and other events are not the panel's.
TEST_F(MixerTest, OpeningAPlenstripPerspectiveScrollsItsEditorAndAnswersTheDuration)
{
    IParameter* scroll = zarn->findParameter("plenChannelScroll");
    ASSERT_NE(scroll, nullptr);
    constexpr int32 kOffset = 40;
    // The two refused cases each differ from the first in one respect, the perspective's name or
    // the event kind, so both have to match. "PlenstripAux" shows that more than one name is
    // accepted.
    const struct
    {
        const char* perspective;
        int32 kind;
        bool handled;
    } cases[] = {{"Plenstrip", KVMixerComponent::kPerspectiveOpens, true},
                 {"PlenstripAux", KVMixerComponent::kPerspectiveOpens, true},
                 {"Mixer", KVMixerComponent::kPerspectiveOpens, false},
                 {"Plenstrip", KVMixerComponent::kPerspectiveOpens + 1, false}};
    for (const auto& each : cases)
    {
        SCOPED_TRACE(std::string(each.perspective) + " " + std::to_string(each.kind));
        // Back to 0 for each case, or the 40 left by a handled event would hide that a refused one
        // did nothing.
        scroll->setValue(Variant(int32(0)), false);
        auto arguments = makeShared<Attributes>();
        // The offset goes in through the arguments, and the duration comes back through the
        // separate answer.
        arguments->setAttribute(CString("scrollOffset"), Variant(kOffset), 0);
        auto answer = makeShared<Attributes>();
        EXPECT_EQ(zarn->handleWorkspaceEvent(each.kind, each.perspective, arguments.get(), answer.get()),
                  each.handled);
        Variant value;
        scroll->getValue(value);
        EXPECT_EQ(value.asInt(), each.handled ? kOffset : 0);
        Variant duration;
        // For a refused event the attribute must be missing, not merely zero, so the answer has to
        // stay untouched.
        EXPECT_EQ(answer->getAttribute(duration, CString("duration")), each.handled);
        if (each.handled)
        {
            EXPECT_DOUBLE_EQ(duration.asDouble(), 0.4);
        }
    }
}

TEST_F(MixerTest, AnUnknownTemplateBuildsNothingAndStillMakesAPanel)
{
    // The template name matches no definition, so the constructor finds nothing to build from, yet
    // the object must stay usable.
    auto panel = makeShared<KVMixerComponent>("NoSuchMixer", "/KVMixerView", "");
    EXPECT_EQ(panel->findChild(String("line")), nullptr);
    EXPECT_EQ(panel->getChannelGroup(KVMixerComponent::kLine), nullptr);
    // -1 and kGroupCount lie just outside the valid indices 0 to kGroupCount - 1. Both must give
    // null, as does kLine, a valid index whose group was not built.
    EXPECT_EQ(panel->getChannelGroup(-1), nullptr);
    EXPECT_EQ(panel->getChannelGroup(KVMixerComponent::kGroupCount), nullptr);
    // The scrim depends on the high-definition parameter and the focused channel, neither of which
    // is there without a tree, so the property has to cope with their absence and answer "0".
    EXPECT_EQ(propertyText(*panel, "scrimPlench"), "0");
}

TEST_F(MixerTest, ADeviceInThisProcessIsADemo)
{
    auto panel = makeShared<KVMixerComponent>();
    // A panel that has never been connected counts as real.
    EXPECT_EQ(propertyText(*panel, "deviceType"), "real");
    panel->connect(deviceWith(Vantorin::QX::kInfoFlagLocal).get());
    EXPECT_EQ(propertyText(*panel, "deviceType"), "demo");
    // Connects again without a disconnect in between: the type is worked out anew from each
    // description, and the earlier "demo" does not stick.
    panel->connect(deviceWith(0).get());
    EXPECT_EQ(propertyText(*panel, "deviceType"), "real");
    panel->disconnect(false);
}

TEST_F(MixerTest, AScenesLoadsIntoADemoAndWaitsForARealMixer)
{
    IParameter* fader = zarn->findParameterByPath(String("line/ch1/volume"));
    ASSERT_NE(fader, nullptr);
    // The fader has to be storable to be part of the saved scene, on which the comparisons below
    // rest.
    fader->setState(IParameter::kStorable, true);
    fader->setNormalized(0.25f, false);
    MemoryStream scene;
    ASSERT_TRUE(zarn->saveToStream(scene));
    // Read back instead of assuming 0.25, so the comparison holds even if the parameter rounds the
    // value to a step of its own.
    const float stored = fader->getNormalized();

    // Moves the fader away from the stored value, so that a load which takes effect can be told
    // from one which does not.
    fader->setNormalized(0.75f, false);
    zarn->connect(deviceWith(0).get());
    // Saving leaves the stream at its end, so it is rewound before it is read; the second load
    // needs the same.
    scene.seek(0, IStream::kSeekSet);
    // No upload reaches a server that does not exist; the mirror waits for the mixer either way.
    EXPECT_FALSE(zarn->loadFromStream(scene));
    // The refused load must not have touched the panel: the fader still shows 0.75, not the
    // scene's value.
    EXPECT_FLOAT_EQ(fader->getNormalized(), 0.75f);

    // The same scene and the same panel as before; only the local flag differs, and with it the
    // load is applied at once.
    zarn->connect(deviceWith(Vantorin::QX::kInfoFlagLocal).get());
    scene.seek(0, IStream::kSeekSet);
    EXPECT_TRUE(zarn->loadFromStream(scene));
    EXPECT_FLOAT_EQ(fader->getNormalized(), stored);
    zarn->disconnect(false);
}

TEST_F(MixerTest, TheEditorSitsInAWindowSizeGuardThatFollowsItsParentsEdges)
{
    IView* made = zarn->createView(CString("Editor"), Variant(), Rect{});
    ASSERT_NE(made, nullptr);
    // createView() returns a reference that the caller owns; adopt takes it over without adding
    // another.
    SharedPtr<IView> view = SharedPtr<IView>::adopt(made);
    View* guardView = View::fromIView(view.get());
    ASSERT_NE(guardView, nullptr);
    ASSERT_EQ(guardView->countChildren(), 1);
    const Rect editorSize = guardView->getChild(0)->getLocalRect();
    EXPECT_EQ(editorSize, (Rect{0, 0, 1280, 800}));
    // The guard takes exactly the size of its only child and adds no margin around the editor.
    EXPECT_EQ(guardView->getLocalRect(), editorSize);

    // The guard is a user control inside a host view, so the host interface is asked for first and
    // the control is taken from it.
    UnknownPtr<IUserControlHost> host(view.get());
    ASSERT_TRUE(host);
    EXPECT_NE(unknown_cast<KVMixerWindowSizeGuard>(host->getUserControl()), nullptr);
    Variant sizeMode;
    ASSERT_TRUE(host->getViewAttribute(sizeMode, IUserControlHost::kSizeMode));
    EXPECT_EQ(sizeMode.asInt(), 15);

    // The panel makes no view of this name and answers null, so there is nothing to release.
    EXPECT_EQ(zarn->createView(CString("Mixer"), Variant(), Rect{}), nullptr);
}

TEST_F(MixerTest, ARackModelsGlobalIsTheKeyListenComponentAndAConsolesIsPlain)
{
    // A rack model is made from the base class by its template name alone; the template decides
    // which class the "global" node gets.
    auto rack = makeShared<KVMixerComponent>("DraskoMixer", "KVNextMixerView", "");
    EXPECT_NE(unknown_cast<KVGlobalComponent>(static_cast<IObjectNode*>(rack->findChild(String("global")))),
              nullptr);
    ObjectNode* consoleGlobal = zarn->findChild(String("global"));
    // Checked first, so that the null cast below means a node of another class and not a missing
    // one.
    ASSERT_NE(consoleGlobal, nullptr);
    EXPECT_EQ(unknown_cast<KVGlobalComponent>(static_cast<IObjectNode*>(consoleGlobal)), nullptr);
}

TEST_F(MixerTest, TheGroupsHoldTheTemplatesChannelsAndTheirStripsInIndexOrder)
{
    // In the order of the group indices; the counts add up to 64, from which the strip total
    // leaves out the FX returns.
    const int32 counts[KVMixerComponent::kGroupCount] = {32, 4, 4, 1, 14, 4, 4, 1, 0};
    std::size_t strips = 0;
    for (int32 index = 0; index < KVMixerComponent::kGroupCount; index++)
    {
        SCOPED_TRACE(index);
        Vantorin::QX::ChannelGroupComponent* group = zarn->getChannelGroup(index);
        // A group without channels is not there at all, so callers get null instead of an empty
        // group and have to test for it.
        if (counts[index] == 0)
        {
            EXPECT_EQ(group, nullptr); // the C32 has no mono output
            continue;
        }
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->countChildren(), counts[index]);
        // The FX returns are plain mirrored nodes on the consoles, not strips.
        if (index != KVMixerComponent::kFxReturn)
            strips += std::size_t(counts[index]);
    }
    // Stops the test on a wrong size, since front() and back() of an empty list are undefined.
    ASSERT_EQ(zarn->getChannels().size(), strips);
    EXPECT_EQ(zarn->getChannels().front(), zarn->getChannelGroup(KVMixerComponent::kLine)->getChild(0));
    // The two ends pin the order: the inputs lead the list and the main output closes it.
    EXPECT_EQ(zarn->getChannels().back(), zarn->getChannelGroup(KVMixerComponent::kMain)->getChild(0));
}

TEST_F(MixerTest, AGroupsNameGivesTheSkinsListsItsChannels)
{
    UnknownPtr<IItemModel> model(zarn->getObject(CString("aux.strips")));
    ASSERT_TRUE(model);
    // 14 is the number of aux channels in the template, so the list holds the whole group.
    EXPECT_EQ(model->countFlatItems(), 14);
    EXPECT_EQ(zarn->getObject(CString("ChannelInspector")), nullptr) << "a child that is no group";
    // The ".strips" ending is not enough by itself: an unknown group gives null, not an empty
    // list.
    EXPECT_EQ(zarn->getObject(CString("nosuchgroup.strips")), nullptr);
    // "global" is a section of the editor (its ROOM ANALYSIS button), no list.
    EXPECT_FALSE(UnknownPtr<IItemModel>(zarn->getObject(CString("global"))));
    EXPECT_TRUE(UnknownPtr<IController>(zarn->getObject(CString("global"))));
}

TEST_F(MixerTest, TheBusScrimShowsForAFocusedBusInHighDefinitionOnly)
{
    IParameter* highDef = zarn->findParameterByPath(String("global/highdef"));
    ASSERT_NE(highDef, nullptr);
    Vantorin::QX::ChannelInspector* inspector = zarn->findChannelInspector(String("ChannelInspector"));
    ASSERT_NE(inspector, nullptr);
    // Puts the focus on the first channel of a group; the scrim then follows from the kind of
    // channel focused.
    auto focus = [&](int32 group)
    {
        inspector->setFocusChannel(unknown_cast<Vantorin::QX::ChannelComponent>(
            static_cast<IObjectNode*>(zarn->getChannelGroup(group)->getChild(0))));
    };
    struct Case
    {
        int32 highDef;
        int32 group;
        const char* scrim;
    };
    // Both conditions are needed: the third case keeps high definition but focuses an input, and
    // the fourth focuses a bus with high definition off.
    const Case cases[] = {
        {1, KVMixerComponent::kAux, "1"},
        {1, KVMixerComponent::kMain, "1"},
        {1, KVMixerComponent::kLine, "0"},
        {0, KVMixerComponent::kAux, "0"},
    };
    for (const Case& c : cases)
    {
        // The inspector and the parameter keep their state from case to case, so each case sets
        // both before the property is read.
        highDef->setValue(Variant(c.highDef), false);
        focus(c.group);
        EXPECT_EQ(propertyText(*zarn, "scrimPlench"), c.scrim) << c.highDef << " " << c.group;
    }
    // The panel is shared by the suite, so high definition is switched off again for the tests
    // that follow.
    highDef->setValue(Variant(int32(0)), false);

    // The C16 has no bus view in high definition.
    auto tuvo = makeShared<TuvoMixerComponent>();
    ASSERT_EQ(tuvo->initialize(nullptr), kResultOk);
    // The same settings as the first case above, which gives "1" on the C32, so the "0" here comes
    // from the model.
    tuvo->findParameterByPath(String("global/highdef"))->setValue(Variant(int32(1)), false);
    tuvo->findChannelInspector(String("ChannelInspector"))
        ->setFocusChannel(unknown_cast<Vantorin::QX::ChannelComponent>(
            static_cast<IObjectNode*>(tuvo->getChannelGroup(KVMixerComponent::kAux)->getChild(0))));
    EXPECT_EQ(propertyText(*tuvo, "scrimPlench"), "0");
    // Ends what initialize() began, before the shared pointer lets go of the panel at the end of
    // the test.
    tuvo->terminate();
}
