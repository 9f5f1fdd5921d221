// The console editor view as a user sees it on the C32 demo: the panel discovers the demo
// through the network manager and synchronises, then its editor form from the module's theme
// is rendered in a headless window, with one strip per channel of the template, grouped, each
// strip of its kind's form and bound to its channel's name (the user name, which the mixer and
// the demo name a channel by), fader, mute and level meter; the strips scroll sideways with the
// wheel, and a fader drag or a mute click reaches the demo; the master section in the header and
// a strip's icon picker drive the demo too.
#include "Plugins/korviapanel/browser/kvbrowsercomponent.h"
#include "Plugins/korviapanel/channels/kvchannelcomponent.h"
#include "Plugins/korviapanel/channels/kvchannelicons.h"
#include "Plugins/korviapanel/demo/kvdemomodels.h"
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/presets/kvpresetclipboard.h"
#include "Plugins/korviapanel/processing/eqspectrumcomponent.h"
#include "Plugins/korviapanel/tests/demotestsupport.h"
#include "Plugins/korviapanel/tests/keytestsupport.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "Plugins/korviapanel/views/kvchanneliconview.h"
#include "Plugins/korviapanel/views/kvchannelstripsview.h"
#include "Plugins/korviapanel/views/kvdeviceiconview.h"
#include "componenttree/client/icontrolpanel.h"
#include "componenttree/client/serverdescription.h"
#include "dspkit/views/dynamicscurvedisplay.h"
#include "dspkit/views/levelmeterdisplay.h"
#include "dspkit/views/parameqcurvedisplay.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/url.h"
#include "framework/module/commandregistration.h"
#include "framework/module/presets/presetfilehandler.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/commands/ikeybindingmodel.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/views/clipboard.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/views/iusercontrol.h"
#include "platform/zykgui/views/tooltippopup.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zykgui/windows/window.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;

namespace
{

constexpr int32 kEditorWidth = 1280;
constexpr int32 kEditorHeight = 800;

// The groups from left to right: the inputs, then the buses, as the panel numbers its groups.
const std::vector<std::string> kGroupOrder = {"line", "return", "fxreturn", "talkback",
                                              "aux",  "fxbus",  "sub",      "main"};

// Calls visit for the view and every view below it, depth first.
void forEachView(View& view, const std::function<void(View&)>& visit)
{
    visit(view);
    for (int32 i = 0; i < view.countChildren(); i++)
        forEachView(*view.getChild(i), visit);
}

// The controls of one strip by the name of the parameter each is bound to.
std::map<std::string, Control*> boundControls(View& strip)
{
    std::map<std::string, Control*> found;
    forEachView(strip,
                [&found](View& view)
                {
                    if (auto* control = dynamic_cast<Control*>(&view); control && control->getParameter())
                        found[control->getParameter()->getName().str()] = control;
                });
    return found;
}

// The level meter in a strip: the user control its host view holds; null when there is none.
DSPKit::LevelMeterDisplay* meterOf(View& strip)
{
    DSPKit::LevelMeterDisplay* found = nullptr;
    forEachView(strip,
                [&found](View& view)
                {
                    UnknownPtr<IUserControlHost> host(static_cast<IView*>(&view));
                    if (auto* meter =
                            host ? unknown_cast<DSPKit::LevelMeterDisplay>(host->getUserControl()) : nullptr)
                        found = meter;
                });
    return found;
}

// The first user control of the class below view, and the view that hosts it.
template <class Display>
Display* displayIn(View& view, View** host = nullptr)
{
    Display* found = nullptr;
    forEachView(view,
                [&](View& each)
                {
                    UnknownPtr<IUserControlHost> holder(static_cast<IView*>(&each));
                    auto* display = holder ? unknown_cast<Display>(holder->getUserControl()) : nullptr;
                    if (display && !found)
                    {
                        found = display;
                        if (host)
                            *host = &each;
                    }
                });
    return found;
}

double valueOf(IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.asDouble();
}

Component* componentAt(Component& parent, int32 index)
{
    return unknown_cast<Component>(static_cast<IObjectNode*>(parent.getChild(index)));
}

// The place that shows the user name, or the value being edited: the Variant holding the text
// box bound to "editValue".
VariantView* valueDisplayOf(std::map<std::string, Control*>& bound)
{
    Control* edited = bound.count("editValue") ? bound["editValue"] : nullptr;
    return edited ? dynamic_cast<VariantView*>(edited->getParent()) : nullptr;
}

Point centreOf(const Rect& place)
{
    return {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
}

bool isShown(const View& view)
{
    for (const View* up = &view; up; up = up->getParent())
        if (!up->isVisible())
            return false;
    return true;
}

// The control below view bound to the parameter of that name that the user sees; null when none
// is shown.
Control* shownControl(View& view, const char* name)
{
    Control* found = nullptr;
    forEachView(view,
                [&](View& each)
                {
                    auto* control = dynamic_cast<Control*>(&each);
                    if (!found && control && control->getParameter() &&
                        control->getParameter()->getName() == CString(name) && isShown(*control))
                        found = control;
                });
    return found;
}

// The program's key bindings, as it reads them at start (Command+C and Command+V among them).
void loadProgramKeys()
{
    SystemUrl url;
    url.protocol = "file";
    url.path = CONSOLO_COMMANDS_FILE + 1; // a URL's path has no leading "/"
    auto stream = SharedPtr<IStream>::adopt(GetFileSystem().openStream(url, IFileSystem::kOpenRead));
    ASSERT_TRUE(stream);
    ASSERT_EQ(GetCommandTable().loadCommands(stream.get(), ICommandTable::kReplaceKeys), kResultOk);
}

class EditorViewTest : public DemoTest
{
protected:
    void SetUp() override
    {
        DemoTest::SetUp();
        RuntimeEnvironment::instance().setApplicationId("korviapaneleditortest");
        ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(
            Url(String::fromUTF8((std::string("file://") + KORVIAPANEL_THEME_SOURCE + "/").c_str()),
                Url::kFolder)));
        demo = makeShared<ZarnDemoServerComponent>();
        ASSERT_EQ(demo->initialize(nullptr), kResultOk);
        ASSERT_TRUE(pumpUntil([&] { return discovered.find(demoTitle()) != nullptr; }));

        panel = makeShared<ZarnMixerComponent>();
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
        auto device = makeShared<Vantorin::QX::ServerDescription>();
        device->setServerId(discovered.find(demoTitle())->id);
        ASSERT_EQ(panel->connect(device.get()), kResultOk);
        ASSERT_TRUE(
            pumpUntil([&] { return panel->getSyncState() == Vantorin::QX::IControlPanel::kSyncCompleted; }));

        made = SharedPtr<IView>::adopt(panel->createView("Editor", Variant(), Rect()));
        editor = View::fromIView(made.get());
        ASSERT_NE(editor, nullptr);
        window.setContent(editor);
        strips = dynamic_cast<KVChannelStripsView*>(editor->findChild(KVChannelStripsView::kViewName));
        ASSERT_NE(strips, nullptr);
        loadProgramKeys();
    }
    void TearDown() override
    {
        window.setContent(nullptr);
        made = nullptr;
        switchOff(panel.get(), demo.get());
        DemoTest::TearDown();
    }

    // Presses the strip's button bound to the method's invoker (a click where the strip is in
    // view, else its command as a press gives it: strips out of view are not laid out); the window the panel
    // then shows for the class, headless.
    HeadlessWindow* pressEditorButton(const char* groupName, int32 index, const char* method,
                                      const char* windowClass)
    {
        Control* button = boundControls(*stripsOf(groupName).at(size_t(index)))[method];
        if (!button)
            return nullptr;
        const Rect place = button->getWindowRect();
        if (place.getWidth() > 0 && place.left >= 0 && place.right <= window.getWidth())
            window.click(centreOf(place));
        else
            button->getParameter()->setValue(Variant(int32(1)), true);
        settle(); // the command runs from the main loop
        return dynamic_cast<HeadlessWindow*>(panel->getWorkspace().find(windowClass));
    }

    Component* componentAtPath(const char* path) const
    {
        return unknown_cast<Component>(static_cast<IObjectNode*>(panel->lookupChild(String(path))));
    }

    // Every control of the section bound to its parameter of the component.
    static void expectBound(View& section, Component& component, const std::vector<const char*>& names)
    {
        std::map<std::string, Control*> bound = boundControls(section);
        for (const char* name : names)
        {
            ASSERT_TRUE(bound.count(name)) << name;
            EXPECT_EQ(bound[name]->getParameter(), component.findParameter(name)) << name;
        }
    }

    static void expectNoThemeWarnings()
    {
        for (const std::string& warning :
             static_cast<Theme*>(RuntimeEnvironment::instance().getTheme())->getWarnings())
            ADD_FAILURE() << warning;
    }

    static std::filesystem::path pngPath(const char* name)
    {
        const std::filesystem::path file = std::filesystem::path(KORVIAPANEL_EDITOR_PNG_DIR) / name;
        std::filesystem::create_directories(file.parent_path());
        return file;
    }

    std::string demoTitle() const
    {
        return std::string(demo->getTitle().str()) + KVDemoServerComponent::kTitleVersion;
    }

    Component* group(const char* name) const
    {
        return unknown_cast<Component>(static_cast<IObjectNode*>(panel->findChild(String(name))));
    }

    // The strip views of the group box named like the group, in order.
    std::vector<View*> stripsOf(const char* groupName) const { return stripsOfGroup(*strips, groupName); }

    SharedPtr<ZarnDemoServerComponent> demo;
    SharedPtr<ZarnMixerComponent> panel;
    SharedPtr<IView> made;
    View* editor = nullptr;
    KVChannelStripsView* strips = nullptr;
    HeadlessWindow window{kEditorWidth, kEditorHeight};
};

} // namespace

