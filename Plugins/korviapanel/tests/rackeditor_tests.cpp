// The rack editor view as a user sees it on the R32 demo: the panel synchronises with the demo,
// then its editor form from the module's theme is rendered in a headless window, with one strip
// per channel of the template, each bound to its channel's parameters and its fader to the mix
// the flex source chooses.
#include "Plugins/korviapanel/channels/kvchannelclasses.h"
#include "Plugins/korviapanel/tests/racktestsupport.h"
#include "Plugins/korviapanel/views/kvchannelstripsview.h"
#include "Plugins/korviapanel/views/kvdeviceiconview.h"
#include "dspkit/views/levelmeterdisplay.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/url.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/iusercontrol.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;

namespace
{

// The R32 template's channel groups in the order the strips show them.
constexpr GroupSize kStripGroups[] = {{"line", 32}, {"return", 4}, {"fxreturn", 4}, {"talkback", 1},
                                      {"aux", 16},  {"fxbus", 4},  {"main", 1},     {"mono", 1}};

// The parameters the controls of a strip are bound to, by name.
void collectBound(View& view, std::map<std::string, IParameter*>& found)
{
    if (auto* control = dynamic_cast<Control*>(&view); control && control->getParameter())
        found[control->getParameter()->getName().str()] = control->getParameter();
    for (int32 i = 0; i < view.countChildren(); i++)
        collectBound(*view.getChild(i), found);
}

std::map<std::string, IParameter*> boundParameters(View& strip)
{
    std::map<std::string, IParameter*> found;
    collectBound(strip, found);
    return found;
}

// The controls of a strip by the name of their parameter.
void collectControls(View& view, std::map<std::string, Control*>& found)
{
    if (auto* control = dynamic_cast<Control*>(&view); control && control->getParameter())
        found[control->getParameter()->getName().str()] = control;
    for (int32 i = 0; i < view.countChildren(); i++)
        collectControls(*view.getChild(i), found);
}

// The level meter a strip's view holds; null when none.
DSPKit::LevelMeterDisplay* findMeter(View& view)
{
    UnknownPtr<IUserControlHost> host(static_cast<IView*>(&view));
    if (auto* meter = host ? unknown_cast<DSPKit::LevelMeterDisplay>(host->getUserControl()) : nullptr)
        return meter;
    for (int32 i = 0; i < view.countChildren(); i++)
        if (DSPKit::LevelMeterDisplay* meter = findMeter(*view.getChild(i)))
            return meter;
    return nullptr;
}

// The host program's tab bar of the rack mixers as the editor form reaches it: the family the
// host publishes as "hostapp/DeviceTabs/RackMixer", which makes the view "TabSelector".
class HostRackTabs final : public Component
{
public:
    static constexpr const char* kPublishedName = "hostapp/DeviceTabs/RackMixer";

    HostRackTabs() : Component(String("RackMixer")) {}
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override
    {
        if (!(name == "TabSelector"))
            return Component::createView(name, data, bounds);
        auto* bar = new View;
        bar->setName("TabSelector");
        bar->setRect(bounds);
        ++made;
        return bar;
    }
    int32 made = 0;
};

class RackEditorTest : public RackDemoTest
{
protected:
    SharedPtr<HostRackTabs> hostTabs = makeShared<HostRackTabs>();
    SharedPtr<IView> made;
    KVChannelStripsView* strips = nullptr;
    HeadlessWindow window{1024, 800};

    void prepare() override
    {
        registerChannelClasses();
        RuntimeEnvironment::instance().setApplicationId("korviapanelracktest");
        ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(
            Url(String::fromUTF8("file://" KORVIAPANEL_THEME_SOURCE "/"), Url::kFolder)));
    }
    void SetUp() override
    {
        GetObjectTable().registerObject(static_cast<IObject*>(hostTabs.get()), UIDBytes(),
                                        HostRackTabs::kPublishedName, 0);
        RackDemoTest::SetUp();
        connectPanel();
    }
    void TearDown() override
    {
        window.setContent(nullptr);
        made = nullptr;
        RackDemoTest::TearDown();
        GetObjectTable().unregisterObject(static_cast<IObject*>(hostTabs.get()));
    }

    void openEditor()
    {
        made = SharedPtr<IView>::adopt(panel->createView("Editor", Variant(), Rect()));
        View* editor = View::fromIView(made.get());
        ASSERT_NE(editor, nullptr);
        window.setContent(editor);
        strips = dynamic_cast<KVChannelStripsView*>(editor->findChild(KVChannelStripsView::kViewName));
        ASSERT_NE(strips, nullptr);
    }

    std::vector<View*> stripsOf(const char* groupName) const { return stripsOfGroup(*strips, groupName); }

    Component* channelAt(const char* groupName, int32 index) const
    {
        ObjectNode* group = panel->findChild(String(groupName));
        return group ? unknown_cast<Component>(static_cast<IObjectNode*>(group->getChild(index))) : nullptr;
    }
};

} // namespace

