// The console panel's preset browser against the C32 demo: the browser the panel makes lists the
// demo's preset memory per tab, steps through and loads its scenes and renames them on the demo.
#include "Plugins/korviapanel/browser/kvbrowsercomponent.h"
#include "Plugins/korviapanel/demo/kvdemomodels.h"
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/presets/kvpreset.h"
#include "Plugins/korviapanel/presets/localpresetlist.h"
#include "Plugins/korviapanel/presets/remotepresetlist.h"
#include "Plugins/korviapanel/tests/demotestsupport.h"
#include "Plugins/korviapanel/tests/environmenttestsupport.h"
#include "Plugins/korviapanel/tests/viewtestsupport.h"
#include "componenttree/presets/presetitem.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/components/tests/scriptedhelpers.h"
#include "framework/core/files/url.h"
#include "platform/base/iparamtypes.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/itemviews/iitemview.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;
namespace fs = std::filesystem;

namespace
{

// Plain strings let gtest print both sides when a comparison fails.
std::string text(const String& value)
{
    return value.toUtf8();
}

double numberOf(IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.asDouble();
}

// Runs a demo mixer and a panel connected to it, and works on the browser the panel owns. Tests
// change the tab or send commands, wait with listed or served for the demo's answers, then look at
// the remote list, the focus in the attached view or the files on the demo.
class BrowserTest : public DemoTest
{
protected:
    // Declared before the demo and the panel, so it is constructed first and destroyed after them.
    Vantorin::Quillon::Test::TemporaryDocuments documents{"kvpanel-browser"};
    SharedPtr<ZarnDemoServerComponent> demo;
    SharedPtr<ZarnMixerComponent> panel;
    // Borrowed from the panel, so it must not be used once the panel is released. It stays null
    // when SetUp stops early.
    KVBrowserComponent* browser = nullptr;
    // Takes the place of the list's view on screen. The browser steps through presets by moving
    // this view's focus, and the tests read or set it directly; -1 means no row has the focus.
    SharedPtr<FocusView> remoteView = makeShared<FocusView>();

    void SetUp() override
    {
        // The framework's forms: the rename dialog.
        RuntimeEnvironment::instance().setApplicationId("korviapanelbrowsertest");
        ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(
            Url(String::fromUTF8((std::string("file://") + ZYK_FRAMEWORK_THEME_DIR + "/").c_str()),
                Url::kFolder)));
        DemoTest::SetUp();
        demo = makeShared<ZarnDemoServerComponent>();
        panel = makeShared<ZarnMixerComponent>();
        // A fatal failure inside switchOn only leaves that function. The wrapper makes it stop
        // SetUp as well.
        ASSERT_NO_FATAL_FAILURE(switchOn(*panel, *demo));
        settle();
        // The cast yields null if the panel made another kind of browser. The assertion then ends
        // SetUp before the pointer is used.
        browser = dynamic_cast<KVBrowserComponent*>(panel->getBrowser());
        ASSERT_NE(browser, nullptr);
        browser->getRemotePresetList()->viewAttached(remoteView.get());
    }
    void TearDown() override
    {
        // The view is detached while the panel, and with it the list, still exists. The check
        // covers a SetUp that failed before it found the browser.
        if (browser)
            browser->getRemotePresetList()->viewAttached(nullptr);
        switchOff(panel.get(), demo.get());
        panel.reset();
        demo.reset();
        DemoTest::TearDown();
    }

    RemotePresetList& remote() { return *browser->getRemotePresetList(); }
    // Waits until the remote list has stopped loading. That says nothing about what was listed, so
    // the tests check the count or the titles afterwards.
    bool listed()
    {
        return served([&] { return !remote().isLoading(); });
    }
    // Rows count from zero. The result is null if the entry isn't a KVPreset.
    KVPreset* presetAt(int32 row)
    {
        return unknown_cast<KVPreset>(remote().getPresetAt(ItemIndex::fromRow(row)));
    }
    // Sends a browser command the way a key or a menu would. The result tells that the command was
    // understood, not that anything changed: "Previous" without a focus returns true and moves
    // nothing.
    bool command(const char* name)
    {
        CommandMsg message;
        message.category = KVBrowserBaseComponent::kCommandCategory;
        message.name = name;
        return browser->interpretCommand(message);
    }
    void setTab(int32 tab)
    {
        IParameter* parameter = browser->findParameter("browserTab");
        ASSERT_NE(parameter, nullptr);
        // Set with notification, because the browser reacts to the parameter's change by switching
        // the remote list's folder and type.
        parameter->setValue(Variant(tab), true);
    }
};

} // namespace