TEST_F(EditorViewTest, EveryChannelOfTheTemplateHasOneStripBoundToItsParameters)
{
    int32 total = 0;
    for (const GroupSize& expected : kZarnGroups)
    {
        SCOPED_TRACE(expected.group);
        Component* channels = group(expected.group);
        ASSERT_NE(channels, nullptr);
        ASSERT_EQ(channels->countChildren(), expected.channels);
        const std::vector<View*> views = stripsOf(expected.group);
        ASSERT_EQ(int32(views.size()), expected.channels);
        total += int32(views.size());
        int32 x = -1;
        for (int32 i = 0; i < expected.channels; i++)
        {
            SCOPED_TRACE(i);
            Component* channel = componentAt(*channels, i);
            ASSERT_NE(channel, nullptr);
            std::map<std::string, Control*> bound = boundControls(*views[i]);
            for (const char* name : {"username", "volume", "mute"})
            {
                ASSERT_TRUE(bound.count(name)) << name;
                EXPECT_EQ(bound[name]->getParameter(), channel->findParameter(name)) << name;
            }
            // Side by side, left to right.
            EXPECT_GT(views[i]->getRect().left, x);
            x = views[i]->getRect().left;
        }
    }
    // Every parameter, style and view the forms name is there.
    for (const std::string& warning :
         static_cast<Theme*>(RuntimeEnvironment::instance().getTheme())->getWarnings())
        ADD_FAILURE() << warning;
    // One box per group, left to right in the panel's group order, and nothing else.
    ASSERT_EQ(strips->countChildren(), 1);
    View& boxes = *strips->getChild(0);
    std::vector<std::string> shown;
    for (int32 i = 0; i < boxes.countChildren(); i++)
    {
        shown.push_back(boxes.getChild(i)->getName());
        if (i > 0)
        {
            EXPECT_GT(boxes.getChild(i)->getRect().left, boxes.getChild(i - 1)->getRect().right);
        }
    }
    EXPECT_EQ(shown, kGroupOrder);
    EXPECT_EQ(total, 64);

    // Each strip is the form of its channel's kind; the FX returns, which are no strips of the
    // panel, the plain one.
    const std::map<std::string, std::string> forms = {{"line", "Korvia/ChannelView"},
                                                      {"talkback", "Korvia/ChannelView"},
                                                      {"return", "Korvia/StereoReturnChannelView"},
                                                      {"fxreturn", KVChannelStripsView::kPlainStripForm},
                                                      {"aux", "Korvia/AuxChannelView"},
                                                      {"fxbus", "Korvia/FxChannelView"},
                                                      {"sub", "Korvia/SubChannelView"},
                                                      {"main", "Korvia/MainChannelView"}};
    for (const auto& [groupName, form] : forms)
        for (View* strip : stripsOf(groupName.c_str()))
            EXPECT_EQ(strip->getName(), form) << groupName;
}

TEST_F(EditorViewTest, TheEditorShowsTheDemosNamesAndRendersToAPngInTheBuildFolder)
{
    // The names the demo gave its channels, as the strips' name fields show them.
    const std::map<std::string, std::string> names = {
        {"line", "Ch. 1"}, {"fxbus", "FX A"}, {"return", "Return A"}, {"main", "Main"}};
    for (const auto& [groupName, name] : names)
        EXPECT_EQ(boundControls(*stripsOf(groupName.c_str()).at(0))["username"]->getTooltipText(), name)
            << groupName;

    // The groups carry their titles.
    const std::map<std::string, std::string> titles = {{"line", "Inputs"}, {"fxbus", "FX Sends"}};
    for (const auto& [groupName, title] : titles)
    {
        auto* header = dynamic_cast<Control*>(strips->findChild(groupName)->findChild("header"));
        ASSERT_NE(header, nullptr) << groupName;
        EXPECT_EQ(header->getTitle(), title);
    }
    // The header shows the model's picture.
    auto* icon = dynamic_cast<KVDeviceIconView*>(editor->findChild(KVDeviceIconView::kViewName));
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon->getImage(), nullptr);
    EXPECT_EQ(icon->getImage(), RuntimeEnvironment::instance().getTheme()->getImage("DeviceIcon:Zarn"));

    const std::filesystem::path file = std::filesystem::path(KORVIAPANEL_EDITOR_PNG_DIR) / "c32-editor.png";
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(file);
    ASSERT_TRUE(window.renderToPng(file.c_str()));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
    // And scrolled to the buses' end.
    strips->scrollTo(strips->getContentWidth());
    const std::filesystem::path buses = file.parent_path() / "c32-editor-buses.png";
    ASSERT_TRUE(window.renderToPng(buses.c_str()));
    EXPECT_GT(std::filesystem::file_size(buses), 1000u);
}

TEST_F(EditorViewTest, TheWheelScrollsTheStripsSidewaysWithinTheirWidth)
{
    EXPECT_GT(strips->getContentWidth(), strips->getWidth());
    const Rect area = strips->getWindowRect();
    // Over a group's header, where no control takes the wheel.
    const Point header{area.left + 10, area.top + 5};
    window.dispatchWheel(header, -3.f);
    EXPECT_EQ(strips->getScrollOffset(), 3 * KVChannelStripsView::kWheelStep);
    window.dispatchWheel(header, 100.f);
    EXPECT_EQ(strips->getScrollOffset(), 0);
    strips->scrollTo(1 << 20);
    EXPECT_EQ(strips->getScrollOffset(), strips->getContentWidth() - strips->getWidth());
    // The last strip, the main bus, is then in view at the right edge.
    const Rect last = stripsOf("main").at(0)->getWindowRect();
    EXPECT_EQ(last.right, area.right);
}

TEST_F(EditorViewTest, ADragOnTheFirstFaderChangesTheFirstInputsVolumeOnTheDemo)
{
    IParameter* onDemo = parameterAt(*demo, "line/ch1/volume");
    ASSERT_NE(onDemo, nullptr);
    const double before = valueOf(*onDemo);
    Control* fader = boundControls(*stripsOf("line").at(0))["volume"];
    ASSERT_NE(fader, nullptr);
    const Rect place = fader->getWindowRect();
    const int32 x = (place.left + place.right) / 2;
    window.drag({x, place.bottom - 2}, {x, place.top + place.getHeight() / 4});
    const double moved = valueOf(*fader->getParameter());
    EXPECT_GT(moved, before);
    // The value travels as a float.
    ASSERT_TRUE(pumpUntil([&] { return std::abs(valueOf(*onDemo) - moved) < 1e-4; })) << valueOf(*onDemo);
    // The other inputs keep theirs.
    EXPECT_EQ(valueOf(*parameterAt(*demo, "line/ch2/volume")), before);
}

TEST_F(EditorViewTest, AStripsMuteGoesToTheDemoAndTheDemosMuteShowsOnItsStrip)
{
    Control* third = boundControls(*stripsOf("line").at(2))["mute"];
    ASSERT_NE(third, nullptr);
    const Rect place = third->getWindowRect();
    window.click({(place.left + place.right) / 2, (place.top + place.bottom) / 2});
    EXPECT_EQ(valueOf(*third->getParameter()), 1.0);
    EXPECT_TRUE(pumpUntil([&] { return valueOf(*parameterAt(*demo, "line/ch3/mute")) == 1.0; }));

    Control* fourth = boundControls(*stripsOf("line").at(3))["mute"];
    ASSERT_NE(fourth, nullptr);
    parameterAt(*demo, "line/ch4/mute")->setValue(Variant(int32(1)), true);
    EXPECT_TRUE(pumpUntil([&] { return valueOf(*fourth->getParameter()) == 1.0; }));
    EXPECT_EQ(valueOf(*parameterAt(*demo, "line/ch5/mute")), 0.0);
}

// The user names channels one after the other from the keyboard: the name typed goes to the
// mixer, Tab moves on to the next channel's name box and Shift+Tab back.
TEST_F(EditorViewTest, TabInAStripsNameBoxNamesTheChannelAndMovesOnToTheNextChannelsName)
{
    Control* second = boundControls(*stripsOf("line").at(1))["username"];
    Control* third = boundControls(*stripsOf("line").at(2))["username"];
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    window.click(centreOf(second->getWindowRect()));
    ASSERT_EQ(window.getFocusView(), second);

    typeText(window, "Snare");
    pressKey(window, KeyEvent::kKeyTab);
    settle(); // the focus moves when the main loop delivers the channel's request
    EXPECT_EQ(window.getFocusView(), third);
    EXPECT_EQ(textOf(second->getParameter()), "Snare");
    EXPECT_TRUE(pumpUntil([&] { return textOf(parameterAt(*demo, "line/ch2/username")) == "Snare"; }));

    typeText(window, "Hat");
    pressKey(window, KeyEvent::kKeyTab, kShiftKey);
    settle();
    EXPECT_EQ(window.getFocusView(), second);
    EXPECT_EQ(textOf(third->getParameter()), "Hat");
}