TEST_F(RackEditorTest, OneStripPerChannelOfTheTemplateBoundToItsParametersRendersToPng)
{
    openEditor();
    int32 total = 0;
    for (const GroupSize& expected : kStripGroups)
    {
        SCOPED_TRACE(expected.group);
        const std::vector<View*> views = stripsOf(expected.group);
        ASSERT_EQ(int32(views.size()), expected.channels);
        total += int32(views.size());
        for (int32 i = 0; i < expected.channels; i++)
        {
            SCOPED_TRACE(i);
            Component* channel = channelAt(expected.group, i);
            ASSERT_NE(channel, nullptr);
            std::map<std::string, IParameter*> bound = boundParameters(*views[i]);
            for (const char* name : {"username", "volume", "mute", "select"})
            {
                ASSERT_TRUE(bound.count(name)) << name;
                EXPECT_EQ(bound[name], channel->findParameter(name)) << name;
            }
        }
    }
    EXPECT_EQ(total, 63);
    // The header shows the model's picture.
    auto* icon =
        dynamic_cast<KVDeviceIconView*>(View::fromIView(made.get())->findChild(KVDeviceIconView::kViewName));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getImage(), RuntimeEnvironment::instance().getTheme()->getImage("DeviceIcon:Velk"));
    EXPECT_NE(icon->getImage(), nullptr);
    EXPECT_EQ(strips->findChild("sub"), nullptr);
    // The header holds the host's tab bar of the rack mixers.
    EXPECT_EQ(hostTabs->made, 1);
    EXPECT_NE(View::fromIView(made.get())->findChild("TabSelector"), nullptr);
    for (const std::string& warning :
         static_cast<Theme*>(RuntimeEnvironment::instance().getTheme())->getWarnings())
        ADD_FAILURE() << warning;

    const std::filesystem::path file = std::filesystem::path(KORVIAPANEL_EDITOR_PNG_DIR) / "r32-editor.png";
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(file);
    ASSERT_TRUE(window.renderToPng(file.c_str()));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
}

TEST_F(RackEditorTest, TheInputFadersFollowTheFlexSourceWhileTheEditorIsOpen)
{
    struct Case
    {
        int32 flex;
        const char* fader;
    };
    const Case cases[] = {{3, "aux3"}, {18, "FXB"}, {100, "volume"}, {16, "aux16"}};
    panel->findParameter("flexSource")->setValue(Variant(int32(5)), true);
    openEditor();
    const std::vector<View*> inputs = stripsOf("line");
    ASSERT_EQ(inputs.size(), 32u);
    EXPECT_TRUE(boundParameters(*inputs[0]).count("aux5"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flex);
        panel->findParameter("flexSource")->setValue(Variant(c.flex), true);
        settle();
        for (int32 i : {0, 31})
        {
            std::map<std::string, IParameter*> bound = boundParameters(*inputs[i]);
            ASSERT_TRUE(bound.count(c.fader)) << i;
            EXPECT_EQ(bound[c.fader], channelAt("line", i)->findParameter(c.fader)) << i;
        }
        // The main bus has no sends of its own: its fader stays on its volume.
        EXPECT_TRUE(boundParameters(*stripsOf("main").at(0)).count("volume"));
    }
}

// A rack strip as a user meets it while dragging its fader: the value with its unit where the
// name was, its pan, SOLO and Mem A/B, and the level meter with its scale's numbers, each bound
// to the strip's channel; the picture stays in the build folder.
TEST_F(RackEditorTest, ARackStripShowsItsValueWhileDraggingBesidePanSoloAndTheMetersScale)
{
    openEditor();
    Component* channel = channelAt("line", 0);
    ASSERT_NE(channel, nullptr);
    View& strip = *stripsOf("line").at(0);
    std::map<std::string, Control*> bound;
    collectControls(strip, bound);
    for (const char* name : {"pan", "resetPan", "solo", "memab", "editValue", "openPlenstripNext",
                             "reduction", "gatereduction", "compreduction", "limiterreduction"})
    {
        ASSERT_TRUE(bound.count(name)) << name;
        EXPECT_EQ(bound[name]->getParameter(), channel->findParameter(name)) << name;
    }
    DSPKit::LevelMeterDisplay* meter = findMeter(strip);
    ASSERT_NE(meter, nullptr);
    EXPECT_GT(meter->getScaleSize(), 0);
    channel->findParameter("solo")->setValue(Variant(int32(1)), true);
    channel->findParameter("pan")->setValue(Variant(0.8), true);

    auto* display = dynamic_cast<VariantView*>(bound["editValue"]->getParent());
    ASSERT_NE(display, nullptr);
    Control* fader = bound["volume"];
    ASSERT_NE(fader, nullptr);
    const Rect place = fader->getWindowRect();
    const int32 x = (place.left + place.right) / 2;
    window.dispatchMouseDown({x, place.bottom - 2});
    window.dispatchMouseMove({x, place.top + place.getHeight() / 3});
    ASSERT_TRUE(pumpUntil([&] { return display->getSelected() == 1; }));
    String volumeText;
    channel->findParameter("volume")->getString(volumeText);
    EXPECT_EQ(bound["editValue"]->displayText(), volumeText.toUtf8() + " dB");
    const std::filesystem::path file =
        std::filesystem::path(KORVIAPANEL_EDITOR_PNG_DIR) / "r32-strip-editing.png";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(window.renderToPng(file.c_str()));
    window.dispatchMouseUp({x, place.top + place.getHeight() / 3});
}
