// Views of the mirrored tree made through the module's theme: the control panel's "Editor"
// view with its device name, the workspace told of it, and the forms of a channel's views.
#include "componenttree/client/controlpanel.h"
#include "componenttree/client/workspacemanager.h"

#include "channeltestsupport.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/url.h"
#include "platform/base/iparamtypes.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/headlesswindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Testing;

namespace
{

// Opaque black, the same as the backcolor of the "Test/Editor" form below. The two must change
// together, or the empty form would count as lit.
constexpr uint32 kBackground = 0xFF000000u;

class ThemeViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetMainLoop().setMainThread();
        const char* home = std::getenv("HOME");
        // The folder has a fixed name, so what an earlier run left there is removed before the
        // theme is written again.
        const std::filesystem::path root = std::filesystem::path(home ? home : "/tmp") / "controlpanel.theme";
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "forms");
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete on disk before the theme is loaded.
        std::ofstream(root / "theme.xml")
            << R"(<Theme name="panels"><Images><Image name="DeviceIcon" file="images/icon.png"/></Images></Theme>)";
        writeIcon(root / "images");
        // The two strip forms differ in width, 20 and 10, so that the channel test can tell from a
        // view's width which form it was made from.
        std::ofstream(root / "forms" / "panel.xml") << R"(<Forms>
<Form name="Test/Editor" size="200,20" backcolor="#000000">
  <Label name="deviceLabel" rect="0,0,200,20" param="deviceName" textcolor="#ffffff"/>
</Form>
<Form name="Test/Strip" size="20,20"/>
<Form name="Test/Strip.Meter" size="10,20"/>
</Forms>)";
        RuntimeEnvironment::instance().setApplicationId("controlpaneltest");
        ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(
            Url(String::fromUTF8(("file://" + root.string() + "/").c_str()), Url::kFolder)));
    }
    void TearDown() override { deliverDeferred(); }

    // A small picture for the theme's "DeviceIcon", drawn by a headless window.
    static void writeIcon(const std::filesystem::path& folder)
    {
        // The folder has to exist first, because opening a file stream does not create one.
        std::filesystem::create_directories(folder);
        // What the picture shows does not matter. An empty window is enough to give the theme a
        // valid PNG to load.
        HeadlessWindow window(4, 4);
        std::vector<uint8> png;
        ASSERT_TRUE(window.renderToPng(png));
        std::ofstream(folder / "icon.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }

    // Renders first, so that the count reflects the views as they are now. It covers 200 by 20
    // pixels, the size of the editor form, and the window given must be at least that large.
    static int32 countLitPixels(HeadlessWindow& window)
    {
        window.render();
        int32 lit = 0;
        for (int32 y = 0; y < 20; ++y)
            for (int32 x = 0; x < 200; ++x)
                lit += window.getBitmap().getPixel(x, y) != kBackground ? 1 : 0;
        return lit;
    }
};

} // namespace

TEST_F(ThemeViewTest, TheEditorViewShowsTheNameSetOnThePanel)
{
    auto panel = makeShared<ControlPanel>(String("panel"));
    panel->setEditorForm("Test/Editor");
    auto made = SharedPtr<IView>::adopt(panel->createView("Editor", Variant(), Rect()));
    View* view = View::fromIView(made.get());
    ASSERT_TRUE(view);
    HeadlessWindow window(200, 20);
    window.setContent(view);
    // With no name set the form shows plain background. This is the baseline that makes the lit
    // pixels further down attributable to the name.
    EXPECT_EQ(countLitPixels(window), 0);

    panel->findParameter("deviceName")->fromString(String("Stage Left"), false);
    // The change reaches the label by way of a deferred notice, so that is delivered before the
    // label is examined.
    deliverDeferred();
    View* label = view->findChild("deviceLabel");
    ASSERT_TRUE(label);
    // The tooltip gives the label's text exactly, while the pixel count below only shows that
    // something was drawn.
    EXPECT_EQ(label->getTooltipText(), "Stage Left");
    EXPECT_GT(countLitPixels(window), 0);

    // Two ways to get no view: a view name the panel does not offer, and the right name with a
    // form that the theme lacks.
    EXPECT_EQ(panel->createView("Mixer", Variant(), Rect()), nullptr);
    panel->setEditorForm("Test/NoSuchForm");
    EXPECT_EQ(panel->createView("Editor", Variant(), Rect()), nullptr);
}

