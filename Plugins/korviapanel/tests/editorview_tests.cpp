// The console editor view as a user sees it: the panel's editor form from the module's theme,
// rendered in a headless window, with one strip per channel of the model's template, grouped,
// each strip bound to its channel's name, fader, mute and level meter, the strips scrolled
// sideways by the wheel, and the fader moved by a drag.
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "Plugins/korviapanel/views/kvchannelstripsview.h"
#include "componenttree/channelgroup.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/url.h"
#include "platform/zykgui/controls.h"
#include "platform/zykgui/headlesswindow.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using namespace Zyk;
using namespace Vantorin::Quillon;

namespace
{

constexpr int32 kEditorWidth = 1280;
constexpr int32 kEditorHeight = 800;

// The controls of one strip by the name of the parameter each is bound to.
std::map<std::string, Control*> boundControls(View& strip)
{
    std::map<std::string, Control*> found;
    auto walk = [&found](auto& self, View& view) -> void
    {
        if (auto* control = dynamic_cast<Control*>(&view); control && control->getParameter())
            found[control->getParameter()->getName().str()] = control;
        for (int32 i = 0; i < view.countChildren(); i++)
            self(self, *view.getChild(i));
    };
    walk(walk, strip);
    return found;
}

double valueOf(IParameter* parameter)
{
    Variant value;
    parameter->getValue(value);
    return value.asDouble();
}

class EditorViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        GetMainLoop().setMainThread();
        ASSERT_TRUE(Vantorin::Quillon::Test::loadDefinitions());
        RuntimeEnvironment::instance().setApplicationId("korviapaneleditortest");
        ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(
            Url(String::fromUTF8("file://" KORVIAPANEL_THEME_SOURCE "/"), Url::kFolder)));
    }

    void SetUp() override
    {
        panel = SharedPtr<ZarnMixerComponent>::adopt(new ZarnMixerComponent);
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
        made = SharedPtr<IView>::adopt(panel->createView("Editor", Variant(), Rect()));
        editor = View::fromIView(made.get());
        ASSERT_NE(editor, nullptr);
        window.setContent(editor);
        strips = dynamic_cast<KVChannelStripsView*>(editor->findChild(KVChannelStripsView::kViewName));
        ASSERT_NE(strips, nullptr);
    }
    void TearDown() override
    {
        window.setContent(nullptr);
        made = nullptr;
        if (panel)
            panel->terminate();
    }

    // The strip views of the group box named like the group, in order.
    std::vector<View*> stripsOf(const char* groupName) const
    {
        std::vector<View*> found;
        View* box = strips->findChild(groupName);
        for (int32 i = 0; box && i < box->countChildren(); i++)
            if (box->getChild(i)->getName() != "header")
                found.push_back(box->getChild(i));
        return found;
    }

    SharedPtr<ZarnMixerComponent> panel;
    SharedPtr<IView> made;
    View* editor = nullptr;
    KVChannelStripsView* strips = nullptr;
    HeadlessWindow window{kEditorWidth, kEditorHeight};
};

} // namespace

TEST_F(EditorViewTest, EveryChannelOfTheTemplateHasOneStripBoundToItsParameters)
{
    struct Group
    {
        const char* name;
        int32 channels;
    };
    const Group groups[] = {{"line", 32}, {"return", 4}, {"fxreturn", 4}, {"talkback", 1},
                            {"aux", 14},  {"fxbus", 4},  {"sub", 4},      {"main", 1}};
    int32 x = -1;
    for (const Group& group : groups)
    {
        SCOPED_TRACE(group.name);
        auto* component =
            unknown_cast<Component>(static_cast<IObjectNode*>(panel->findChild(String(group.name))));
        ASSERT_NE(component, nullptr);
        const std::vector<View*> views = stripsOf(group.name);
        ASSERT_EQ(int32(views.size()), group.channels);
        ASSERT_EQ(component->countChildren(), group.channels);
        for (int32 i = 0; i < group.channels; i++)
        {
            SCOPED_TRACE(i);
            auto* channel = unknown_cast<Component>(static_cast<IObjectNode*>(component->getChild(i)));
            std::map<std::string, Control*> bound = boundControls(*views[i]);
            for (const char* name : {"username", "volume", "mute"})
            {
                ASSERT_TRUE(bound.count(name)) << name;
                EXPECT_EQ(bound[name]->getParameter(), channel->findParameter(name)) << name;
            }
            // Side by side, left to right, in group order.
            EXPECT_GT(views[i]->getParent()->getRect().left + views[i]->getRect().left, x);
            x = views[i]->getParent()->getRect().left + views[i]->getRect().left;
        }
    }
    // Nothing but these groups has strips.
    int32 total = 0;
    for (const Group& group : groups)
        total += int32(stripsOf(group.name).size());
    EXPECT_EQ(total, 64);
}

TEST_F(EditorViewTest, TheEditorRendersToAPngInTheBuildFolder)
{
    const std::filesystem::path file = std::filesystem::path(KORVIAPANEL_EDITOR_PNG_DIR) / "c32-editor.png";
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(file);
    ASSERT_TRUE(window.renderToPng(file.c_str()));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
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
}

TEST_F(EditorViewTest, ADragOnTheFirstFaderMovesTheFirstInputsVolume)
{
    Component* first = unknown_cast<Component>(static_cast<IObjectNode*>(panel->findChild(String("line"))));
    ASSERT_NE(first, nullptr);
    auto* input = unknown_cast<Component>(static_cast<IObjectNode*>(first->getChild(0)));
    ASSERT_NE(input, nullptr);
    IParameter* volume = input->findParameter("volume");
    ASSERT_NE(volume, nullptr);
    const double before = valueOf(volume);
    Control* fader = boundControls(*stripsOf("line").at(0))["volume"];
    ASSERT_NE(fader, nullptr);
    const Rect place = fader->getWindowRect();
    const int32 x = (place.left + place.right) / 2;
    window.drag({x, place.bottom - 2}, {x, place.top + place.getHeight() / 4});
    EXPECT_GT(valueOf(volume), before);
}