// Command+C in a name box copies the name as text, not the channel; Command+V pastes it into
// another channel's name.
TEST_F(EditorViewTest, CommandCAndVInAStripsNameBoxCopyAndPasteTheNameAsText)
{
    Control* first = boundControls(*stripsOf("line").at(0))["username"];
    Control* second = boundControls(*stripsOf("line").at(1))["username"];
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::string name = textOf(first->getParameter());
    ASSERT_FALSE(name.empty());
    ASSERT_NE(textOf(second->getParameter()), name);
    KVClipboardItem* channelCopy = KVClipboardItem::getCurrent();

    window.click(centreOf(first->getWindowRect()));
    typeText(window, "c", kCommandKey);
    String copied;
    ASSERT_TRUE(GetClipboard().getText(copied));
    EXPECT_EQ(copied.toUtf8(), name);
    EXPECT_EQ(KVClipboardItem::getCurrent(), channelCopy);

    window.click(centreOf(second->getWindowRect()));
    typeText(window, "v", kCommandKey);
    pressKey(window, KeyEvent::kKeyReturn);
    EXPECT_EQ(textOf(second->getParameter()), name);
    GetClipboard().clear();
}

TEST_F(EditorViewTest, EachStripsMeterShowsItsChannelsLevel)
{
    for (const GroupSize& expected : kZarnGroups)
    {
        SCOPED_TRACE(expected.group);
        Component* channels = group(expected.group);
        const std::vector<View*> views = stripsOf(expected.group);
        ASSERT_EQ(int32(views.size()), expected.channels);
        for (int32 i = 0; i < expected.channels; i++)
        {
            SCOPED_TRACE(i);
            auto* channel =
                unknown_cast<KVChannelComponent>(static_cast<IObjectNode*>(channels->getChild(i)));
            DSPKit::LevelMeterDisplay* meter = meterOf(*views[i]);
            // The consoles' FX returns are mirrored as plain components: no meter reaches them.
            if (std::string(expected.group) == "fxreturn")
            {
                EXPECT_EQ(channel, nullptr);
                EXPECT_EQ(meter, nullptr);
                continue;
            }
            ASSERT_NE(channel, nullptr);
            ASSERT_NE(meter, nullptr);
            EXPECT_EQ(meter->getModel(), channel->getMeterModel());
            EXPECT_NE(meter->getModel()->getParameter(0, 0), nullptr);
        }
    }
    // Full scale on input 1 lights its meter to the top, and only its.
    View* firstMeter = View::fromIView(meterOf(*stripsOf("line").at(0))->getView());
    View* secondMeter = View::fromIView(meterOf(*stripsOf("line").at(1))->getView());
    // In the middle of the bar, left of the scale's numbers.
    const int32 bar = meterOf(*stripsOf("line").at(0))->getStripSize();
    auto topPixel = [&](View& meter)
    {
        const Rect place = meter.getWindowRect();
        return window.getBitmap().getPixel(place.left + bar / 2, place.top + 3);
    };
    window.render();
    const uint32 unlit = topPixel(*firstMeter);
    EXPECT_EQ(topPixel(*secondMeter), unlit);

    auto* first = unknown_cast<KVChannelComponent>(static_cast<IObjectNode*>(group("line")->getChild(0)));
    first->setMeterValue(GetMainLoop().getTicks(), 1.f, KVChannelComponent::kMeterLevel);
    first->getMeterModel()->update(); // what the strip's idle tick does
    EXPECT_NEAR(meterOf(*stripsOf("line").at(0))->getModel()->getPosition(0, 0), 1.0, 1e-6);
    EXPECT_NEAR(meterOf(*stripsOf("line").at(1))->getModel()->getPosition(0, 0), 0.0, 1e-6);
    window.render();
    EXPECT_NE(topPixel(*firstMeter), unlit);
    EXPECT_EQ(topPixel(*secondMeter), unlit);
}

// The panel window made smaller: the strips area follows it, and as the strips no longer fit it
// shows a scroll bar along its bottom whose thumb the wheel and a drag move.
TEST_F(EditorViewTest, ASmallerWindowLaysTheStripsOutInItsSizeWithAScrollBar)
{
    editor->setSizeLimits({{640, 400}, {4000, 4000}});
    window.setSize(900, 600);
    EXPECT_EQ(strips->getWindowRect(), (Rect{0, 72, 900, 600}));
    const Rect track = strips->getBarTrack();
    ASSERT_FALSE(rectIsEmpty(track));
    EXPECT_EQ(track, (Rect{0, 528 - KVChannelStripsView::kBarHeight, 900, 528}));
    const Rect thumb = strips->getBarThumb();
    EXPECT_EQ(thumb.left, 0);
    EXPECT_EQ(thumb.getWidth(), int32(int64(900) * 900 / strips->getContentWidth()));
    const std::filesystem::path file =
        std::filesystem::path(KORVIAPANEL_EDITOR_PNG_DIR) / "c32-editor-900x600.png";
    ASSERT_TRUE(window.renderToPng(file.c_str()));
    // The thumb as the bar's drawn colour.
    EXPECT_EQ(window.getBitmap().getPixel(thumb.left + 2, 72 + track.top + 5), 0xFFE6E6E6u);
    // The strips are as tall as the area above the bar: every strip's fader, MUTE and SEL lie
    // in view, one under the other, none under the bar; no bar scrolls them up and down.
    EXPECT_TRUE(rectIsEmpty(strips->getVerticalBarTrack()));
    const auto expectInView = [&](View& strip, int32 bottom)
    {
        std::map<std::string, Control*> bound = boundControls(strip);
        ASSERT_TRUE(bound.count("volume") && bound.count("mute") && bound.count("select"));
        const Rect fader = bound["volume"]->getWindowRect(), mute = bound["mute"]->getWindowRect(),
                   select = bound["select"]->getWindowRect();
        // A usable fader, though the view may show only part of it.
        EXPECT_GE(bound["volume"]->getHeight(), KVChannelStripsView::kMinStripHeight / 2);
        EXPECT_LE(fader.bottom, mute.top);
        EXPECT_LE(mute.bottom, select.top);
        EXPECT_GE(fader.top, 72);
        EXPECT_LE(select.bottom, bottom);
    };
    for (const GroupSize& expected : kZarnGroups)
        for (View* strip : stripsOf(expected.group))
            // Those wholly in view.
            if (strip->getWindowRect().getWidth() == strip->getWidth())
            {
                SCOPED_TRACE(expected.group);
                expectInView(*strip, 72 + track.top);
            }

    // Dragged by the thumb half the track's free length: the strips move half their hidden width.
    const int32 travel = track.getWidth() - thumb.getWidth();
    const Point grab{thumb.left + 5, 72 + track.top + 5};
    window.dispatchMouseDown(grab);
    window.dispatchMouseMove({grab.x + travel / 2, grab.y});
    window.dispatchMouseUp({grab.x + travel / 2, grab.y});
    const int32 hidden = strips->getContentWidth() - 900;
    EXPECT_NEAR(strips->getScrollOffset(), hidden / 2, hidden / travel + 1);
    EXPECT_NEAR(strips->getBarThumb().left, travel / 2, 1);

    // Wide enough for every strip: no bar.
    editor->setSizeLimits({{200, 200}, {20000, 4000}});
    window.setSize(strips->getContentWidth() + 10, 700);
    EXPECT_TRUE(rectIsEmpty(strips->getBarTrack()));
    EXPECT_EQ(strips->getScrollOffset(), 0);

    // Too low for the strips' least height: they keep it, and a bar along the right edge above
    // the bottom one scrolls them up until their buttons show.
    window.setSize(900, 300);
    const Rect side = strips->getVerticalBarTrack();
    EXPECT_EQ(side,
              (Rect{900 - KVChannelStripsView::kBarHeight, 0, 900, 228 - KVChannelStripsView::kBarHeight}));
    EXPECT_EQ(strips->getBarTrack().right, side.left);
    EXPECT_EQ(strips->getContentHeight(),
              KVChannelStripsView::kHeaderHeight + KVChannelStripsView::kMinStripHeight);
    View& first = *stripsOf("line").at(0);
    EXPECT_TRUE(rectIsEmpty(boundControls(first)["select"]->getWindowRect())); // below the view
    const Rect sideThumb = strips->getVerticalBarThumb();
    window.dispatchMouseDown({side.left + 5, 72 + sideThumb.top + 2});
    window.dispatchMouseMove({side.left + 5, 72 + side.bottom});
    window.dispatchMouseUp({side.left + 5, 72 + side.bottom});
    EXPECT_EQ(strips->getVerticalOffset(), strips->getContentHeight() - side.getHeight());
    EXPECT_EQ(strips->getVerticalBarThumb().bottom, side.bottom);
    expectInView(first, 72 + side.bottom);
    ASSERT_TRUE(window.renderToPng(
        (std::filesystem::path(KORVIAPANEL_EDITOR_PNG_DIR) / "c32-editor-900x300.png").c_str()));
}