TEST_F(ThemeViewTest, APanelRegistersItsWorkspaceWhileItRunsAndTellsItOfTheEditorView)
{
    auto panel = makeShared<ControlPanel>(String("panel"));
    panel->setEditorForm("Test/Editor");
    panel->setWorkspaceName("TestWorkspace");
    // Setting the name registers nothing yet. The workspace appears with initialize and goes with
    // terminate.
    EXPECT_EQ(GetWorkspaceManager().findWorkspace("TestWorkspace"), nullptr);
    ASSERT_EQ(panel->initialize(nullptr), kResultOk);
    Workspace* workspace = GetWorkspaceManager().findWorkspace("TestWorkspace");
    ASSERT_TRUE(workspace);
    EXPECT_EQ(workspace->getObject(), static_cast<IObject*>(panel.get()));
    auto view = SharedPtr<IView>::adopt(panel->createView("Editor", Variant(), Rect()));
    EXPECT_TRUE(view);
    // The one createView call above is what the workspace has been told of, hence 1.
    EXPECT_EQ(workspace->getEditorViewsBuilt(), 1);
    panel->terminate();
    EXPECT_EQ(GetWorkspaceManager().findWorkspace("TestWorkspace"), nullptr);

    // A panel that goes while it runs takes its registration along.
    {
        // No terminate is called here. The panel's last reference goes at the end of the block,
        // and that alone has to take the workspace out of the manager.
        auto going = makeShared<ControlPanel>(String("going"));
        going->setWorkspaceName("GoingWorkspace");
        ASSERT_EQ(going->initialize(nullptr), kResultOk);
        EXPECT_TRUE(GetWorkspaceManager().findWorkspace("GoingWorkspace"));
    }
    EXPECT_EQ(GetWorkspaceManager().findWorkspace("GoingWorkspace"), nullptr);

    // Without a name nothing is registered.
    auto plain = makeShared<ControlPanel>(String("plain"));
    ASSERT_EQ(plain->initialize(nullptr), kResultOk);
    EXPECT_EQ(GetWorkspaceManager().findWorkspace(""), nullptr);
    plain->terminate();
}

TEST_F(ThemeViewTest, AChannelBuildsItsViewsFromItsFormAndTheFormsNamedAfterIt)
{
    struct Case
    {
        const char* view;
        bool made;
        int32 width;
    };
    // The class data below names the form "Test/Strip". "Channel" uses that form itself and is 20
    // wide, and "Meter" uses "Test/Strip.Meter" and is 10 wide. For "Fader" the theme has no
    // "Test/Strip.Fader", so no view is made and the width of 0 is not looked at.
    const Case cases[] = {{"Channel", true, 20}, {"Meter", true, 10}, {"Fader", false, 0}};
    auto group = makeGroup(1);
    TestChannel* channel = channelAt(*group, 0);
    Attributes data;
    data.setAttribute("form", Variant::held(String("Test/Strip")), 0);
    // The form has to be known before the views are asked for, since their form names are derived
    // from it.
    channel->setClassData(data);
    for (const Case& c : cases)
    {
        auto made = SharedPtr<IView>::adopt(channel->createView(c.view, Variant(), Rect()));
        ASSERT_EQ(bool(made), c.made) << c.view;
        if (made)
        {
            EXPECT_EQ(View::fromIView(made.get())->getWidth(), c.width) << c.view;
        }
    }
}

TEST_F(ThemeViewTest, TheDeviceIconIsTheThemesImageOfTheName)
{
    auto panel = makeShared<ControlPanel>(String("panel"));
    // The parameter itself hands out the picture, so a view bound to "deviceIcon" can get the
    // image from it without knowing the panel.
    UnknownPtr<IImageProvider> icon(panel->findParameter("deviceIcon"));
    ASSERT_TRUE(icon);
    panel->setDeviceIcon("DeviceIcon");
    ASSERT_TRUE(icon->getImage());
    // The same pointer is expected, so the parameter passes on the theme's own image and not a
    // copy.
    EXPECT_EQ(icon->getImage(), RuntimeEnvironment::instance().getTheme()->getImage("DeviceIcon"));
    panel->setDeviceIcon("NoSuchIcon");
    // An unknown name clears the earlier picture instead of leaving it in place.
    EXPECT_EQ(icon->getImage(), nullptr);
}
