// The root's module theme: found at the given location, kept under the application id, kept as
// it was when a later load fails, and given back to the theme manager when unloaded.
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/url.h"
#include "platform/base/iparameter.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/themes/ithememanager.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Zyk;

namespace
{

// Builds a small theme on disk and returns its folder. Whatever lay there is deleted first, so
// files of an earlier run cannot affect the result; folderName must therefore name a folder used
// for nothing else. Each stream is a temporary that closes at the end of its statement, so the
// files are complete when the caller loads them.
std::filesystem::path writeTheme(const char* folderName, const char* themeXml)
{
    const char* home = std::getenv("HOME");
    const std::filesystem::path root = std::filesystem::path(home ? home : "/tmp") / folderName;
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "forms");
    std::ofstream(root / "theme.xml") << themeXml;
    std::ofstream(root / "forms" / "main.xml") << "<Form name=\"Main\" size=\"10,10\"/>";
    return root;
}

// The path must be absolute: its leading slash follows the two of the scheme. The closing slash
// and kFolder both mark the location as a folder.
Url folderUrl(const std::filesystem::path& path)
{
    return Url(String::fromUTF8(("file://" + path.string() + "/").c_str()), Url::kFolder);
}

// A component that records what its parameters tell it.
class Strip final : public Component
{
public:
    // Both callbacks write to one log, so it also shows the order in which they came.
    std::vector<std::string> log;
    // The names are what the form's "param" attributes refer to.
    Strip() : Component(String("strip"))
    {
        getParams().addParam("mute", 1);
        getParams().addFloat(-60, 10, "fader", 2);
    }
    bool paramChanged(IParameter* parameter) override
    {
        log.push_back(std::string("changed ") + parameter->getName().str());
        return true;
    }
    void paramEdit(IParameter* parameter, bool begin) override
    {
        log.push_back(std::string(begin ? "begin " : "end ") + parameter->getName().str());
    }
};

} // namespace

// Goes the whole way from form to parameter and back: the form finds parameters by name through
// the controller, a click changes one, and the change shows in the next picture.
TEST(RuntimeThemeTest, AFormBoundToAComponentsParametersRendersAndEditsThem)
{
    GetMainLoop().setMainThread();
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    root.setApplicationId("striptest");
    // Must come before strip.xml is written, because writeTheme empties the folder.
    const auto folder = writeTheme("strip.theme", "<Theme name=\"strips\"/>");
    std::ofstream(folder / "forms" / "strip.xml") << R"(<Form name="Strip" size="40,40" backcolor="#000000">
  <Toggle rect="0,0,20,20" param="mute" hilitecolor="#ff0000"/>
  <Slider rect="20,0,20,40" param="fader" hilitecolor="#00ff00"/>
</Form>)";
    ASSERT_TRUE(root.loadTheme(folderUrl(folder)));
    auto strip = SharedPtr<Strip>::adopt(new Strip);
    SharedPtr<IView> made =
        SharedPtr<IView>::adopt(root.getTheme()->createView("Strip", static_cast<IController*>(strip.get())));
    // Drawing needs the concrete View behind the interface; the holder above keeps it alive.
    View* view = View::fromIView(made.get());
    ASSERT_TRUE(view);
    HeadlessWindow window(40, 40);
    window.setContent(view);
    std::vector<uint8> png;
    ASSERT_TRUE(window.renderToPng(png));
    EXPECT_GT(png.size(), 50u);
    // The middle of the toggle, which covers 0 to 20 both ways. While mute is off it shows the
    // form's black, fully opaque.
    EXPECT_EQ(window.getBitmap().getPixel(10, 10), 0xFF000000u);

    window.click({10, 10});
    // The change lies between begin and end, so a listener can treat the click as one edit.
    const std::vector<std::string> expected = {"begin mute", "changed mute", "end mute"};
    EXPECT_EQ(strip->log, expected);
    Variant value;
    strip->findParameter("mute")->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    // The view learns of the new value by message, so the loop has to run before drawing again;
    // the pixel then has the toggle's red.
    GetMainLoop().pump(0);
    window.render();
    EXPECT_EQ(window.getBitmap().getPixel(10, 10), 0xFFFF0000u);
}

TEST(RuntimeThemeTest, LoadThemeInstallsTheModuleThemeAndKeepsItWhenALaterLoadFails)
{
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    root.setApplicationId("themetest");
    const auto good = writeTheme("good.theme", "<Theme name=\"goodtheme\"/>");
    ASSERT_TRUE(root.loadTheme(folderUrl(good)));
    ASSERT_TRUE(root.getTheme());
    EXPECT_STREQ(root.getTheme()->getThemeName(), "goodtheme");
    // Made without a controller and kept on purpose, to be drawn after its theme has been
    // unloaded.
    SharedPtr<IView> view = SharedPtr<IView>::adopt(root.getTheme()->createView("Main", nullptr));
    EXPECT_TRUE(view);

    // "Colors" is never closed, so reading the theme file fails, and the good theme must still be
    // in place afterwards.
    const auto broken = writeTheme("broken.theme", "<Theme name=\"broken\">\n<Colors>\n</Theme>");
    EXPECT_FALSE(root.loadTheme(folderUrl(broken)));
    ASSERT_TRUE(root.getTheme());
    EXPECT_STREQ(root.getTheme()->getThemeName(), "goodtheme");
    // Neither beside the test program nor among the resources is there a theme.
    EXPECT_FALSE(root.loadTheme(Url()));
    EXPECT_STREQ(root.getTheme()->getThemeName(), "goodtheme");

    // Unloaded, the theme manager no longer keeps it under the id; a view made before stays
    // whole, and the next load installs the theme again.
    root.unloadTheme();
    EXPECT_EQ(root.getTheme(), nullptr);
    // The environment's own pointer and the manager's entry are separate, so both are checked.
    EXPECT_EQ(GetThemeManager().getTheme("themetest"), nullptr);
    HeadlessWindow window(10, 10);
    window.setContent(View::fromIView(view.get()));
    std::vector<uint8> png;
    EXPECT_TRUE(window.renderToPng(png));
    ASSERT_TRUE(root.loadTheme(folderUrl(good)));
    EXPECT_STREQ(root.getTheme()->getThemeName(), "goodtheme");
    // Both must give the same object, not just two themes of the same name.
    EXPECT_EQ(GetThemeManager().getTheme("themetest"), root.getTheme());
    // The environment is one instance for the whole program, so the theme would otherwise stay
    // loaded after this test.
    root.unloadTheme();
}