TEST_F(BrowserTest, EachTabListsItsKindOnTheMixerAndTheFxTypeChoosesReverbOrDelay)
{
    EXPECT_EQ(text(browser->getName()), "Browser");
    EXPECT_EQ(browser->getObject("remoteList"), static_cast<IObject*>(&remote()));
    EXPECT_NE(browser->getObject("localList"), nullptr);
    // The category list must already hold entries and start at "All", before any tab was chosen.
    IParameter* categories = browser->findParameter("presetcategory");
    ASSERT_NE(categories, nullptr);
    UnknownPtr<IListParam> list(categories);
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->isEmpty());
    String entry;
    categories->getString(entry);
    EXPECT_EQ(text(entry), "All");

    // What one tab and effect type must lead to: the folder on the mixer, the preset type's key
    // and the backup flag. The backup tab has no folder on the mixer, so its folder is empty and
    // its key is "?".
    struct Case
    {
        int32 tab;
        int32 fxType;
        const char* folder;
        const char* key;
        int32 backupTab;
    };
    const Case cases[] = {
        {KVBrowserBaseComponent::kSceneTab, 0, "scene", "scene", 0},
        {KVBrowserBaseComponent::kChannelTab, 0, "channel", "channel", 0},
        {KVBrowserBaseComponent::kFXTab, 0, "reverb", "reverb", 0},
        {KVBrowserBaseComponent::kFXTab, 1, "delay", "delay", 0},
        {KVBrowserBaseComponent::kGEQTab, 0, "geq", "geq", 0},
        {KVBrowserBaseComponent::kBackupTab, 0, "", "?", 1},
    };
    for (const Case& c : cases)
    {
        // Puts both values into one number for failure messages: tab 2 with type 1 would show as
        // 21. They can't collide, as the type is only 0 or 1.
        SCOPED_TRACE(c.tab * 10 + c.fxType);
        // The type is set before the tab, so a switch to the effects tab lists the right folder at
        // once. Between the reverb and delay cases the tab stays the same, so there the type alone
        // has to move the list from one folder to the other.
        browser->findParameter("fxtype")->setValue(Variant(c.fxType), true);
        setTab(c.tab);
        EXPECT_EQ(text(remote().getFolder()), c.folder);
        EXPECT_EQ(text(browser->getPresetTypeKey()), c.key);
        Variant isBackup;
        ASSERT_TRUE(browser->getProperty(isBackup, "isBackupTab"));
        EXPECT_EQ(isBackup.asInt(), c.backupTab);
        // Each listing ends before the next case begins, so a late reply can't be taken for the
        // next tab's.
        ASSERT_TRUE(listed());
    }
    // A category applies to channel presets only.
    setTab(KVBrowserBaseComponent::kSceneTab);
    // The scenes' listing has to be finished first. Otherwise the check below would see the
    // loading caused by the tab and not by the category.
    ASSERT_TRUE(listed());
    categories->setValue(Variant(1), true);
    EXPECT_FALSE(remote().isLoading());
}