// Every strip kind shows, bound to its own channel: pan (the stereo kinds also their stereo
// width) with the button that centres it, SOLO, Mem A/B, the value display in place of the
// name, the buttons that open its editors (invokers of the channel's script methods; no INFO),
// the four gain-reduction meters and a level meter with its scale's numbers and the -12 and
// -6 dB thresholds.
TEST_F(EditorViewTest, EveryStripKindBindsPanSoloMemABTheValueDisplayItsEditorButtonsAndMeters)
{
    struct Kind
    {
        const char* group;
        std::vector<const char*> own;
    };
    const Kind kinds[] = {{"line", {}},
                          {"talkback", {}},
                          {"return", {"stereopan"}},
                          {"aux", {"openGeqChannel"}},
                          {"fxbus", {"openFxEditor"}},
                          {"sub", {}},
                          {"main", {"stereopan", "openGeqChannel"}}};
    const std::vector<const char*> everyStrip = {
        "username",  "editValue",     "pan",           "resetPan",         "solo",   "memab", "openPlenstrip",
        "reduction", "gatereduction", "compreduction", "limiterreduction", "volume", "mute",  "select"};
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.group);
        Component* channels = group(kind.group);
        ASSERT_NE(channels, nullptr);
        const std::vector<View*> views = stripsOf(kind.group);
        ASSERT_EQ(int32(views.size()), channels->countChildren());
        for (int32 i = 0; i < int32(views.size()); i++)
        {
            SCOPED_TRACE(i);
            auto* channel =
                unknown_cast<KVChannelComponent>(static_cast<IObjectNode*>(channels->getChild(i)));
            ASSERT_NE(channel, nullptr);
            std::map<std::string, Control*> bound = boundControls(*views[i]);
            std::vector<const char*> names = everyStrip;
            names.insert(names.end(), kind.own.begin(), kind.own.end());
            for (const char* name : names)
            {
                ASSERT_TRUE(bound.count(name)) << name;
                EXPECT_EQ(bound[name]->getParameter(), channel->findParameter(name)) << name;
            }
            // A console has no info panel for INFO to open: its strips offer none.
            EXPECT_EQ(bound.count("openInfoPanel"), 0u);
            for (const char* name : {"reduction", "gatereduction", "compreduction", "limiterreduction"})
                EXPECT_EQ(bound[name]->getKind(), "Meter") << name;
            for (const char* name : {"resetPan", "openPlenstrip"})
                EXPECT_EQ(bound[name]->getParameter()->getType(), IParameter::kCommand) << name;
            VariantView* display = valueDisplayOf(bound);
            ASSERT_NE(display, nullptr);
            EXPECT_EQ(display->getSelected(), 0);
            EXPECT_TRUE(bound["username"]->isVisible());
            EXPECT_FALSE(bound["editValue"]->isVisible());

            DSPKit::LevelMeterDisplay* meter = meterOf(*views[i]);
            ASSERT_NE(meter, nullptr);
            EXPECT_GT(meter->getScaleSize(), 0);
            EXPECT_GT(meter->getLabelWidth(), 0);
            EXPECT_GT(meter->getStripSize(), 0);
            EXPECT_EQ(meter->getModel()->getWarnThreshold(), -12.0f);
            EXPECT_EQ(meter->getModel()->getClipThreshold(), -6.0f);
        }
    }
    for (const std::string& warning :
         static_cast<Theme*>(RuntimeEnvironment::instance().getTheme())->getWarnings())
        ADD_FAILURE() << warning;
}

// Dragging the first input's fader shows its value with its unit where the name was, as long
// as the drag lasts and half a second after; a pan drag shows the pan's own text. The picture
// taken during the drag shows that value, the pan turned, SOLO on and the meter with its scale,
// its level, the held peak and the gain-reduction meters of a meter packet.
TEST_F(EditorViewTest, DraggingAFaderShowsItsValueWithItsUnitWhereTheNameWas)
{
    auto* first = unknown_cast<KVChannelComponent>(static_cast<IObjectNode*>(group("line")->getChild(0)));
    ASSERT_NE(first, nullptr);
    View& strip = *stripsOf("line").at(0);
    std::map<std::string, Control*> bound = boundControls(strip);
    VariantView* display = valueDisplayOf(bound);
    ASSERT_NE(display, nullptr);

    first->findParameter("pan")->setValue(Variant(0.2), true);
    first->findParameter("solo")->setValue(Variant(int32(1)), true);
    // The mixer's readings of the first input: a level near -6 dB, and some gain reduction.
    struct Reading
    {
        const char type[5];
        uint16_t raw;
    };
    for (const Reading& reading : {Reading{"levl", 128}, Reading{"redu", 150}, Reading{"gred", 40},
                                   Reading{"cred", 200}, Reading{"lred", 230}})
    {
        const MeterRecord record(false, reading.type, {{0, 0, 1}}, {reading.raw});
        panel->dispatchMeters(record.bytes.data(), record.bytes.size());
    }
    panel->idle(); // as the host's idle tick does
    const double held = first->getMeterModel()->getPosition(1, 0);
    EXPECT_NEAR(held, 0.75, 0.01); // -6 dB
    EXPECT_NEAR(first->findParameter("gatereduction")->getNormalized(), 40 / 255.0, 1e-3);

    Control* fader = bound["volume"];
    const Rect place = fader->getWindowRect();
    const int32 x = (place.left + place.right) / 2;
    window.dispatchMouseDown({x, place.bottom - 2});
    window.dispatchMouseMove({x, place.top + place.getHeight() / 4});
    ASSERT_TRUE(pumpUntil([&] { return display->getSelected() == 1; }));
    EXPECT_TRUE(bound["editValue"]->isVisible());
    EXPECT_FALSE(bound["username"]->isVisible());
    String volumeText;
    first->findParameter("volume")->getString(volumeText);
    const std::string shown = bound["editValue"]->displayText();
    EXPECT_EQ(shown, volumeText.toUtf8() + " dB");

    const std::filesystem::path file =
        std::filesystem::path(KORVIAPANEL_EDITOR_PNG_DIR) / "c32-strip-editing.png";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(window.renderToPng(file.c_str()));
    // The held peak as a line across the meter's bar, lit brighter than the bar beside it.
    DSPKit::LevelMeterDisplay* meter = meterOf(strip);
    const Rect bar = View::fromIView(meter->getView())->getWindowRect();
    const int32 holdY = bar.top + int32(std::lround((1.0 - held) * bar.getHeight()));
    const uint32 line = window.getBitmap().getPixel(bar.left + meter->getStripSize() / 2, holdY);
    const uint32 unlitAbove = window.getBitmap().getPixel(bar.left + meter->getStripSize() / 2, bar.top + 3);
    EXPECT_NE(line, unlitAbove);

    window.dispatchMouseUp({x, place.top + place.getHeight() / 4});
    advance(400);
    panel->idle();
    settle();
    EXPECT_EQ(display->getSelected(), 1);
    advance(200);
    panel->idle();
    ASSERT_TRUE(pumpUntil([&] { return display->getSelected() == 0; }));
    EXPECT_TRUE(bound["username"]->isVisible());

    // The pan knob: its own text, no unit put after it.
    const Point knob = centreOf(bound["pan"]->getWindowRect());
    window.dispatchMouseDown(knob);
    window.dispatchMouseMove({knob.x, knob.y - 40});
    ASSERT_TRUE(pumpUntil([&] { return display->getSelected() == 1; }));
    String panText;
    first->findParameter("pan")->getString(panText);
    EXPECT_EQ(bound["editValue"]->displayText(), panText.toUtf8());
    EXPECT_EQ(panText.toUtf8().find("dB"), std::string::npos);
    window.dispatchMouseUp({knob.x, knob.y - 40});
    // Its button centres it again.
    window.click(centreOf(bound["resetPan"]->getWindowRect()));
    EXPECT_NEAR(bound["pan"]->getParameter()->getNormalized(), 0.5, 1e-6);
}

// A linked pair of inputs shows the master's strip only; the strips after it close up, and
// unlinking brings the second strip back in its place.
TEST_F(EditorViewTest, ALinkedPairShowsOneStripAndUnlinkingShowsBoth)
{
    Component* inputs = group("line");
    const std::vector<View*> views = stripsOf("line");
    const int32 width = strips->getContentWidth();
    const Rect fifth = views.at(4)->getRect();
    auto set = [&](int32 index, const char* name, int32 value)
    { componentAt(*inputs, index)->findParameter(name)->setValue(Variant(value), true); };
    set(2, "linkmaster", 1);
    set(3, "linkmaster", 0);
    set(2, "link", 1);
    set(3, "link", 1);
    ASSERT_TRUE(pumpUntil([&] { return !views.at(3)->isVisible(); }));
    EXPECT_TRUE(views.at(2)->isVisible());
    EXPECT_EQ(views.at(4)->getRect().left, fifth.left - fifth.getWidth());
    EXPECT_EQ(strips->getContentWidth(), width - fifth.getWidth());

    set(2, "link", 0);
    set(3, "link", 0);
    ASSERT_TRUE(pumpUntil([&] { return views.at(3)->isVisible(); }));
    EXPECT_EQ(views.at(4)->getRect(), fifth);
    EXPECT_EQ(strips->getContentWidth(), width);
}

