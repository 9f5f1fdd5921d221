// The panel's presets on the C32 demo with a C32 panel connected to it: a channel's settings
// copied and pasted onto marked channels, and a channel preset dropped onto a strip of the
// panel's editor.
#include "Plugins/korviapanel/demo/kvdemomodels.h"
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/presets/kvpreset.h"
#include "Plugins/korviapanel/presets/kvpresetclipboard.h"
#include "Plugins/korviapanel/presets/kvpresetdraghandler.h"
#include "Plugins/korviapanel/presets/kvpresethandler.h"
#include "Plugins/korviapanel/presets/kvpresetmediator.h"
#include "Plugins/korviapanel/tests/demotestsupport.h"
#include "Plugins/korviapanel/tests/environmenttestsupport.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "Plugins/korviapanel/views/kvchannelstripsview.h"
#include "componenttree/client/icontrolpanel.h"
#include "componenttree/client/serverdescription.h"
#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelinspector.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/message.h"
#include "framework/module/gui/dragcontrol.h"
#include "framework/module/presets/presetmediator.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/views/iusercontrol.h"
#include "platform/zykgui/windows/guiclasses.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;
namespace QX = Vantorin::QX;

namespace
{

// Channel numbers in the paths start at 1, so the loops over the inputs run up to and including
// this value.
constexpr int32 kInputs = 32;

// Reads the value as a double whatever type the parameter keeps, so that gains, switches and
// faders can be compared in one way.
double numberOf(IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.asDouble();
}

// The number is 1-based and not padded: input(3, "volume") gives "line/ch3/volume". The same path
// is looked up on the panel and on the demo.
std::string input(int32 n, const char* rest)
{
    return "line/ch" + std::to_string(n) + "/" + rest;
}

// The panel is the client and the demo the mixer it is connected to. An edit on the panel reaches
// the demo only while messages are pumped, so the tests wait with pumpUntil for a value that must
// arrive, and settle before they check that another value stayed as it was.
class PresetDemoTest : public DemoTest
{
protected:
    SharedPtr<ZarnDemoServerComponent> demo;
    SharedPtr<ZarnMixerComponent> panel;

    void SetUp() override
    {
        DemoTest::SetUp();
        demo = makeShared<ZarnDemoServerComponent>();
        panel = makeShared<ZarnMixerComponent>();
        // A fatal assertion inside switchOn leaves only that function; the macro makes SetUp stop
        // as well, so no test body runs on a half-made connection.
        ASSERT_NO_FATAL_FAILURE(switchOn(*panel, *demo));
        settle();
    }
    void TearDown() override
    {
        // The connection is taken down while both ends still exist; the components are released
        // after that, and the base class, set up first, comes last.
        switchOff(panel.get(), demo.get());
        panel.reset();
        demo.reset();
        DemoTest::TearDown();
    }

    // A wrong path is recorded as a failure, but a reference has to be returned, so the name of
    // channel 1 stands in and the test can go on to report more. That fallback path must exist.
    IParameter& onDemo(const std::string& path)
    {
        IParameter* parameter = parameterAt(*demo, path.c_str());
        EXPECT_NE(parameter, nullptr) << path;
        return parameter ? *parameter : *parameterAt(*demo, "line/ch1/name");
    }
    // Works as onDemo does, but on the panel's own tree; what it returns says nothing about
    // whether the demo has the value yet.
    IParameter& onPanel(const std::string& path)
    {
        IParameter* parameter = parameterAt(*panel, path.c_str());
        EXPECT_NE(parameter, nullptr) << path;
        return parameter ? *parameter : *parameterAt(*panel, "line/ch1/name");
    }
    // A change the user makes on the panel, and its arrival on the demo.
    void setOnPanel(const std::string& path, double value)
    {
        IParameter& parameter = onPanel(path);
        // The value is set between beginEdit and endEdit, so that the panel sees one complete
        // edit, as from a control.
        parameter.beginEdit();
        parameter.setValue(Variant(value), true);
        parameter.endEdit();
        // On a timeout this assertion leaves only the helper: the failure is recorded with the
        // path, and the calling test continues.
        ASSERT_TRUE(pumpUntil([&] { return std::fabs(numberOf(onDemo(path)) - value) < 1e-3; })) << path;
    }
    // The child is found by its name and dereferenced without a check, so the component must have
    // a preset mediator. The drop test compares its address with the drop target's.
    static KVPresetMediator& mediatorOf(Component& component)
    {
        return *unknown_cast<KVPresetMediator>(
            static_cast<IObjectNode*>(component.findChild(String(KVPresetMediator::kName))));
    }
    // Looks up "line/ch5" for 5, starting from the panel's root. The number must belong to an
    // existing channel, because the result is dereferenced at once.
    QX::ChannelComponent& channel(int32 n)
    {
        return *unknown_cast<QX::ChannelComponent>(
            static_cast<IObjectNode*>(panel->lookupChild(String(("line/ch" + std::to_string(n)).c_str()))));
    }
};

} // namespace

