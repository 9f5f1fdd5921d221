// Themes as folders: styles with inheritance and the style lookups, named colours, fonts,
// metrics and images (with "@2x" variants), cursors, window classes, workspaces, resources and
// translations; warnings for names that name nothing; malformed files fail with file and line.
#include "guitestsupport.h"
#include "platform/zykgui/themes/ithememanager.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/zykgui.h"

#include <gtest/gtest.h>

using namespace Zyk;
using namespace GuiTest;

namespace
{

// True if some warning contains the text. Matching a part keeps the tests free of the full
// wording, and quotes or angle brackets in the part make the match narrower.
bool hasWarning(const Theme& theme, const std::string& part)
{
    for (const std::string& warning : theme.getWarnings())
        if (warning.find(part) != std::string::npos)
            return true;
    return false;
}

// Starts each test with a complete, working theme on disk. A test may then overwrite single files
// before it loads.
class ThemeTest : public ::testing::Test
{
protected:
    ThemeTest() { writeTestTheme(folder); }

    // Reads the folder anew on each call, so it sees files written since. A failed load is
    // recorded with its message and null is returned, so callers assert before they use the theme.
    SharedPtr<Theme> load(const std::string& language = "en")
    {
        SharedPtr<ThemeSource> source = ThemeSource::openFolder(folder.getUrl());
        EXPECT_TRUE(source);
        std::string error;
        SharedPtr<Theme> theme = Theme::load(source.get(), language, error);
        EXPECT_TRUE(theme) << error;
        return theme;
    }

    ThemeFolder folder{"test.theme"};
};

} // namespace

TEST_F(ThemeTest, AStyleTwoLevelsDownTakesFromItsGrandparentAndOverridesItsParent)
{
    SharedPtr<Theme> theme = load();
    ASSERT_TRUE(theme);
    // The chain is "ChannelMeter", then its parent "Meter", then "Base". A lookup goes up from the
    // style until one of them has the attribute.
    VisualStyle* style = theme->getStyle("ChannelMeter");
    ASSERT_TRUE(style);
    ASSERT_TRUE(style->getParent());
    EXPECT_EQ(style->getParent()->getName(), "Meter");
    // From the grandparent "Base", through its named colour and font.
    EXPECT_EQ(style->getColor("backcolor", Color()), Color(0x1e, 0x22, 0x26));
    EXPECT_EQ(style->getFont("textfont", Font::getDefaultFont()).size, 9.f);
    EXPECT_EQ(style->getIntMetric("width", 0), 80);
    // Overridden: by the style itself over its parent, by the parent over the grandparent.
    EXPECT_EQ(style->getIntMetric("ticksize", 0), 10);
    EXPECT_EQ(style->getIntMetric("scalesize", 0), 23);
    EXPECT_EQ(style->getColor("textcolor", Color()), Color(0xe0, 0xe0, 0xe0));
    // Defaults where nothing names the attribute or its value cannot be read.
    EXPECT_EQ(style->getColor("nothing", Color(1, 2, 3)), Color(1, 2, 3));
    // The fallback comes from the caller on each call, so two callers can have different defaults
    // for the same missing attribute.
    EXPECT_EQ(style->getMetric("nothing", 2.5f), 2.5f);
    EXPECT_EQ(style->getFont("nothing", Font{"DejaVu Serif", 7.f}).face, "DejaVu Serif");
    VisualStyle* broken = theme->getStyle("Broken");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->getColor("textcolor", Color(4, 5, 6)), Color(4, 5, 6));
    // Modules reach the same lookups through the interface.
    IVisualStyle* shared = theme->getVisualStyle("ChannelMeter");
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->getIntMetric("scalesize", 0), 23);
}