// The master section in the editor's header: the talk button reaches the demo and switches the
// talkback assign mode, which shows the talkback destinations; STORE shows the eight store
// buttons over the mute groups, and one of them leaves store mode. The view with both shown is
// kept in the build folder.
TEST_F(EditorViewTest, TheMasterSectionDrivesTalkbackAndTheMuteGroupStoreButtons)
{
    View* master = editor->findChild("masterSection");
    ASSERT_NE(master, nullptr);
    std::map<std::string, Control*> bound = boundControls(*master);
    for (const char* name : {"talkpressed", "talkbackAssignMode", "talk_1_2", "talk_main", "solo_level",
                             "mutegroup1", "mutegroup8", "store", "store1", "store8", "alloff"})
        ASSERT_TRUE(bound.count(name)) << name;
    EXPECT_EQ(bound["talkpressed"]->getParameter(),
              panel->findParameterByPath(String("mastersection/talkpressed")));
    EXPECT_EQ(bound["store3"]->getParameter(), panel->findParameterByPath(String("mutegroup/store3")));
    View* destinations = bound["talk_1_2"]->getParent();
    View* storeButtons = bound["store1"]->getParent();
    EXPECT_FALSE(destinations->isVisible());
    EXPECT_FALSE(storeButtons->isVisible());

    window.click(centreOf(bound["talkpressed"]->getWindowRect()));
    EXPECT_EQ(valueOf(*bound["talkbackAssignMode"]->getParameter()), 1.0);
    settle(); // views hear of changes on the main loop
    EXPECT_TRUE(destinations->isVisible());
    EXPECT_TRUE(pumpUntil([&] { return valueOf(*parameterAt(*demo, "mastersection/talkpressed")) == 1.0; }));
    window.click(centreOf(bound["talk_3_8"]->getWindowRect()));
    EXPECT_TRUE(pumpUntil([&] { return valueOf(*parameterAt(*demo, "mastersection/talk_3_8")) == 1.0; }));

    window.click(centreOf(bound["store"]->getWindowRect()));
    settle();
    EXPECT_TRUE(storeButtons->isVisible());
    const std::filesystem::path file =
        std::filesystem::path(KORVIAPANEL_EDITOR_PNG_DIR) / "c32-editor-master.png";
    ASSERT_TRUE(window.renderToPng(file.c_str()));
    window.click(centreOf(bound["store3"]->getWindowRect()));
    EXPECT_EQ(valueOf(*bound["store"]->getParameter()), 0.0);
    settle();
    EXPECT_FALSE(storeButtons->isVisible());

    // Talkback going off on the mixer ends the assign mode.
    parameterAt(*demo, "mastersection/talkpressed")->setValue(Variant(int32(0)), true);
    EXPECT_TRUE(pumpUntil([&] { return valueOf(*bound["talkbackAssignMode"]->getParameter()) == 0.0; }));
    settle();
    EXPECT_FALSE(destinations->isVisible());
}

// ALL OFF in the master section: mute groups 1 and 3, switched on by their buttons, go off on
// the demo, on this panel and on a second panel of the same demo, and the key springs back on all
// three.
TEST_F(EditorViewTest, AllOffSwitchesTheMuteGroupsOffHereAndOnASecondPanelOfTheDemo)
{
    auto second = makeShared<ZarnMixerComponent>();
    ASSERT_EQ(second->initialize(nullptr), kResultOk);
    auto device = makeShared<Vantorin::QX::ServerDescription>();
    device->setServerId(discovered.find(demoTitle())->id);
    ASSERT_EQ(second->connect(device.get()), kResultOk);
    ASSERT_TRUE(
        pumpUntil([&] { return second->getSyncState() == Vantorin::QX::IControlPanel::kSyncCompleted; }));

    std::map<std::string, Control*> bound = boundControls(*editor->findChild("masterSection"));
    const auto everywhere = [&](const char* name, double value)
    {
        const std::string path = std::string("mutegroup/") + name;
        for (Vantorin::QX::ConsoloComponent* side :
             {static_cast<Vantorin::QX::ConsoloComponent*>(demo.get()),
              static_cast<Vantorin::QX::ConsoloComponent*>(panel.get()),
              static_cast<Vantorin::QX::ConsoloComponent*>(second.get())})
            if (valueOf(*parameterAt(*side, path.c_str())) != value)
                return false;
        return true;
    };
    for (const char* group : {"mutegroup1", "mutegroup3"})
    {
        window.click(centreOf(bound[group]->getWindowRect()));
        ASSERT_TRUE(pumpUntil([&] { return everywhere(group, 1.0); })) << group;
    }
    ASSERT_TRUE(everywhere("mutegroup2", 0.0));

    window.click(centreOf(bound["alloff"]->getWindowRect()));
    EXPECT_TRUE(pumpUntil([&] { return everywhere("mutegroup1", 0.0) && everywhere("mutegroup3", 0.0); }));
    EXPECT_TRUE(pumpUntil([&] { return everywhere("alloff", 0.0); }));
    settle();
    for (const char* group : {"mutegroup1", "mutegroup2", "mutegroup3", "alloff"})
        EXPECT_TRUE(everywhere(group, 0.0)) << group;
    switchOff(second.get(), nullptr);
}

// A strip's icon opens its picker over the meter and fader; an icon chosen there is the
// channel's on the demo too, with the name it gives.
TEST_F(EditorViewTest, AStripsIconPickerChoosesTheIconTheDemoHolds)
{
    View& strip = *stripsOf("line").at(2);
    View* icon = strip.findChild("channelIcon");
    View* categories = strip.findChild("channelIconCategories");
    View* icons = strip.findChild("channelIconList");
    ASSERT_TRUE(icon && categories && icons);
    EXPECT_FALSE(categories->getParent()->isVisible());
    window.click(centreOf(icon->getWindowRect()));
    settle();
    ASSERT_TRUE(categories->getParent()->isVisible());

    // The third category row, then the first icon row (each row 18 pixels high).
    const Rect list = categories->getWindowRect();
    window.click({list.left + 20, list.top + 2 * 18 + 9});
    auto* channel = unknown_cast<KVChannelComponent>(static_cast<IObjectNode*>(group("line")->getChild(2)));
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(textOf(channel->findParameter("channelCategory")), "Drums");
    const Rect rows = icons->getWindowRect();
    window.click({rows.left + 30, rows.top + 9});
    EXPECT_EQ(textOf(channel->getParameterByTag(KVChannelComponent::kTagIconId)), "Drums/Drum Pad");
    EXPECT_NE(static_cast<KVChannelIconView*>(icon)->getImage(), nullptr);
    EXPECT_TRUE(
        pumpUntil([&] { return valueText(*parameterAt(*demo, "line/ch3/iconid")) == "Drums/Drum Pad"; }));
    const std::filesystem::path file =
        std::filesystem::path(KORVIAPANEL_EDITOR_PNG_DIR) / "c32-editor-iconpicker.png";
    ASSERT_TRUE(window.renderToPng(file.c_str()));

    // Another category with fewer icons than the chosen one's row keeps the icon; back on its
    // own, the icon's row is the selected one.
    IParameter* iconId = channel->getParameterByTag(KVChannelComponent::kTagIconId);
    window.click({rows.left + 30, rows.top + 13 * 18 + 9});
    EXPECT_EQ(textOf(iconId), "Drums/Snare");
    window.click({list.left + 20, list.top + 7 * 18 + 9});
    settle();
    EXPECT_EQ(textOf(channel->findParameter("channelCategory")), "Strings");
    EXPECT_EQ(channel->getIconList()->getFirstSelectedIndex(), -1);
    EXPECT_EQ(textOf(iconId), "Drums/Snare");
    window.click({list.left + 20, list.top + 2 * 18 + 9});
    settle();
    EXPECT_EQ(channel->getIconList()->getFirstSelectedIndex(), 13);
    // A click below the icons removes it, on the demo too.
    window.click({rows.left + 30, rows.bottom - 4});
    EXPECT_EQ(textOf(iconId), "");
    EXPECT_TRUE(pumpUntil([&] { return valueText(*parameterAt(*demo, "line/ch3/iconid")).empty(); }));
}