TEST_F(PresetDemoTest, CopyOnInput1AndPasteOnInputs2To4ChangesTheirProcessingOnTheDemoToTheCopiedState)
{
    // Two sections are changed so that the paste can be seen in both. The gain is edited again
    // after the copy and the threshold is not.
    setOnPanel(input(1, "eq/eqgain2"), 6.0);
    setOnPanel(input(1, "comp/threshold"), -20.0);
    // Taken before the paste: the volume of a target channel, which must survive it, and a setting
    // of a channel that is never marked.
    const double volume3 = numberOf(onDemo(input(3, "volume")));
    const double threshold5 = numberOf(onDemo(input(5, "comp/threshold")));

    auto* clipboard = unknown_cast<KVPresetClipboard>(
        static_cast<IObjectNode*>(panel->findChild(String("ChannelClipboard"))));
    ASSERT_NE(clipboard, nullptr);
    QX::ChannelInspector* inspector = clipboard->getInspector();
    ASSERT_NE(inspector, nullptr);
    // The channel in focus is the source of the copy, so it has to be set before copy mode is
    // switched on.
    inspector->setFocusChannel(&channel(1));
    IParameter* copy = clipboard->findParameter("copy");
    IParameter* paste = clipboard->findParameter("paste");
    ASSERT_TRUE(copy && paste);
    EXPECT_FALSE(paste->isEnabled());

    // Copy mode: the other channels are candidates, no "select" can be switched.
    copy->setValue(Variant(int32(1)), true);
    EXPECT_TRUE(paste->isEnabled());
    // The source gets no mark, since it cannot be a target of its own settings.
    EXPECT_EQ(KVPresetClipboard::getMark(channel(1)), KVPresetClipboard::kNoMark);
    for (int32 n = 2; n <= kInputs; ++n)
        EXPECT_EQ(KVPresetClipboard::getMark(channel(n)), KVPresetClipboard::kCandidate) << n;
    EXPECT_FALSE(onPanel(input(7, "select")).isEnabled());

    // The copy is the state at the time of the copy.
    setOnPanel(input(1, "eq/eqgain2"), -3.0);
    // Each message flips a mark. Inputs 2 and 4 are toggled once and end chosen; input 3 is
    // toggled three times, going chosen, candidate, chosen, which shows that a second toggle takes
    // the mark back.
    for (int32 n : {2, 3, 4, 3, 3})
    {
        Message toggle("togglePasteTarget", Variant::borrowedObject(static_cast<IObject*>(&channel(n))));
        Variant result;
        ASSERT_TRUE(clipboard->invokeMethod(result, toggle));
    }
    EXPECT_EQ(KVPresetClipboard::getMark(channel(3)), KVPresetClipboard::kChosen);
    EXPECT_EQ(KVPresetClipboard::getMark(channel(5)), KVPresetClipboard::kCandidate);

    // The paste runs although the value set is 0: setting the parameter is what triggers it.
    paste->setValue(Variant(int32(0)), true);
    for (int32 n = 2; n <= 4; ++n)
    {
        // The expected gain is 6.0, the value when copy was switched on, and not the -3.0 that
        // input 1 has by now.
        ASSERT_TRUE(
            pumpUntil([&] { return std::fabs(numberOf(onDemo(input(n, "eq/eqgain2"))) - 6.0) < 1e-3; }))
            << n << ": " << numberOf(onDemo(input(n, "eq/eqgain2")));
        EXPECT_NEAR(numberOf(onDemo(input(n, "comp/threshold"))), -20.0, 1e-3) << n;
    }
    // The checks below are for things that must not change, so anything still on its way has to
    // arrive first; otherwise a late, wrong change would go unseen.
    settle();
    // The source keeps the edit made after the copy; the paste does not write back to it.
    EXPECT_NEAR(numberOf(onDemo(input(1, "eq/eqgain2"))), -3.0, 1e-3);
    EXPECT_NEAR(numberOf(onDemo(input(3, "volume"))), volume3, 1e-6);
    for (int32 n = 5; n <= kInputs; ++n)
        EXPECT_NEAR(numberOf(onDemo(input(n, "eq/eqgain2"))), 0.0, 1e-6) << n;
    EXPECT_NEAR(numberOf(onDemo(input(5, "comp/threshold"))), threshold5, 1e-6);

    // Pasting ended copy mode: no marks, every "select" back.
    EXPECT_EQ(numberOf(*copy), 0);
    EXPECT_FALSE(paste->isEnabled());
    // This loop starts at 1, so the source is included.
    for (int32 n = 1; n <= kInputs; ++n)
        EXPECT_EQ(KVPresetClipboard::getMark(channel(n)), KVPresetClipboard::kNoMark) << n;
    EXPECT_TRUE(onPanel(input(7, "select")).isEnabled());
}

