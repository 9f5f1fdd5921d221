// Presets "On The Disk" deleted as a user deletes them in the browser's form: REMOVE asks the
// framework's question and a yes moves the selected presets into the freedesktop trash (GIO, on
// a temporary home), a no keeps them; the delete icon the panel's theme draws at the end of a
// row deletes that row's preset on the third click, through the same question and trash.
#include "Plugins/korviapanel/browser/kvbrowsercomponent.h"
#include "Plugins/korviapanel/demo/kvdemomodels.h"
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/presets/localpresetlist.h"
#include "Plugins/korviapanel/presets/remotepresetlist.h"
#include "Plugins/korviapanel/tests/demotestsupport.h"
#include "Plugins/korviapanel/tests/viewtestsupport.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/components/tests/scriptedhelpers.h"
#include "framework/core/files/url.h"
#include "framework/module/presets/presetfilehandler.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/gio/giodesktopfiles.h"
#include "platform/zyksystem/gio/tests/temporaryhome.h"
#include "platform/zyksystem/idesktopfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;
namespace fs = std::filesystem;
using Requests = std::vector<TestHelpers::Request>;

namespace
{

std::string text(const String& value)
{
    return value.toUtf8();
}

// The result is in the coordinates of the rectangle given, so a click needs a rectangle in window
// coordinates.
Point centreOf(const Rect& rect)
{
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// The browser's form is built by the theme over a real panel, with three scene files on disk.
// Clicks go into the window, the scripted alert answers the question, and the tests then compare
// the preset folder, the trash and the list's rows.
class PresetRemovalTest : public DemoTest
{
protected:
    // GLib reads HOME and XDG_DATA_HOME once, on its first use: the temporary home comes first,
    // and the user's documents (the preset folders) lie in it, on the trash's volume.
    static void SetUpTestSuite()
    {
        ::setenv("XDG_DOCUMENTS_DIR", (theHome().work() / "Documents").c_str(), 1);
        // Installed for the whole suite, after the documents folder has been redirected, so that
        // files are thrown away through GIO.
        UseGioDesktopFileServices();
    }
    static void TearDownTestSuite()
    {
        SetDesktopFileServices(nullptr);
        ::unsetenv("XDG_DOCUMENTS_DIR");
    }

    SharedPtr<ZarnDemoServerComponent> demo;
    SharedPtr<ZarnMixerComponent> panel;
    // Comes from the panel and is not held by a reference here, so it must not be used once the
    // panel is released.
    KVBrowserComponent* browser = nullptr;
    SharedPtr<IView> form;
    HeadlessWindow window{320, 640};
    fs::path scenes;

    void SetUp() override
    {
        ASSERT_TRUE(home->isValid());
        // The home is shared by all tests of the process, so the trash would otherwise still hold
        // files from an earlier one.
        fs::remove_all(home->trash()); // each test sees only what it threw away
        RuntimeEnvironment::instance().setApplicationId("korviapanelpresetremovaltest");
        ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(
            Url(String::fromUTF8((std::string("file://") + KORVIAPANEL_THEME_SOURCE + "/").c_str()),
                Url::kFolder)));
        DemoTest::SetUp();
        demo = makeShared<ZarnDemoServerComponent>();
        panel = makeShared<ZarnMixerComponent>();
        ASSERT_NO_FATAL_FAILURE(switchOn(*panel, *demo));
        settle();
        browser = dynamic_cast<KVBrowserComponent*>(panel->getBrowser());
        ASSERT_NE(browser, nullptr);

        Url folder;
        // The folder is asked from the scene tab's own handler, so the files are put where the
        // browser looks for them.
        ASSERT_TRUE(
            browser->getHandler(KVBrowserBaseComponent::kSceneTab)->getWriteLocation(folder, nullptr));
        String native;
        folder.getNativePath(native);
        scenes = fs::path(text(native));
        // Finding the home's path at position 0 means that the folder starts with it. This has to
        // hold before the next line, which deletes the folder: were the documents folder not
        // redirected, the user's own presets would go.
        ASSERT_EQ(scenes.string().rfind(home->work().string(), 0), 0u) << scenes;
        fs::remove_all(scenes);
        fs::create_directories(scenes);
        for (const char* name : {"Intro", "Outro", "Verse"})
            TemporaryHome::writeFile(scenes / (std::string(name) + ".scene"),
                                     std::string(R"({"preset_name":")") + name + R"("})");
        // The files were written behind the list's back, so it has to read the folder again before
        // the form shows it.
        browser->getLocalList()->rebuild();

        auto* theme = static_cast<Theme*>(RuntimeEnvironment::instance().getTheme());
        // The browser is passed as the form's controller, which is how REMOVE and the list view in
        // the form reach its parameters and its local list.
        form = SharedPtr<IView>::adopt(theme->createView("Browser", static_cast<IController*>(browser)));
        ASSERT_NE(View::fromIView(form.get()), nullptr);
        window.setContent(View::fromIView(form.get()));
        window.render();
    }
    void TearDown() override
    {
        // Taken apart from the outside in: the window's content, the form, the connection, and
        // then the panel with the browser the form was using.
        window.setContent(nullptr);
        form = {};
        switchOff(panel.get(), demo.get());
        panel.reset();
        demo.reset();
        DemoTest::TearDown();
    }

    View& content() { return *View::fromIView(form.get()); }
    // Finds the view by the name it has in the theme's form. The result is dereferenced, so the
    // form must contain it.
    ListView& localView()
    {
        auto* view = dynamic_cast<ListView*>(content().findChild("localList"));
        EXPECT_NE(view, nullptr);
        return *view;
    }
    // The centre of a row's title cell in the window.
    Point titleOf(ListView& view, int32 row)
    {
        constexpr int32 kTitleColumn = 1;
        // Cell rectangles are relative to the list view, so the view's place is added. With the
        // view at 10 and a cell from 20 to 120, the click goes to 10 + 70 = 80.
        const Rect cell = view.getCellRect(row, kTitleColumn);
        const Rect place = view.getWindowRect();
        return {place.left + (cell.left + cell.right) / 2, place.top + (cell.top + cell.bottom) / 2};
    }
    // Taken from the list's model in row order, so it shows the removal and also that the other
    // rows kept their order.
    std::vector<std::string> titles()
    {
        std::vector<std::string> shown;
        for (int32 row = 0; row < browser->getLocalList()->countItems(); ++row)
            shown.push_back(text(browser->getLocalList()->getItemAt(row)->getTitle()));
        return shown;
    }
    // A freedesktop trash keeps the file and a .trashinfo record with the same name, and both must
    // be there. The names match exactly because SetUp emptied the trash; a second file of the same
    // name would be stored under another one.
    bool trashed(const char* file) const
    {
        return fs::is_regular_file(home->trash() / "files" / file) &&
               fs::is_regular_file(home->trash() / "info" / (std::string(file) + ".trashinfo"));
    }

    // One for the process: GLib keeps the folders it read first, also when the tests repeat.
    static TemporaryHome& theHome()
    {
        // Created on the first call, which SetUpTestSuite makes before GLib is used, and kept
        // until the process ends.
        static TemporaryHome made;
        return made;
    }
    TemporaryHome* const home = &theHome();
};

} // namespace

// The same button is pressed twice on the same selected row, first with a no and then with a yes,
// so only the answer differs between the two outcomes.
TEST_F(PresetRemovalTest, RemoveAsksTheFrameworksQuestionAndOnlyAYesMovesThePresetToTheTrash)
{
    ASSERT_EQ(titles(), (std::vector<std::string>{"Intro", "Outro", "Verse"}));
    // Found through the parameter it is bound to, not through its place or caption in the theme.
    Control* remove = controlBoundTo(content(), "removePreset");
    ASSERT_NE(remove, nullptr);
    ListView& list = localView();
    // REMOVE works on the selection, so a row has to be clicked first. The no must leave that
    // selection in place for the second press.
    window.click(titleOf(list, 1)); // Outro

    const Requests asked{{IAlertService::kQuestion, "Do you want to move this file to the trash?"}};
    {
        // Each answer has its own block, so each script records only the one question asked in it.
        TestHelpers::Script alerts(GetAlertService());
        // Queued before the click, since the click does not return until the question is answered.
        alerts->queueAnswer(IAlertService::kAnswerDecline);
        window.click(centreOf(remove->getWindowRect()));
        EXPECT_EQ(alerts.requests(), asked);
        EXPECT_TRUE(fs::exists(scenes / "Outro.scene"));
        EXPECT_FALSE(trashed("Outro.scene"));
        EXPECT_EQ(titles(), (std::vector<std::string>{"Intro", "Outro", "Verse"}));
    }
    {
        TestHelpers::Script alerts(GetAlertService());
        alerts->queueAnswer(IAlertService::kAnswerConfirm);
        window.click(centreOf(remove->getWindowRect()));
        EXPECT_EQ(alerts.requests(), asked);
        EXPECT_FALSE(fs::exists(scenes / "Outro.scene"));
        EXPECT_TRUE(trashed("Outro.scene"));
        // The row disappears without a rebuild by the test, so the removal itself brings the list
        // up to date.
        EXPECT_EQ(titles(), (std::vector<std::string>{"Intro", "Verse"}));
    }
}

// The row is not selected beforehand and REMOVE is not used: the clicks on the icon do both, and
// the deletion still goes through the same question.
TEST_F(PresetRemovalTest, TheThirdClickOnARowsDeleteIconMovesItsPresetToTheTrashAfterTheQuestion)
{
    ListView& list = localView();
    ASSERT_EQ(titles(), (std::vector<std::string>{"Intro", "Outro", "Verse"}));
    // The icon's place comes from the list's style in the panel's theme, its picture too.
    const Rect icon = browser->getLocalList()->getDeleteIcon().getIconRect();
    // An icon without an area could not be hit, so a theme that gives it no place fails here and
    // not later as a missing question.
    ASSERT_GT(icon.getWidth(), 0);
    ASSERT_GT(icon.getHeight(), 0);
    ASSERT_TRUE(
        window.renderToPng((fs::path(KORVIAPANEL_PRESETS_PNG_DIR) / "browser-delete-icons.png").c_str()));

    constexpr int32 kTitleColumn = 1;
    const Rect cell = list.getCellRect(2, kTitleColumn); // Verse
    const Rect place = list.getWindowRect();
    // Three offsets are added: the list in the window, the cell in the list and the middle of the
    // icon in the cell.
    const Point onIcon{place.left + cell.left + (icon.left + icon.right) / 2,
                       place.top + cell.top + (icon.top + icon.bottom) / 2};

    TestHelpers::Script alerts(GetAlertService());
    alerts->queueAnswer(IAlertService::kAnswerConfirm);
    window.click(onIcon); // focuses the row
    window.click(onIcon);
    // The confirming answer has been waiting since before the first click, so only the missing
    // question keeps the file in place after two clicks.
    EXPECT_TRUE(alerts.requests().empty());
    EXPECT_TRUE(fs::exists(scenes / "Verse.scene"));
    window.click(onIcon);
    EXPECT_EQ(alerts.requests(),
              (Requests{{IAlertService::kQuestion, "Do you want to move this file to the trash?"}}));
    EXPECT_FALSE(fs::exists(scenes / "Verse.scene"));
    EXPECT_TRUE(trashed("Verse.scene"));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Intro", "Outro"}));
}