TEST_F(BrowserTest, TheStoredSceneIsListedStepsWithPreviousAndNextLoadsAndIsRenamedOnTheDemo)
{
    ASSERT_TRUE(listed());
    // One row for each slot, whether it holds a scene or not. Storing a scene below fills a slot
    // and leaves the count at 16.
    ASSERT_EQ(remote().countItems(), 16);
    String slot;
    // The slot's name comes from the list, without extension, and is combined with the title and
    // the type's extension. For the first slot this gives "01.Show.scene".
    presetAt(0)->getLocation().getName(slot, false);
    auto scene =
        makeShared<KVPreset>(getPresetType(KVPresetType::kScene),
                             slotFileLocation(presetAt(0)->getLocation(), demo->getServerId(),
                                              slotFileName(slot, String("Show"), String(), String("scene"))));
    ASSERT_TRUE(scene->store(static_cast<IObject*>(panel.get())));
    // Storing goes over the network, so the file appears on the demo only after some rounds of
    // serving.
    ASSERT_TRUE(served([&] { return fs::exists(presetFolderOnDemo(*demo, "scene") / "01.Show.scene"); }));
    // The rows are read again from the demo, so the title below comes from its memory and not from
    // the panel's own copy.
    remote().reload();
    ASSERT_TRUE(listed());
    ASSERT_EQ(remote().countItems(), 16);
    // The title leaves out the extension but keeps the slot number.
    EXPECT_EQ(text(remote().getItemAt(0)->getTitle()), "01.Show");

    // Only asked whether it could, the browser does nothing.
    CommandMsg probe;
    probe.category = KVBrowserBaseComponent::kCommandCategory;
    probe.name = KVBrowserBaseComponent::kNextPreset;
    probe.flags = CommandMsg::kCheckOnly;
    EXPECT_TRUE(browser->interpretCommand(probe));
    EXPECT_EQ(remoteView->focus, -1);
    // Without a focus "Previous" does nothing and "Next" takes the first.
    EXPECT_TRUE(command(KVBrowserBaseComponent::kPreviousPreset));
    EXPECT_EQ(remoteView->focus, -1);
    EXPECT_TRUE(command(KVBrowserBaseComponent::kNextPreset));
    EXPECT_EQ(remoteView->focus, 0);
    EXPECT_TRUE(command(KVBrowserBaseComponent::kNextPreset));
    EXPECT_EQ(remoteView->focus, 1);
    // Back from row 1 to row 0. One more "Previous" below stays at 0 instead of wrapping round to
    // the last row.
    EXPECT_TRUE(command(KVBrowserBaseComponent::kPreviousPreset));
    EXPECT_EQ(remoteView->focus, 0);
    EXPECT_TRUE(command(KVBrowserBaseComponent::kPreviousPreset));
    EXPECT_EQ(remoteView->focus, 0);
    // Row 15 is the last of the 16.
    remoteView->focus = 15;
    EXPECT_TRUE(command(KVBrowserBaseComponent::kNextPreset));
    EXPECT_EQ(remoteView->focus, 15) << "the last stays";
    // Loading and renaming act on the focused row, so the focus returns to the row that holds
    // "01.Show".
    remoteView->focus = 0;

    // "Load Preset" brings the stored fader back on the panel and the demo.
    IParameter* fader = parameterAt(*panel, "line/ch1/volume");
    ASSERT_NE(fader, nullptr);
    // Nothing has moved the fader since the scene was stored, so this is also the value in the
    // scene.
    const double stored = numberOf(*fader);
    fader->beginEdit();
    fader->setValue(Variant(stored + 0.3), true);
    fader->endEdit();
    // Makes sure the fader really moved, even if the parameter limits its range. Without a clear
    // distance the check after loading would prove nothing.
    ASSERT_GT(std::fabs(numberOf(*fader) - stored), 0.1);
    EXPECT_TRUE(command(KVBrowserBaseComponent::kLoadPreset));
    // The scene is read from the demo, so the value returns only after the exchange. The tolerance
    // allows for rounding on the way.
    EXPECT_TRUE(served([&] { return std::fabs(numberOf(*fader) - stored) < 1e-6; }));

    // "Rename Preset" renames the slot's file in the demo's preset memory; the typed title
    // keeps the file's extension.
    SetHeadlessDialogHook(
        [&](HeadlessWindow&, View& content)
        {
            auto* field = static_cast<Control*>(content.findChild("Name"));
            // In a lambda a failed assertion leaves only the lambda, and the test itself goes on.
            ASSERT_TRUE(field && field->getParameter());
            String shown;
            field->getParameter()->getString(shown);
            EXPECT_EQ(text(shown), "01.Show");
            // Typed without an extension, as a user would; the file on the demo must still end in
            // ".scene".
            field->getParameter()->fromString(String("01.Encore"), true);
        });
    // The dialog runs while the command is being handled, so both the hook that types the name and
    // the answer that confirms it have to be in place before the command is sent.
    GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
    EXPECT_TRUE(command(KVBrowserBaseComponent::kRenamePreset));
    // The hook is removed as soon as the dialog is over, so that it can't act on one opened by a
    // later test.
    SetHeadlessDialogHook(nullptr);
    ASSERT_TRUE(served([&] { return fs::exists(presetFolderOnDemo(*demo, "scene") / "01.Encore.scene"); }));
    // The old file must be gone, so the demo renamed it and didn't make a copy.
    EXPECT_FALSE(fs::exists(presetFolderOnDemo(*demo, "scene") / "01.Show.scene"));
    remote().reload();
    ASSERT_TRUE(listed());
    EXPECT_EQ(text(remote().getItemAt(0)->getTitle()), "01.Encore");
}

// The browser's form from the panel's theme, in a headless window, showing the demo's scenes;
// its picture stays in the build folder.
TEST_F(BrowserTest, TheBrowserFormShowsTheTabsAndBothListsWithTheDemosScenes)
{
    // Replaces the framework's theme from SetUp, because the "Browser" form belongs to the panel's
    // theme.
    ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(Url(
        String::fromUTF8((std::string("file://") + KORVIAPANEL_THEME_SOURCE + "/").c_str()), Url::kFolder)));
    auto* theme = static_cast<Theme*>(RuntimeEnvironment::instance().getTheme());
    auto form = SharedPtr<IView>::adopt(theme->createView("Browser", static_cast<IController*>(browser)));
    ASSERT_NE(View::fromIView(form.get()), nullptr);
    HeadlessWindow window(320, 640);
    window.setContent(View::fromIView(form.get()));
    remote().reload();
    ASSERT_TRUE(listed());
    EXPECT_EQ(remote().countItems(), 16);
    // Problems the theme noted while building the form become test failures, one for each, without
    // ending the test.
    for (const std::string& warning : theme->getWarnings())
        ADD_FAILURE() << warning;
    const fs::path file = fs::path(KORVIAPANEL_PRESETS_PNG_DIR) / "browser.png";
    // A picture from an earlier run is removed first, so the size check below can only pass with
    // one drawn now.
    fs::remove(file);
    ASSERT_TRUE(window.renderToPng(file.c_str()));
    EXPECT_GT(fs::file_size(file), 1000u);
    // The form leaves the window while both still exist, before the smart pointer releases it.
    window.setContent(nullptr);
}