namespace
{

// The same, with the panel's editor in a headless window and the documents folder pointed at a
// folder of the test's own.
class PresetDropTest : public PresetDemoTest
{
protected:
    static constexpr int32 kWidth = 1280;
    static constexpr int32 kHeight = 800;
    // Declared before the path below because members are initialised in declaration order and the
    // path is read from this object. Both exist before SetUp creates the panel.
    TemporaryDocuments documentsFolder{"kvpresets-drop"};
    const std::filesystem::path documents = documentsFolder.path();
    HeadlessWindow window{kWidth, kHeight};
    SharedPtr<IView> editor;
    // Points into the editor's view tree, so it is valid only as long as the editor is.
    KVChannelStripsView* strips = nullptr;

    void SetUp() override
    {
        RuntimeEnvironment::instance().setApplicationId("korviapanelpresettest");
        ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(
            Url(String::fromUTF8((std::string("file://") + KORVIAPANEL_THEME_SOURCE + "/").c_str()),
                Url::kFolder)));
        PresetDemoTest::SetUp();
        // createView hands over a reference, and adopt takes it without adding another, so the
        // editor is freed when the pointer is cleared.
        editor = SharedPtr<IView>::adopt(panel->createView("Editor", Variant(), Rect()));
        ASSERT_NE(editor, nullptr);
        window.setContent(View::fromIView(editor.get()));
        strips = dynamic_cast<KVChannelStripsView*>(
            View::fromIView(editor.get())->findChild(KVChannelStripsView::kViewName));
        ASSERT_NE(strips, nullptr);
    }
    void TearDown() override
    {
        // The window lets go of the view first, then the editor is released, and only then the
        // panel that created it.
        window.setContent(nullptr);
        editor = nullptr;
        PresetDemoTest::TearDown();
    }
    // The middle of the input strip n, in window coordinates.
    Point middleOfInput(int32 n)
    {
        // Strips are indexed from 0 and inputs from 1, so input 5 is element 4. An index past the
        // end throws instead of giving a wrong place.
        const Rect place = stripsOfGroup(*strips, "line").at(std::size_t(n - 1))->getWindowRect();
        return {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
    }
};

} // namespace