// The DSP button of input 1 opens its Plenstrip: the channel's strip, its input and sends, and
// each processing block's section bound to that block, with the gate's and compressor's
// transfer curves and the EQ's curve on the blocks themselves. A band dragged up on the EQ's
// curve reaches the demo.
TEST_F(EditorViewTest, TheDspButtonOpensThePlenstripOfInput1WithEachBlockBoundAndADraggedBandReachesTheDemo)
{
    for (const auto& [name, value] : {std::pair{"eqbandon2", 1.0}, {"eqgain2", 0.0}, {"eqfreq2", 1000.0}})
        parameterAt(*demo, (std::string("line/ch1/eq/") + name).c_str())->setValue(Variant(value), true);
    ASSERT_TRUE(pumpUntil([&] { return valueOf(*parameterAt(*panel, "line/ch1/eq/eqbandon2")) == 1.0; }));

    HeadlessWindow* plenstrip = pressEditorButton("line", 0, "openPlenstrip", "Plenstrip");
    ASSERT_NE(plenstrip, nullptr);
    Component* channel = componentAtPath("line/ch1");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(valueOf(*channel->findParameter("select")), 1.0);
    View& content = *plenstrip->getContent();
    expectBound(content, *channel,
                {"username", "volume", "mute", "pan", "preampgain", "48v", "polarity", "aux1", "aux14", "FXA",
                 "FXD"});
    const struct
    {
        const char* section;
        const char* block;
        std::vector<const char*> names;
    } sections[] = {
        {"gate", "line/ch1/gate", {"on", "threshold", "range", "attack", "release", "reduction"}},
        {"comp", "line/ch1/comp", {"on", "threshold", "ratio", "attack", "release", "gain", "reduction"}},
        {"eq",
         "line/ch1/eq",
         {"eqallon", "eqbandon1", "eqgain1", "eqfreq4", "eqq4", "psspectrumdisplaymode"}},
        {"limit", "line/ch1/limit", {"limiteron", "threshold", "reduction"}}};
    for (const auto& expected : sections)
    {
        SCOPED_TRACE(expected.section);
        View* section = content.findChild(expected.section);
        Component* block = componentAtPath(expected.block);
        ASSERT_NE(section, nullptr);
        ASSERT_NE(block, nullptr);
        expectBound(*section, *block, expected.names);
    }
    expectBound(content, *componentAtPath("line/ch1/filter"), {"hpf"});
    auto* gateCurve = displayIn<DSPKit::DynamicsCurveDisplay>(*content.findChild("gate"));
    auto* compCurve = displayIn<DSPKit::DynamicsCurveDisplay>(*content.findChild("comp"));
    ASSERT_NE(gateCurve, nullptr);
    ASSERT_NE(compCurve, nullptr);
    EXPECT_NE(gateCurve, compCurve);
    View* curveHost = nullptr;
    auto* eqCurve = displayIn<DSPKit::ParamEqCurveDisplay>(*content.findChild("eq"), &curveHost);
    ASSERT_NE(eqCurve, nullptr);
    auto* eq = unknown_cast<EQSpectrumComponent>(static_cast<IObjectNode*>(componentAtPath("line/ch1/eq")));
    EXPECT_EQ(eqCurve->getEq(), static_cast<DSPKit::IEqEditor*>(eq));
    expectNoThemeWarnings();
    ASSERT_TRUE(plenstrip->renderToPng(pngPath("c32-line1-plenstrip.png").c_str()));

    // Band 2's handle dragged 40 pixels up lifts its gain, on the panel and on the demo.
    const Rect place = curveHost->getWindowRect();
    const Point handle{place.left + int32(eqCurve->xOf(eq->getBandFreq(1)) + 0.5f),
                       place.top + int32(eqCurve->yOf(eq->getBandGain(1)) + 0.5f)};
    plenstrip->drag(handle, {handle.x, handle.y - 40});
    const double lifted = valueOf(*parameterAt(*panel, "line/ch1/eq/eqgain2"));
    EXPECT_GT(lifted, 2.0);
    EXPECT_TRUE(pumpUntil(
        [&] { return std::abs(valueOf(*parameterAt(*demo, "line/ch1/eq/eqgain2")) - lifted) < 1e-3; }));
    ASSERT_TRUE(plenstrip->renderToPng(pngPath("c32-line1-plenstrip-band2.png").c_str()));
}

// The Plenstrip is one window of the workspace: another channel's DSP button shows that
// channel in it, the main bus (which has no high-pass filter) too.
TEST_F(EditorViewTest, ASecondChannelsDspButtonReusesThePlenstripWindow)
{
    HeadlessWindow* first = pressEditorButton("line", 0, "openPlenstrip", "Plenstrip");
    ASSERT_NE(first, nullptr);
    HeadlessWindow* second = pressEditorButton("line", 1, "openPlenstrip", "Plenstrip");
    EXPECT_EQ(second, first);
    Component* channel = componentAtPath("line/ch2");
    expectBound(*first->getContent(), *channel, {"username", "volume", "preampgain"});
    expectBound(*first->getContent()->findChild("eq"), *componentAtPath("line/ch2/eq"), {"eqgain1"});
    EXPECT_EQ(valueOf(*channel->findParameter("select")), 1.0);

    EXPECT_EQ(pressEditorButton("main", 0, "openPlenstrip", "Plenstrip"), first);
    expectBound(*first->getContent(), *componentAtPath("main/ch1"), {"username", "volume", "stereopan"});
    expectBound(*first->getContent()->findChild("comp"), *componentAtPath("main/ch1/comp"), {"threshold"});
    expectNoThemeWarnings();
    ASSERT_TRUE(first->renderToPng(pngPath("c32-main-plenstrip.png").c_str()));
}

// An aux bus's GEQ button opens its graphic EQ (the third of the container, after the main
// bus's sides), an FX send's FX button its effect unit (a delay with its tap button); both walk
// to their parameters.
TEST_F(EditorViewTest, TheGeqAndFxButtonsOpenTheGraphicEqAndTheEffectEditorOfTheirChannel)
{
    HeadlessWindow* geqWindow = pressEditorButton("aux", 0, "openGeqChannel", "GeqMonoPanel");
    ASSERT_NE(geqWindow, nullptr);
    Component* geq = componentAtPath("geq/ch3");
    ASSERT_NE(geq, nullptr);
    std::vector<std::string> gains;
    for (int32 band = 1; band <= 31; band++)
        gains.push_back("gain" + std::to_string(band));
    std::vector<const char*> names = {"name", "on", "reset"};
    for (const std::string& gain : gains)
        names.push_back(gain.c_str());
    expectBound(*geqWindow->getContent(), *geq, names);
    EXPECT_EQ(valueOf(*componentAtPath("geq")->findParameter("selected")), 3.0);
    parameterAt(*demo, "geq/ch3/gain5")->setValue(Variant(6.0), true);
    ASSERT_TRUE(pumpUntil([&] { return valueOf(*geq->findParameter("gain5")) == 6.0; }));
    ASSERT_TRUE(geqWindow->renderToPng(pngPath("c32-aux1-geq.png").c_str()));

    HeadlessWindow* fxWindow = pressEditorButton("fxbus", 0, "openFxEditor", "FxEditor");
    ASSERT_NE(fxWindow, nullptr);
    expectBound(*fxWindow->getContent(), *componentAtPath("fx/ch1"),
                {"slot_typename", "loaded_type", "param0_name", "param0_val", "param5_name", "param5_val"});
    EXPECT_EQ(boundControls(*fxWindow->getContent()).count("tap"), 0u); // a reverb has none
    EXPECT_EQ(pressEditorButton("fxbus", 2, "openFxEditor", "FxEditor"), fxWindow);
    expectBound(*fxWindow->getContent(), *componentAtPath("fx/ch3"), {"loaded_type", "param0_val", "tap"});
    expectNoThemeWarnings();
    ASSERT_TRUE(fxWindow->renderToPng(pngPath("c32-fx3-editor.png").c_str()));
}

// Choosing another effect in the editor's box makes the mixer load it: the title, the controls'
// names and their values become the new effect's, each value written in its unit.
TEST_F(EditorViewTest, AnEffectTypeChosenInTheEditorGivesTheTitleLabelsAndValuesInUnitsOfTheNewType)
{
    HeadlessWindow* fxWindow = pressEditorButton("fxbus", 2, "openFxEditor", "FxEditor");
    ASSERT_NE(fxWindow, nullptr);
    Component* unit = componentAtPath("fx/ch3");
    ASSERT_NE(unit, nullptr);
    View& form = *fxWindow->getContent();
    // What the form's label bound to the parameter shows.
    auto shown = [&](const char* name)
    {
        std::string text = std::string("(no label for ") + name + ")";
        forEachView(form,
                    [&](View& view)
                    {
                        auto* label = dynamic_cast<Control*>(&view);
                        if (label && label->getKind() == "Label" && label->getParameter() &&
                            label->getParameter()->getName() == name)
                            text = label->displayText();
                    });
        return text;
    };
    EXPECT_EQ(shown("slot_typename"), "MONO DELAY");
    EXPECT_EQ(shown("param1_name"), "Time X");
    EXPECT_EQ(shown("param0_val"), "350.0 ms");
    EXPECT_EQ(shown("param5_val"), "0.30"); // the filter's Q, a plain amount

    // The box's menu, three entries down from the loaded "MONO DELAY": "PINGPONG DLY".
    Control* box = shownControl(form, "loaded_type");
    ASSERT_NE(box, nullptr);
    SetHeadlessDialogHook(
        [&](HeadlessWindow& popup, View&)
        {
            for (int i = 0; i < 3; i++)
                pressKey(popup, KeyEvent::kKeyArrowDown);
            pressKey(popup, KeyEvent::kKeyReturn);
        });
    fxWindow->click(centreOf(box->getWindowRect()));
    SetHeadlessDialogHook(nullptr);
    ASSERT_EQ(valueOf(*unit->findParameter("loaded_type")), 3.0);
    ASSERT_TRUE(pumpUntil([&] { return shown("slot_typename") == "PINGPONG DLY"; }));
    settle();
    const char* const names[] = {"Time (ms)", "Ping X", "Pong X", "FeedBack", "L-R Spread", "F_Freq"};
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(shown(("param" + std::to_string(k) + "_name").c_str()), names[k]) << k;
    EXPECT_EQ(shown("param5_val"), "4.00 kHz"); // now the filter's frequency
    EXPECT_EQ(shown("param0_val"), "350.0 ms");
    EXPECT_EQ(shown("param1_val"), "0.50");
    ASSERT_TRUE(fxWindow->renderToPng(pngPath("c32-fx3-pingpong.png").c_str()));
}