// The header's PRESETS opens the browser in the panel's workspace window "Browser": the user
// reaches both lists from the editor, and a second press brings back the same window.
TEST_F(BrowserTest, PresetsInTheEditorsHeaderOpensTheBrowserWindowWithBothLists)
{
    // The scene is stored first, so the list in the window has a title that can be recognized.
    ASSERT_TRUE(listed());
    String slot;
    presetAt(0)->getLocation().getName(slot, false);
    auto scene =
        makeShared<KVPreset>(getPresetType(KVPresetType::kScene),
                             slotFileLocation(presetAt(0)->getLocation(), demo->getServerId(),
                                              slotFileName(slot, String("Show"), String(), String("scene"))));
    ASSERT_TRUE(scene->store(static_cast<IObject*>(panel.get())));
    ASSERT_TRUE(served([&] { return fs::exists(presetFolderOnDemo(*demo, "scene") / "01.Show.scene"); }));
    // The fixture's view leaves the list before the browser window brings a list view of its own.
    // TearDown passes null once more.
    browser->getRemotePresetList()->viewAttached(nullptr);

    ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(Url(
        String::fromUTF8((std::string("file://") + KORVIAPANEL_THEME_SOURCE + "/").c_str()), Url::kFolder)));
    auto made = SharedPtr<IView>::adopt(panel->createView("Editor", Variant(), Rect()));
    View* editor = View::fromIView(made.get());
    ASSERT_NE(editor, nullptr);
    HeadlessWindow window(1280, 800);
    window.setContent(editor);
    // The button is found by the parameter it is bound to, so the test doesn't depend on its place
    // in the layout.
    Control* presets = controlBoundTo(*editor, "showPresets");
    ASSERT_NE(presets, nullptr);
    // Measured once and used for both presses. The click goes to the middle: edges at 100 and 180
    // give 140. A width of zero would mean the editor wasn't laid out and the click would miss.
    const Rect place = presets->getWindowRect();
    ASSERT_GT(place.getWidth(), 0);
    window.click({(place.left + place.right) / 2, (place.top + place.bottom) / 2});
    settle();

    auto* opened = dynamic_cast<HeadlessWindow*>(panel->getWorkspace().find("Browser"));
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened->getContent(), nullptr);
    // The casts also check the kind of view. A child of that name that is no list view gives null,
    // just like a missing one.
    auto* local = dynamic_cast<ListView*>(opened->getContent()->findChild("localList"));
    auto* onMixer = dynamic_cast<ListView*>(opened->getContent()->findChild("remoteList"));
    ASSERT_NE(local, nullptr);
    ASSERT_NE(onMixer, nullptr);
    // Comparing pointers shows that the window works on the browser's own two lists, so commands
    // and the window see the same entries.
    EXPECT_EQ(local->getModel(), static_cast<IItemModel*>(browser->getLocalList()));
    EXPECT_EQ(onMixer->getModel(), static_cast<IItemModel*>(&remote()));
    remote().reload();
    ASSERT_TRUE(listed());
    ASSERT_EQ(remote().countItems(), 16);
    EXPECT_EQ(text(remote().getItemAt(0)->getTitle()), "01.Show");
    for (const std::string& warning :
         static_cast<Theme*>(RuntimeEnvironment::instance().getTheme())->getWarnings())
        ADD_FAILURE() << warning;
    const fs::path file = fs::path(KORVIAPANEL_PRESETS_PNG_DIR) / "browserwindow.png";
    fs::remove(file);
    ASSERT_TRUE(opened->renderToPng(file.c_str()));
    EXPECT_GT(fs::file_size(file), 1000u);
    ASSERT_TRUE(window.renderToPng((fs::path(KORVIAPANEL_PRESETS_PNG_DIR) / "editorheader.png").c_str()));

    window.click({(place.left + place.right) / 2, (place.top + place.bottom) / 2});
    settle();
    // The same pointer as before: the second press neither opened another window nor closed this
    // one.
    EXPECT_EQ(panel->getWorkspace().find("Browser"), opened);
    // The window shows lists the browser owns, so it is closed before TearDown releases the panel.
    EXPECT_TRUE(panel->getWorkspace().close("Browser"));
    window.setContent(nullptr);
}