// A preset file is stored from input 1 and carried by a hand-driven drag session: follow moves it
// over the strip and tells whether it would be taken, finish drops it. The result is then read on
// the demo.
TEST_F(PresetDropTest, AChannelPresetDroppedOnStrip5RestoresItsProcessingThereOnTheDemo)
{
    setOnPanel(input(1, "eq/eqgain2"), 4.5);
    const double volume5 = numberOf(onDemo(input(5, "volume")));
    KVPresetHandler handler(getPresetType(KVPresetType::kChannel));
    Url location;
    ASSERT_TRUE(handler.makePresetLocation(location, String("Lead"), false));
    auto preset = SharedPtr<IPreset>::adopt(handler.createPreset(location, nullptr));
    // The preset is stored from the panel's channel, which holds the 4.5 already, as setOnPanel
    // has waited for the demo to agree.
    ASSERT_TRUE(preset->store(static_cast<IObject*>(&channel(1))));

    auto session = SharedPtr<DragSession>::adopt(new DragSession);
    session->addItem(preset.get());
    const Point target = middleOfInput(5);
    EXPECT_TRUE(session->follow(window, target));
    EXPECT_EQ(session->getResult(), IDragSession::kDropCopy);
    // The whole strip is framed while the preset is over it.
    auto* dragHandler = unknown_cast<KVPresetDragHandler>(session->getDragHandler());
    ASSERT_NE(dragHandler, nullptr);
    EXPECT_TRUE(dragHandler->isHighlightShown());
    // The drop goes to the mediator of the channel behind the strip, compared here by address.
    EXPECT_EQ(dragHandler->getDropTarget(), &mediatorOf(channel(5)));
    // A reference to the shared log and not a snapshot, so the same variable shows the frame as
    // visible now and as hidden after the drop.
    const HeadlessGuiLog& sprites = GetHeadlessGuiLog();
    const Rect strip5 = stripsOfGroup(*strips, "line").at(4)->getRect();
    EXPECT_TRUE(sprites.spriteVisible);
    EXPECT_EQ(sprites.spriteWidth, strip5.getWidth());
    EXPECT_EQ(sprites.spriteHeight, strip5.getHeight());
    // The log keeps one position for every sprite, and the drag picture, which follows the
    // pointer, moves after the frame was placed; so the frame's own place is not checked here.
    EXPECT_TRUE(session->finish(window, target));
    EXPECT_FALSE(sprites.spriteVisible);

    ASSERT_TRUE(pumpUntil([&] { return std::fabs(numberOf(onDemo(input(5, "eq/eqgain2"))) - 4.5) < 1e-3; }))
        << numberOf(onDemo(input(5, "eq/eqgain2")));
    settle();
    EXPECT_NEAR(numberOf(onDemo(input(5, "volume"))), volume5, 1e-6);
    // The direct neighbours are checked, as a strip index off by one would put the preset on one
    // of them.
    for (int32 n : {4, 6})
        EXPECT_NEAR(numberOf(onDemo(input(n, "eq/eqgain2"))), 0.0, 1e-6) << n;

    // A scene is no channel preset: a strip refuses it.
    const std::filesystem::path scene = documents / "Whole.scene";
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before a preset is made for it.
    std::ofstream(scene) << "{}";
    Url sceneUrl;
    sceneUrl.fromUtf8Path(scene.c_str(), IUrl::kFile);
    auto refused = SharedPtr<DragSession>::adopt(new DragSession);
    refused->addItem(static_cast<IPreset*>(createPresetForLocation(sceneUrl).get()));
    // A new session over another strip, so nothing is left from the accepted drop. Both the hover
    // and the drop must say no.
    EXPECT_FALSE(refused->follow(window, middleOfInput(6)));
    EXPECT_FALSE(refused->finish(window, middleOfInput(6)));
}

// The grip's view is only checked for its kind. The drags themselves are built by hand with a
// mediator as the item, so a channel's live state is copied without a preset file.
TEST_F(PresetDropTest, AChannelsStateDraggedFromItsGripOntoAnotherStripIsCopiedThereButNotOntoItself)
{
    setOnPanel(input(1, "eq/eqgain2"), -4.5);
    const double volume6 = numberOf(onDemo(input(6, "volume")));
    KVPresetMediator& source = mediatorOf(channel(1));
    auto grip = SharedPtr<IView>::adopt(
        source.createView(CString(KVPresetMediator::kDragControlName), Variant(), Rect{0, 0, 16, 16}));
    ASSERT_NE(grip, nullptr);
    // The grip is a host view around a user control, so the drag control has to be fetched through
    // the host.
    UnknownPtr<IUserControlHost> host(grip.get());
    ASSERT_TRUE(host && unknown_cast<DragControl>(host->getUserControl()));

    // What the grip puts into its drag: the channel as the source, its mediator as the item.
    auto onItself = SharedPtr<DragSession>::adopt(new DragSession);
    // No source is set here, so the refusal on strip 1 has to come from the item being that
    // strip's own mediator.
    onItself->addItem(static_cast<IPresetMediator*>(&source));
    EXPECT_FALSE(onItself->follow(window, middleOfInput(1)));
    EXPECT_FALSE(onItself->finish(window, middleOfInput(1)));

    auto session = SharedPtr<DragSession>::adopt(new DragSession);
    session->setSource(static_cast<IObject*>(&channel(1)));
    session->addItem(static_cast<IPresetMediator*>(&source));
    EXPECT_TRUE(session->follow(window, middleOfInput(6)));
    EXPECT_TRUE(session->finish(window, middleOfInput(6)));
    // The expected gain is -4.5, so adding 4.5 brings the difference to zero.
    ASSERT_TRUE(pumpUntil([&] { return std::fabs(numberOf(onDemo(input(6, "eq/eqgain2"))) + 4.5) < 1e-3; }))
        << numberOf(onDemo(input(6, "eq/eqgain2")));
    settle();
    // The volume stays out of the copied state, just as with a paste or a dropped preset file.
    EXPECT_NEAR(numberOf(onDemo(input(6, "volume"))), volume6, 1e-6);
}
