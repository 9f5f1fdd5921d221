// The root's module theme: found at the given location, kept under the application id, and
// kept as it was when a later load fails.
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/url.h"
#include "platform/zykgui/itheme.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Zyk;

namespace
{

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

Url folderUrl(const std::filesystem::path& path)
{
    return Url(String::fromUTF8(("file://" + path.string() + "/").c_str()), Url::kFolder);
}

} // namespace

TEST(RuntimeThemeTest, LoadThemeInstallsTheModuleThemeAndKeepsItWhenALaterLoadFails)
{
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    root.setApplicationId("themetest");
    const auto good = writeTheme("good.theme", "<Theme name=\"goodtheme\"/>");
    ASSERT_TRUE(root.loadTheme(folderUrl(good)));
    ASSERT_TRUE(root.getTheme());
    EXPECT_STREQ(root.getTheme()->getThemeName(), "goodtheme");
    SharedPtr<IView> view = SharedPtr<IView>::adopt(root.getTheme()->createView("Main", nullptr));
    EXPECT_TRUE(view);

    const auto broken = writeTheme("broken.theme", "<Theme name=\"broken\">\n<Colors>\n</Theme>");
    EXPECT_FALSE(root.loadTheme(folderUrl(broken)));
    ASSERT_TRUE(root.getTheme());
    EXPECT_STREQ(root.getTheme()->getThemeName(), "goodtheme");
    // Neither beside the test program nor among the resources is there a theme.
    EXPECT_FALSE(root.loadTheme(Url()));
    EXPECT_STREQ(root.getTheme()->getThemeName(), "goodtheme");
}