TEST_F(ThemeTest, UnknownNamesLoadWithAWarningNamingThem)
{
    // Replaces the fixture's theme with one that is well-formed XML but full of names that lead
    // nowhere, so it must load and complain instead of failing. "Loop1" and "Loop2" inherit from
    // each other: following parents without a stop would never end.
    folder.write("theme.xml", R"(<Theme name="odd">
  <Styles>
    <Style name="A" inherit="NoSuchStyle"/>
    <Style name="Loop1" inherit="Loop2"/> <Style name="Loop2" inherit="Loop1"/>
    <Gadget name="x"/>
  </Styles>
  <Colors> <Color name="bad" value="purple-ish"/> </Colors>
  <Gizmos/>
  <Cursors> <Cursor name="Missing" file="images/none.png" hotspot="1,1"/> </Cursors>
  <Images> <Image name="Escape" file="../outside.png"/> </Images>
</Theme>)");
    SharedPtr<Theme> theme = load();
    ASSERT_TRUE(theme);
    for (const char* name : {"NoSuchStyle", "Loop1", "<Gadget>", "\"bad\"", "<Gizmos>", "images/none.png"})
        EXPECT_TRUE(hasWarning(*theme, name)) << name;
    // A style whose parent is unknown is still there, just without anything to inherit.
    EXPECT_TRUE(theme->getStyle("A"));
    // An image path that climbs out of the theme names nothing.
    EXPECT_FALSE(theme->getTables().getImage("Escape", 1.f));
    // Checked after the image has been asked for; the loop above does not count on this warning.
    EXPECT_TRUE(hasWarning(*theme, "../outside.png"));
}

TEST_F(ThemeTest, AFileThatIsNotWellFormedFailsWithItsNameAndLine)
{
    struct Case
    {
        const char* file;
        const char* content;
        const char* expected;
    };
    const Case cases[] = {
        {"theme.xml", "<Theme name=\"x\">\n  <Colors>\n  </Colours>\n</Theme>", "theme.xml:3:"},
        {"forms/broken.xml", "<Forms>\n<Form name=\"a\">\n<Label rect=\"0,0,1,1\">\n</Form>",
         "forms/broken.xml:4:"},
        {"strings/en.xml", "<Strings>\n<String key=\"A\" text=\"&bogus;\"/>\n</Strings>",
         "strings/en.xml:2:"},
    };
    for (const Case& c : cases)
    {
        // Puts the good files back, so the theme.xml broken by the first case does not make the
        // next ones fail in its place.
        writeTestTheme(folder);
        folder.write(c.file, c.content);
        SharedPtr<ThemeSource> source = ThemeSource::openFolder(folder.getUrl());
        std::string error;
        // A failed load gives null and puts the reason into error.
        EXPECT_FALSE(Theme::load(source.get(), "en", error)) << c.file;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST_F(ThemeTest, AtContentScaleTwoAnImageLoadsFromItsDoubleResolutionSibling)
{
    SharedPtr<Theme> theme = load();
    ASSERT_TRUE(theme);
    SharedPtr<Image> normal = theme->getTables().getImage("MuteButton", 1.f);
    SharedPtr<Image> fine = theme->getTables().getImage("MuteButton", 2.f);
    ASSERT_TRUE(normal && fine);
    EXPECT_EQ(normal->getPixelWidth(), 40);
    // Twice the pixels for the same logical width: 80 pixels at scale 2 are 40 units, so layouts
    // need not know which file was loaded.
    EXPECT_EQ(fine->getPixelWidth(), 80);
    // The same logical size and frames either way.
    EXPECT_EQ(fine->getWidth(), 40);
    EXPECT_EQ(fine->getFrameCount(), 2);
    EXPECT_EQ(fine->getFrameHeight(), 20);
    // Without a sibling the single-resolution file serves scale 2 too.
    SharedPtr<Image> logo = theme->getTables().getImage("Logo", 2.f);
    ASSERT_TRUE(logo);
    // The image reports the scale of the file it came from and not the one asked for.
    EXPECT_EQ(logo->getScale(), 1.f);
}

TEST_F(ThemeTest, WindowClassesWorkspacesCursorsAndResourcesAreRead)
{
    SharedPtr<Theme> theme = load();
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->getName(), "testpanel");
    const Theme::WindowClass* launcher = theme->getWindowClass("Launcher");
    ASSERT_TRUE(launcher);
    EXPECT_EQ(launcher->title, "Consolo NX");
    EXPECT_EQ(launcher->controller, "object://qxapp/Launcher");
    EXPECT_EQ(launcher->group, "Popup");
    // The sizes are asserted before the elements are used, since indexing an empty vector is
    // undefined.
    ASSERT_EQ(theme->getWorkspaces().size(), 1u);
    ASSERT_EQ(theme->getWorkspaces()[0].perspectives.size(), 1u);
    EXPECT_EQ(theme->getWorkspaces()[0].perspectives[0].frame, "Popup");
    const Theme::Cursor* cursor = theme->getCursor("GrabCursor");
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->hotspot, (Point{8, 8}));
    // The cast is unchecked, so it relies on the theme keeping its resources as ThemeResource
    // objects.
    auto* palette = static_cast<ThemeResource*>(theme->getResource("ChannelIconPalette"));
    ASSERT_TRUE(palette);
    ASSERT_EQ(palette->items.size(), 1u);
    // at() throws if the attribute is absent, which fails the test instead of comparing with an
    // empty text.
    EXPECT_EQ(palette->items[0].attributes.at("image"), "Logo");
    EXPECT_EQ(theme->getResource("None"), nullptr);
}