// Several editors may be open at once: each window's title names its channel, and a channel
// editor reused for another channel takes that channel's name. The EQ's SPECTRUM box names the
// mixer's spectrum mode instead of showing its number.
TEST_F(EditorViewTest, EditorWindowsAreTitledByTheirChannelAndTheSpectrumBoxNamesItsMode)
{
    const struct
    {
        const char* group;
        int32 index;
        const char* method;
        const char* windowClass;
        const char* title;
    } editors[] = {{"line", 0, "openPlenstrip", "Plenstrip", "Ch. 1 - Channel"},
                   {"aux", 0, "openGeqChannel", "GeqMonoPanel", "Aux 1 - Graphic EQ"},
                   {"fxbus", 1, "openFxEditor", "FxEditor", "FX B - Effects"},
                   {"line", 1, "openPlenstrip", "Plenstrip", "Ch. 2 - Channel"},
                   {"main", 0, "openPlenstrip", "Plenstrip", "Main - Channel"}};
    for (const auto& expected : editors)
    {
        SCOPED_TRACE(expected.title);
        HeadlessWindow* opened =
            pressEditorButton(expected.group, expected.index, expected.method, expected.windowClass);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->getTitle(), expected.title);
    }

    HeadlessWindow* plenstrip = pressEditorButton("line", 0, "openPlenstrip", "Plenstrip");
    ASSERT_NE(plenstrip, nullptr);
    Control* box = shownControl(*plenstrip->getContent()->findChild("eq"), "psspectrumdisplaymode");
    ASSERT_NE(box, nullptr);
    IParameter* mode = panel->findParameter("psspectrumdisplaymode");
    ASSERT_NE(mode, nullptr);
    const char* const titles[] = {"Off", "Spect", "RTA"};
    for (int32 value = 0; value < 3; value++)
    {
        mode->setValue(Variant(value), true);
        ASSERT_EQ(valueOf(*mode), double(value));
        settle(); // the views hear of the change from the main loop
        std::vector<std::string> shown;
        forEachView(*box,
                    [&](View& each)
                    {
                        auto* label = dynamic_cast<Control*>(&each);
                        if (label && label != box && isShown(*label))
                            shown.push_back(label->getTitle());
                    });
        EXPECT_EQ(shown, std::vector<std::string>{titles[value]}) << value;
    }
    expectNoThemeWarnings();
}

// A knob or fader shows what it is set to: resting the pointer on it gives its value in its unit
// as the tooltip (as the parameter's formatter writes it; the graphic EQ's gains have none and
// take the form's unit), and during a drag a tooltip popup beside the pointer follows the value.
TEST_F(EditorViewTest, AKnobsOrFadersTooltipIsItsValueWithItsUnitWhileHoveredAndDragged)
{
    HeadlessWindow* plenstrip = pressEditorButton("line", 0, "openPlenstrip", "Plenstrip");
    ASSERT_NE(plenstrip, nullptr);
    HeadlessWindow* geqWindow = pressEditorButton("aux", 0, "openGeqChannel", "GeqMonoPanel");
    ASSERT_NE(geqWindow, nullptr);
    const struct
    {
        HeadlessWindow* window;
        const char* section; // null: anywhere in the window
        const char* component;
        const char* name;
        double value;
        const char* tooltip;
    } controls[] = {{plenstrip, "eq", "line/ch1/eq", "eqfreq1", 80.0, "80.00 Hz"},
                    {plenstrip, "gate", "line/ch1/gate", "threshold", -40.0, "-40.00 dB"},
                    {plenstrip, "comp", "line/ch1/comp", "ratio", 4.0, "4.0:1"},
                    {plenstrip, nullptr, "line/ch1/filter", "hpf", 120.0, "120.0 Hz"},
                    {geqWindow, nullptr, "geq/ch3", "gain5", -6.0, "-6.00 dB"}};
    for (const auto& expected : controls)
    {
        SCOPED_TRACE(std::string(expected.component) + "/" + expected.name);
        View& content = *expected.window->getContent();
        View* section = expected.section ? content.findChild(expected.section) : &content;
        ASSERT_NE(section, nullptr);
        Control* control = shownControl(*section, expected.name);
        ASSERT_NE(control, nullptr);
        IParameter* parameter = componentAtPath(expected.component)->findParameter(expected.name);
        ASSERT_EQ(control->getParameter(), parameter);
        parameter->setValue(Variant(expected.value), true);
        settle();

        const Point centre = centreOf(control->getWindowRect());
        expected.window->dispatchMouseMove(centre);
        EXPECT_EQ(expected.window->tooltipAt(centre), expected.tooltip);

        // Pressed and dragged 40 pixels up: the tooltip popup beside the pointer shows the new
        // value at each step, and closes at the release.
        expected.window->dispatchMouseDown(centre);
        EXPECT_TRUE(GetTooltipState().popupVisible);
        EXPECT_EQ(GetTooltipState().popupText, expected.tooltip);
        expected.window->dispatchMouseMove({centre.x, centre.y - 40});
        EXPECT_TRUE(GetTooltipState().popupVisible);
        EXPECT_TRUE(GetTooltipState().popupAtDefault);
        const std::string dragged = GetTooltipState().popupText;
        EXPECT_NE(valueOf(*parameter), expected.value);
        Variant now;
        parameter->getValue(now);
        String text;
        parameter->toString(text, now);
        EXPECT_NE(dragged, expected.tooltip);
        EXPECT_EQ(dragged.rfind(text.toUtf8(), 0), 0u) << dragged << " / " << text.toUtf8();
        EXPECT_EQ(expected.window->tooltipAt(centre), dragged);
        expected.window->dispatchMouseUp({centre.x, centre.y - 40});
        EXPECT_FALSE(GetTooltipState().popupVisible);
        EXPECT_EQ(GetTooltipState().openPopups, 0);
    }
}

// On a double-density display the Plenstrip's curves are drawn at twice the pixels.
TEST_F(EditorViewTest, APlenstripAtScale2DrawsItsCurvesAtThatScale)
{
    HeadlessWindow* plenstrip = pressEditorButton("line", 0, "openPlenstrip", "Plenstrip");
    ASSERT_NE(plenstrip, nullptr);
    plenstrip->setContentScale(2.f);
    plenstrip->render();
    View& content = *plenstrip->getContent();
    auto* eqCurve = displayIn<DSPKit::ParamEqCurveDisplay>(*content.findChild("eq"));
    auto* gateCurve = displayIn<DSPKit::DynamicsCurveDisplay>(*content.findChild("gate"));
    ASSERT_NE(eqCurve, nullptr);
    ASSERT_NE(gateCurve, nullptr);
    for (Bitmap* bitmap : {eqCurve->getGridBitmap(), eqCurve->getCurveBitmap(), gateCurve->getCurveBitmap()})
    {
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->getScale(), 2.f);
        EXPECT_EQ(bitmap->getPixelWidth(), 2 * bitmap->getWidth());
    }
    EXPECT_EQ(plenstrip->getBitmap().getPixelWidth(), 2 * plenstrip->getWidth());
    ASSERT_TRUE(plenstrip->renderToPng(pngPath("c32-line1-plenstrip@2x.png").c_str()));
}

// Copy and paste of a channel's settings as a user does it: COPY in the channel editor of input
// 1 turns copy mode on, the select buttons of inputs 2 and 3 mark them as paste targets, and
// PASTE released gives both input 1's EQ on the demo; input 1 and the unmarked input 4 keep
// theirs, and copy mode ends.
TEST_F(EditorViewTest, CopyInTheChannelEditorAndPasteReleasedGiveTheChannelsMarkedByTheirSelectButtonsItsEq)
{
    parameterAt(*demo, "line/ch1/eq/eqgain2")->setValue(Variant(4.5), true);
    ASSERT_TRUE(pumpUntil(
        [&] { return std::abs(valueOf(*parameterAt(*panel, "line/ch1/eq/eqgain2")) - 4.5) < 1e-3; }))
        << valueOf(*parameterAt(*panel, "line/ch1/eq/eqgain2")) << " "
        << valueOf(*parameterAt(*demo, "line/ch1/eq/eqgain2"));
    HeadlessWindow* plenstrip = pressEditorButton("line", 0, "openPlenstrip", "Plenstrip");
    ASSERT_NE(plenstrip, nullptr);
    auto* clipboard = unknown_cast<KVPresetClipboard>(
        static_cast<IObjectNode*>(panel->findChild(String("ChannelClipboard"))));
    ASSERT_NE(clipboard, nullptr);
    Control* copy = shownControl(*plenstrip->getContent(), "copy");
    Control* paste = shownControl(*plenstrip->getContent(), "paste");
    ASSERT_TRUE(copy && paste && shownControl(*plenstrip->getContent(), "instantPaste"));
    EXPECT_EQ(copy->getParameter(), clipboard->findParameter("copy"));
    EXPECT_FALSE(paste->getParameter()->isEnabled());

    plenstrip->click(centreOf(copy->getWindowRect()));
    settle();
    EXPECT_EQ(valueOf(*copy->getParameter()), 1.0);
    EXPECT_TRUE(paste->getParameter()->isEnabled());
    auto channel = [&](int32 n) { return componentAtPath(("line/ch" + std::to_string(n)).c_str()); };
    auto mark = [&](int32 n)
    {
        return KVPresetClipboard::getMark(
            *unknown_cast<KVChannelComponent>(static_cast<IObjectNode*>(channel(n))));
    };
    // Every other channel is a candidate; the source's SEL stays, disabled.
    EXPECT_EQ(mark(1), KVPresetClipboard::kNoMark);
    EXPECT_EQ(mark(2), KVPresetClipboard::kCandidate);
    EXPECT_FALSE(channel(2)->findParameter("select")->isEnabled());
    View& sourceStrip = *stripsOf("line").at(0);
    EXPECT_NE(shownControl(sourceStrip, "select"), nullptr);
    EXPECT_EQ(shownControl(sourceStrip, "togglePasteTarget"), nullptr);

    for (int32 n : {2, 3})
    {
        Control* target = shownControl(*stripsOf("line").at(size_t(n - 1)), "togglePasteTarget");
        ASSERT_NE(target, nullptr) << n;
        EXPECT_EQ(target->getTitle(), "SEL");
        window.click(centreOf(target->getWindowRect()));
        settle();
        EXPECT_EQ(mark(n), KVPresetClipboard::kChosen) << n;
        Control* chosen = shownControl(*stripsOf("line").at(size_t(n - 1)), "togglePasteTarget");
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->getTitle(), "PASTE");
    }
    // A second click takes a mark back; a third gives it again.
    Control* fourth = shownControl(*stripsOf("line").at(3), "togglePasteTarget");
    ASSERT_NE(fourth, nullptr);
    window.click(centreOf(fourth->getWindowRect()));
    settle();
    window.click(centreOf(shownControl(*stripsOf("line").at(3), "togglePasteTarget")->getWindowRect()));
    settle();
    EXPECT_EQ(mark(4), KVPresetClipboard::kCandidate);
    ASSERT_TRUE(window.renderToPng(pngPath("c32-copy-mode.png").c_str()));

    plenstrip->click(centreOf(paste->getWindowRect()));
    settle();
    for (int32 n : {2, 3})
        EXPECT_TRUE(pumpUntil(
            [&]
            {
                return std::abs(valueOf(*parameterAt(
                                    *demo, ("line/ch" + std::to_string(n) + "/eq/eqgain2").c_str())) -
                                4.5) < 1e-3;
            }))
            << n;
    settle();
    EXPECT_NEAR(valueOf(*parameterAt(*demo, "line/ch1/eq/eqgain2")), 4.5, 1e-3);
    EXPECT_NEAR(valueOf(*parameterAt(*demo, "line/ch4/eq/eqgain2")), 0.0, 1e-3);
    // Copy mode ended: the marks are gone and SEL is SEL again.
    EXPECT_EQ(valueOf(*copy->getParameter()), 0.0);
    for (int32 n : {2, 3, 4})
    {
        EXPECT_EQ(mark(n), KVPresetClipboard::kNoMark) << n;
        EXPECT_TRUE(channel(n)->findParameter("select")->isEnabled()) << n;
        EXPECT_NE(shownControl(*stripsOf("line").at(size_t(n - 1)), "select"), nullptr) << n;
    }
}

