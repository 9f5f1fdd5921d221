// The progress window's GUI form: the framework theme's "Zyk/ProgressDialog" (read from the
// framework's resources as data), bound to the progress window, offscreen.
#include "platform/base/iparameter.h"
#include "platform/zykgui/dialogs/progresswindow.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zyktext/variant.h"

#include "guitestsupport.h"

#include <gtest/gtest.h>

using namespace Zyk;
using namespace GuiTest;

namespace
{

// Loads the theme with "en" as its language. The expectation merely records a failure and the
// pointer is returned either way, so a test that dereferences the theme asserts on it first.
SharedPtr<Theme> loadFrameworkTheme()
{
    SystemUrl url;
    // Drops the leading "/", which a URL's path does not carry: "/a/themes" becomes "a/themes".
    std::string path = std::string(ZYK_FRAMEWORK_THEME_DIR).substr(1);
    url.protocol = "file";
    url.path = path.c_str();
    url.type = SystemUrl::kFolder;
    SharedPtr<ThemeSource> source = ThemeSource::openFolder(url);
    std::string error;
    SharedPtr<Theme> theme = Theme::load(source.get(), "en", error);
    EXPECT_TRUE(theme) << error;
    return theme;
}

// Reads a text parameter of the window as UTF-8. The name must be one the window has, as the
// lookup's result is used without a null check.
std::string textOf(ProgressWindow& progress, const char* name)
{
    Variant value;
    progress.findParameter(CString(name))->getValue(value);
    MutableCString text(value.asString(), kEncodingUTF8);
    return text.str();
}

TEST(ProgressWindowForm, OpensWhileWorkIsBegunShowsItsTextsAndItsCancelButtonStopsTheWork)
{
    SharedPtr<Theme> theme = loadFrameworkTheme();
    ASSERT_TRUE(theme);
    auto progress = makeShared<ProgressWindow>(static_cast<ITheme*>(theme.get()));
    progress->setTitle(String("Copying files"));
    progress->setLevelCount(2, 2);
    EXPECT_EQ(progress->getWindow(), nullptr);

    progress->beginProgress();
    HeadlessWindow* window = progress->getWindow();
    ASSERT_NE(window, nullptr);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(theme->getWarnings().empty()) << theme->getWarnings().front();
    EXPECT_EQ(window->getTitle(), "Copying files");
    EXPECT_EQ(window->getWidth(), 400);
    ASSERT_NE(window->getContent()->findChild("cancel"), nullptr);

    progress->setProgressText(String("File 1 of 3"));
    progress->updateProgress(0.5, 0);
    // createSubProgress hands over a reference, which adopt takes on without adding another.
    auto part = SharedPtr<IProgressNotify>::adopt(progress->createSubProgress());
    // A sub-progress has no window of its own: its text shows in the parent's "detailText", while
    // the parent's own text stays in "text".
    part->setProgressText(String("Copying a.preset"));
    deliver();
    window->render();
    EXPECT_EQ(textOf(*progress, "text"), "File 1 of 3");
    EXPECT_EQ(textOf(*progress, "detailText"), "Copying a.preset");

    // Nested begins keep the one window.
    progress->beginProgress();
    EXPECT_EQ(progress->getWindow(), window);
    progress->endProgress();
    EXPECT_EQ(progress->getWindow(), window);

    EXPECT_FALSE(part->isCanceled());
    // The click goes to the middle of the button as laid out, so the test does not depend on where
    // the form puts it.
    const Rect cancel = window->getContent()->findChild("cancel")->getRect();
    window->click({(cancel.left + cancel.right) / 2, (cancel.top + cancel.bottom) / 2});
    EXPECT_TRUE(progress->isCanceled());
    // The cancel reaches the sub-progress too, so work that holds nothing but the part learns of
    // it.
    EXPECT_TRUE(part->isCanceled());

    // Balances the first begin. The open begins ran 1, 2, 1 and now 0, and the window goes with
    // the last one.
    progress->endProgress();
    EXPECT_EQ(progress->getWindow(), nullptr);
}

TEST(ProgressWindowForm, AHiddenWindowOrAThemeWithoutTheFormOpensNothingAndTheWorkGoesOn)
{
    SharedPtr<Theme> theme = loadFrameworkTheme();
    auto hidden = makeShared<ProgressWindow>(static_cast<ITheme*>(theme.get()));
    hidden->showWindow(false);
    hidden->beginProgress();
    EXPECT_EQ(hidden->getWindow(), nullptr);
    hidden->showWindow(true); // shown again while the work goes on
    EXPECT_NE(hidden->getWindow(), nullptr);
    hidden->endProgress();
    EXPECT_EQ(hidden->getWindow(), nullptr);

    // Without a theme there is no form to build, yet begin, cancel and end must still work, since
    // the work itself polls isCanceled.
    auto themeless = makeShared<ProgressWindow>(nullptr);
    themeless->beginProgress();
    EXPECT_EQ(themeless->getWindow(), nullptr);
    themeless->cancel();
    EXPECT_TRUE(themeless->isCanceled());
    themeless->endProgress();
}

} // namespace