TEST_F(ThemeTest, VariablesExpandFromTheTranslationTableOfTheLanguage)
{
    struct Case
    {
        const char* language;
        const char* text;
        const char* expected;
    };
    // A name without a translation stays in the text with its "$", and a "$" followed by a space
    // starts no variable, so "cost $ 5" is left alone.
    const Case cases[] = {
        {"en", "$APPNAME Mixer", "Consolo NX Mixer"},
        {"de", "$APPNAME", "Consolo NX Deutsch"},
        {"fr", "$APPNAME", "Consolo NX"}, // no French table: English
        {"en", "$UNKNOWN stays", "$UNKNOWN stays"},
        {"en", "cost $ 5", "cost $ 5"},
    };
    for (const Case& c : cases)
    {
        // The language is chosen when the theme is loaded, so each case needs a load of its own.
        SharedPtr<Theme> theme = load(c.language);
        ASSERT_TRUE(theme);
        EXPECT_EQ(theme->expand(c.text), c.expected) << c.language << " " << c.text;
    }
}

TEST_F(ThemeTest, TheThemeManagerKeepsALoadedThemeUnderItsId)
{
    IThemeManager& manager = GetThemeManager();
    EXPECT_STREQ(manager.getThemeExtension(), "theme");
    ITheme* raw = nullptr;
    ASSERT_EQ(manager.loadTheme(&raw, folder.getUrl(), "testapp", "en"), kResultOk) << manager.getLastError();
    // loadTheme hands out a reference through its first argument, and adopt takes it over.
    SharedPtr<ITheme> theme = SharedPtr<ITheme>::adopt(raw);
    EXPECT_EQ(manager.getTheme("testapp"), theme.get());
    EXPECT_STREQ(theme->getThemeName(), "testpanel");

    // A failed load keeps the theme loaded before.
    ThemeFolder broken("broken.theme");
    broken.write("theme.xml", "<Theme>\n<Colors>\n</Theme>");
    EXPECT_EQ(manager.loadTheme(nullptr, broken.getUrl(), "testapp", "en"), kResultFailed);
    EXPECT_NE(std::string(manager.getLastError()).find("theme.xml:3:"), std::string::npos);
    EXPECT_EQ(manager.getTheme("testapp"), theme.get());
    ThemeFolder empty("missing.theme");
    // Leaves a URL whose folder no longer exists.
    std::filesystem::remove_all(empty.getPath());
    EXPECT_EQ(manager.loadTheme(nullptr, empty.getUrl(), "other", "en"), kResultFailed);

    // The manager is shared by the process, so the id is freed again; the local pointer still
    // holds the theme.
    EXPECT_EQ(manager.unloadTheme("testapp"), kResultOk);
    EXPECT_EQ(manager.getTheme("testapp"), nullptr);
}