// Command+C where no text box has the focus copies the inspected channel's settings; with a
// third channel selected by its SEL, Command+V pastes them onto that channel only.
TEST_F(EditorViewTest, CommandCCopiesTheInspectedChannelAndCommandVPastesOntoTheSelectedChannelOnly)
{
    parameterAt(*demo, "line/ch1/eq/eqgain2")->setValue(Variant(-6.0), true);
    ASSERT_TRUE(pumpUntil(
        [&] { return std::abs(valueOf(*parameterAt(*panel, "line/ch1/eq/eqgain2")) + 6.0) < 1e-3; }));
    Control* firstSelect = shownControl(*stripsOf("line").at(0), "select");
    ASSERT_NE(firstSelect, nullptr);
    window.click(centreOf(firstSelect->getWindowRect()));
    ASSERT_TRUE(
        pumpUntil([&] { return std::abs(valueOf(*parameterAt(*demo, "line/ch1/select")) - 1.0) < 1e-3; }));
    window.setFocusView(nullptr);
    KVClipboardItem* before = KVClipboardItem::getCurrent();
    EXPECT_TRUE(window.dispatchKey({KeyEvent::kKeyDown, KeyEvent::kKeyNone, 'c', kCommandKey}));
    ASSERT_NE(KVClipboardItem::getCurrent(), nullptr);
    EXPECT_NE(KVClipboardItem::getCurrent(), before);

    Control* thirdSelect = shownControl(*stripsOf("line").at(2), "select");
    ASSERT_NE(thirdSelect, nullptr);
    window.click(centreOf(thirdSelect->getWindowRect()));
    ASSERT_TRUE(
        pumpUntil([&] { return std::abs(valueOf(*parameterAt(*demo, "line/ch3/select")) - 1.0) < 1e-3; }));
    settle();
    EXPECT_TRUE(window.dispatchKey({KeyEvent::kKeyDown, KeyEvent::kKeyNone, 'v', kCommandKey}));
    EXPECT_TRUE(pumpUntil(
        [&] { return std::abs(valueOf(*parameterAt(*demo, "line/ch3/eq/eqgain2")) + 6.0) < 1e-3; }));
    settle();
    for (int32 n : {2, 4})
        EXPECT_EQ(valueOf(*parameterAt(*demo, ("line/ch" + std::to_string(n) + "/eq/eqgain2").c_str())), 0.0)
            << n;
    EXPECT_NEAR(valueOf(*parameterAt(*demo, "line/ch1/eq/eqgain2")), -6.0, 1e-3);
}

// The key-binding editor lists the panel's Copy and Paste with the keys the program binds.
TEST_F(EditorViewTest, TheKeyBindingEditorShowsCommandCAndVForCopyAndPaste)
{
    registerCommands(); // what the module does as it loads
    IKeyBindingEditor* created = nullptr;
    ASSERT_EQ(GetPlugInManager().createInstance(kKeyBindingEditorClassID, IKeyBindingEditor::iid,
                                                reinterpret_cast<void**>(&created)),
              kResultOk);
    auto editorObject = SharedPtr<IKeyBindingEditor>::adopt(created);
    UnknownPtr<IKeyBindingModel> bindings(editorObject.get());
    ASSERT_TRUE(bindings);
    ASSERT_EQ(bindings->prepare(), kResultOk);
    for (const auto& [name, key] : {std::pair{"Copy", "Command+C"}, {"Paste", "Command+V"}})
    {
        const int32 index = bindings->findCommand("Edit", name);
        ASSERT_GE(index, 0) << name;
        ASSERT_EQ(bindings->countKeys(index), 1) << name;
        EXPECT_STREQ(bindings->getKey(index, 0), key);
        char shown[64] = {};
        ASSERT_EQ(bindings->getKeyDisplayText(key, shown, sizeof(shown)), kResultOk);
        EXPECT_EQ(std::string(shown), std::string("Ctrl+") + (name[0] == 'C' ? "C" : "V"));
    }
}

// A channel's state dragged out by the grip at the top of its strip and dropped on the browser's
// "On The Disk" list becomes a new channel preset file there. The desktop carries a drag from
// one window to another; here the test does, with the session the editor's window started.
TEST_F(EditorViewTest, AStripsGripDraggedOntoTheListOnTheDiskMakesANewPresetFile)
{
    Control* presets = shownControl(*editor, "showPresets");
    ASSERT_NE(presets, nullptr);
    window.click(centreOf(presets->getWindowRect()));
    settle();
    auto* browserWindow = dynamic_cast<HeadlessWindow*>(panel->getWorkspace().find("Browser"));
    ASSERT_NE(browserWindow, nullptr);
    Control* channelTab = nullptr;
    forEachView(*browserWindow->getContent(),
                [&](View& view)
                {
                    if (auto* control = dynamic_cast<Control*>(&view);
                        control && control->getTitle() == "channel")
                        channelTab = control;
                });
    ASSERT_NE(channelTab, nullptr);
    browserWindow->click(centreOf(channelTab->getWindowRect()));
    settle();

    auto* browser = dynamic_cast<KVBrowserBaseComponent*>(panel->getBrowser());
    ASSERT_NE(browser, nullptr);
    Url folderUrl;
    ASSERT_TRUE(
        browser->getHandler(KVBrowserBaseComponent::kChannelTab)->getWriteLocation(folderUrl, nullptr));
    String native;
    folderUrl.getNativePath(native);
    const std::filesystem::path folder(native.toUtf8());
    std::filesystem::create_directories(folder);
    // The preset is named after the channel; one left by an earlier run goes first.
    const std::filesystem::path made =
        folder / (textOf(componentAtPath("line/ch2")->findParameter("username")) + ".channel");
    std::filesystem::remove(made);
    auto files = [&]
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    };
    const std::vector<std::string> before = files();

    View* grip = stripsOf("line").at(1)->findChild("DragControl");
    ASSERT_NE(grip, nullptr);
    const Point from = centreOf(grip->getWindowRect());
    window.dispatchMouseDown(from);
    for (int32 step = 1; step <= 4; ++step)
        window.dispatchMouseMove({from.x + 6 * step, from.y + 6 * step});
    SharedPtr<DragSession> session(window.getDrag());
    ASSERT_NE(session, nullptr) << "the grip started no drag";
    View* list = browserWindow->getContent()->findChild("localList");
    ASSERT_NE(list, nullptr);
    const Point onList = centreOf(list->getWindowRect());
    EXPECT_TRUE(session->follow(*browserWindow, onList));
    EXPECT_TRUE(session->finish(*browserWindow, onList));
    window.dispatchMouseUp({-1, -1}); // the release, outside the editor's window
    ASSERT_TRUE(pumpUntil([&] { return files().size() == before.size() + 1; })) << folder;
    settle();
    EXPECT_EQ(files().size(), before.size() + 1);
    EXPECT_TRUE(std::filesystem::exists(made)) << made;
}
