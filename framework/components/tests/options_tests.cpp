// User options and the keyboard-shortcut pages with the GUI library's headless options dialog,
// key-binding editor and file selector: what the dialog lists and shows, key bindings that
// survive an export and an import, the escaped shortcut listing, and mapping files that are
// refused without changing a binding.
#include "framework/components/listparam.h"
#include "framework/components/options/commandeditoroption.h"
#include "framework/components/options/commandschemeoption.h"
#include "framework/components/options/keyboardshortcuts.h"
#include "framework/components/options/shortcutlisting.h"
#include "framework/components/options/textwriter.h"
#include "framework/components/options/useroptionmanager.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/components/tests/scriptedhelpers.h"
#include "framework/core/archives/xmlarchive.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "framework/core/settings/settings.h"
#include "framework/core/text/stringdictionary.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/commands/ikeybindingmodel.h"
#include "platform/zykgui/dialogs/fileselector.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/dialogs/ifileselector.h"
#include "platform/zykgui/dialogs/optionsdialog.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/idesktopservices.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Zyk::TestHelpers;
namespace fs = std::filesystem;

namespace
{

// The starting state that later checks compare against: Open on Command+O and Close on Command+W.
// The set-up uses the same text as the program's shipped commands.xml and as the mapping loaded
// into the command table, so changing a key here means changing the literals expected in the
// tests.
constexpr const char* kBaseMapping =
    "<Commands>"
    "<Command category=\"Test\" name=\"Open\"><Key name=\"Command+O\"/></Command>"
    "<Command category=\"Test\" name=\"Close\"><Key name=\"Command+W\"/></Command>"
    "</Commands>";

// A file that cannot be opened gives an empty text, so a test that searches the result fails at
// its own check, not here.
std::string readFile(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Builds the message a menu or key would send. With checkOnly set it asks whether the command is
// available and must not run it.
CommandMsg command(const char* category, const char* name, bool checkOnly = false)
{
    return {CString(category), CString(name), nullptr, checkOnly ? uint32(CommandMsg::kCheckOnly) : 0u};
}

// Loads a mapping straight into the command table, past any editor page. kReplaceKeys makes the
// text the whole mapping, which is why tests also use this to put the table back to the base keys.
// The result is returned so that callers can assert it.
tresult loadMapping(const char* text)
{
    auto stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    stream->write(text, int32(std::string(text).size()));
    // Writing leaves the stream position at the end. Without going back to the start the loader
    // would find nothing to read.
    stream->seek(0, 0);
    return GetCommandTable().loadCommands(static_cast<IStream*>(stream.get()), ICommandTable::kReplaceKeys);
}

// The first key in the command table, that is, the binding in force. A command without a key and a
// failed lookup both give the empty string.
std::string tableKey(const char* category, const char* name)
{
    char key[256] = {};
    return GetCommandTable().getKey(category, name, 0, key, sizeof(key)) == kResultOk ? key : "";
}

// The first key in the editor's working copy, which may differ from tableKey until the page is
// applied. A null key becomes the empty string, because a std::string must not be built from a
// null pointer.
std::string editorKey(IKeyBindingModel& editor, const char* category, const char* name)
{
    const char* key = editor.getKey(editor.findCommand(category, name), 0);
    return key ? key : "";
}

// Gives the command exactly one key in the editor, replacing those it had. The ASSERT inside needs
// a void function and leaves only this helper when it fails, so the calling test runs on.
void setKey(IKeyBindingModel& editor, const char* category, const char* name, const char* key)
{
    const char* keys[] = {key};
    ASSERT_EQ(editor.setKeys(editor.findCommand(category, name), keys, 1), kResultOk);
}

// The requests of a script with the given kind.
std::vector<std::string> requestsOfKind(const Script& script, int32 kind)
{
    // Order is kept, so a test can compare the whole list of one kind while requests of other
    // kinds in the same script do not disturb it.
    std::vector<std::string> texts;
    for (const Request& request : script.requests())
        if (request.first == kind)
            texts.push_back(request.second);
    return texts;
}

// Every test starts with the test commands bound to their first keys, no user mapping, the
// framework's theme and resources of its own (the program's commands and two shipped schemes,
// one of them broken).
class OptionsTest : public ::testing::Test
{
protected:
    // One script for each service that would otherwise ask the user: alerts, dialogs and the file
    // selector. Answers are queued before the action that needs them, and each request is read
    // back as a pair of kind and text.
    Script alerts{GetAlertService()};
    Script dialogs{GetHeadlessDialogScript()};
    Script selector{GetHeadlessFileSelectorScript()};
    fs::path folder;

    // The order matters: the resource files are written before the theme and any page can look for
    // them, and the commands are registered before a mapping names them.
    void SetUp() override
    {
        UseHeadlessDesktopServices(true);
        // The folder carries the running test's name, so tests do not see each other's files, and
        // it is emptied first because an earlier run may have left some behind.
        folder = fs::path(std::getenv("HOME")) / "options" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder / "resources");
        std::ofstream(folder / "resources" / "commands.xml") << kBaseMapping;
        std::ofstream(folder / "resources" / "studio.xml")
            << "<Commands><Command category=\"Test\" name=\"Open\"><Key name=\"F3\"/></Command></Commands>";
        // Cut off inside a start tag, so no XML reader can accept it. The file does exist, which
        // sets it apart from missing.xml in the list below.
        std::ofstream(folder / "resources" / "broken.xml") << "<Commands><Command category=\"Test\"";
        // With the program's own mapping at index 0, Studio becomes scheme 1 and Broken scheme 2.
        // missing.xml is never written, so its entry must not be offered.
        writeSchemeList({{"studio.xml", "Studio"}, {"broken.xml", "Broken"}, {"missing.xml", "Missing"}});
        setenv("ZYK_RESOURCE_DIR", (folder / "resources").c_str(), 1);

        ICommandTable& table = GetCommandTable();
        table.registerCommand("Test", "Open", u"Open", 0);
        table.registerCommand("Test", "Close", u"Close", 0);
        ASSERT_EQ(loadMapping(kBaseMapping), kResultOk);
        // Creating a CommandEditorOption loads this file into the command table, so one left by an
        // earlier test would override the base keys just loaded.
        GetFileSystem().removeFile(NativeUrl(CommandEditorOption::getUserMappingUrl()), 0);
        ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(themeUrl()));
    }

    // The option manager, the options hook and the environment variable outlive the fixture, so
    // whatever a test put there is taken back here.
    void TearDown() override
    {
        UserOptionList& options = UserOptionManager::instance().getOptions();
        // Removal shifts the remaining pages down, so the first one is taken until none is left.
        // The release gives up the reference the list held, and the page must not be used after
        // it.
        while (options.countChildren() > 0)
        {
            ObjectNode* page = options.getChild(0);
            options.removeChild(page);
            page->release();
        }
        SetHeadlessOptionsHook(nullptr, nullptr);
        unsetenv("ZYK_RESOURCE_DIR");
        UseHeadlessDesktopServices(false);
    }

    // The directory comes from the build as a macro. The URL is marked as a folder and ends in a
    // slash, so that files of the theme resolve below it.
    static Url themeUrl()
    {
        return Url(String::fromUTF8((std::string("file://") + ZYK_FRAMEWORK_THEME_DIR + "/").c_str()),
                   Url::kFolder);
    }

    // Writes commandschemes.xml as a dictionary from file name to menu title. It goes through the
    // framework's own XML writer, so the tests do not repeat the file format by hand.
    void writeSchemeList(const std::vector<std::pair<const char*, const char*>>& entries)
    {
        auto schemes = SharedPtr<StringDictionary>::adopt(new StringDictionary);
        for (const auto& [path, title] : entries)
            schemes->setEntry(*String(path).getTextObject(), *String(title).getTextObject());
        std::ofstream(folder / "resources" / "commandschemes.xml") << "";
        Url url(
            String::fromUTF8(("file://" + (folder / "resources" / "commandschemes.xml").string()).c_str()));
        auto stream = SharedPtr<IStream>::adopt(
            GetFileSystem().openStream(NativeUrl(url), IFileSystem::kOpenModeCreate));
        ASSERT_TRUE(stream && saveToXmlStream(*schemes, *stream, 0));
    }

    // A page added to the options list, which owns it.
    template <class Page>
    Page* addPage(Page* page)
    {
        // The list takes over the reference the page was created with. The returned pointer is
        // only borrowed, valid until TearDown empties the list, and callers must not release it.
        UserOptionManager::instance().getOptions().addChild(page);
        return page;
    }

    // Returns a new string by value, so a c_str() taken from it is valid only within the same
    // expression, as in the calls that queue a file selection.
    std::string path(const char* name) const { return (folder / name).string(); }
};

using OptionsDialogTest = OptionsTest;

TEST_F(OptionsDialogTest, ListsItsPagesAndShowsTheChosenOneWithItsForm)
{
    addPage(new UserOption(String("Audio"), String("Audio")));
    CommandEditorOption* shortcuts = addPage(new CommandEditorOption);
    std::string shownForm;
    // The hook sees the page's content while the dialog is open, the only time the form exists.
    // The lambda captures nothing so that it converts to a plain function pointer, and shownForm
    // travels as the context instead.
    SetHeadlessOptionsHook([](void* context, IUserOption&, View* content)
                           { *static_cast<std::string*>(context) = content ? content->getName() : "none"; },
                           &shownForm);

    // Passing the second page shows that the dialog opens on the requested page and not simply on
    // the first in the list.
    UserOptionManager::instance().showOptionsDialog(nullptr, shortcuts);

    const HeadlessOptionsLog& log = GetHeadlessOptionsLog();
    EXPECT_EQ(log.pages, (std::vector<std::string>{"Options/Audio", "Options/General Keyboard Shortcuts"}));
    EXPECT_EQ(log.shownPage, CommandEditorOption::kName);
    EXPECT_EQ(shownForm, CommandEditorOption::kFormName);
    EXPECT_EQ(UserOptionManager::instance().getOptions().getLastSelected().toUtf8(),
              CommandEditorOption::kName);
    EXPECT_EQ(shortcuts->getEditor(), nullptr) << "the editor lives only while the page is open";
    EXPECT_EQ(requestsOfKind(dialogs, kHeadlessDialogOptions),
              std::vector<std::string>{"Options|General Keyboard Shortcuts"});
}

TEST_F(OptionsDialogTest, ShowsNothingWhenNoListHasAPage)
{
    // The log's run counter goes on from test to test, so it is compared with its earlier value
    // and not with zero.
    const int32 runs = GetHeadlessOptionsLog().runs;
    UserOptionManager::instance().showOptionsDialog();
    EXPECT_EQ(GetHeadlessOptionsLog().runs, runs);
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(OptionsDialogTest, ListsAnswerTheirPagesByIndexAndKeepTheSelectionInTheSettings)
{
    UserOptionList& options = UserOptionManager::instance().getOptions();
    addPage(new UserOption(String("Audio")));
    EXPECT_EQ(options.countOptions(), 1);
    EXPECT_NE(options.getOption(0), nullptr);
    // With one page, index 1 is the first past the end. It and -1 must both give null.
    EXPECT_EQ(options.getOption(options.countOptions()), nullptr);
    EXPECT_EQ(options.getOption(-1), nullptr);
    IUserOptionList* found = nullptr;
    // The optional second argument receives the list that holds the page. The search by name
    // respects case, so "audio" finds nothing.
    EXPECT_EQ(UserOptionManager::instance().findOption(String("Audio"), &found), options.getOption(0));
    EXPECT_EQ(found, static_cast<IUserOptionList*>(&options));
    EXPECT_EQ(UserOptionManager::instance().findOption(String("audio")), nullptr);

    // Saved, cleared, then loaded: after the clearing, "Audio" can only come back from the
    // settings.
    options.setLastSelected(String("Audio"));
    UserOptionManager::instance().saveSettings();
    options.setLastSelected(String());
    UserOptionManager::instance().loadSettings();
    EXPECT_EQ(options.getLastSelected().toUtf8(), "Audio");
}

using KeyBindingTest = OptionsTest;

// Follows one key through three places: the editor's working copy, the exported file and the
// command table. Import changes only the editor, apply moves the result to the table, and the
// user's mapping file carries it to the next page created.
TEST_F(KeyBindingTest, AChangedBindingSurvivesExportAndImport)
{
    CommandEditorOption* page = addPage(new CommandEditorOption);
    page->openPage();
    IKeyBindingModel* editor = page->getEditor();
    ASSERT_NE(editor, nullptr);
    setKey(*editor, "Test", "Open", "Command+J");
    EXPECT_TRUE(page->needsApply());

    QueueHeadlessFileSelection(path("mapping.xml").c_str());
    EXPECT_TRUE(page->interpretCommand(command("Commands", "Export")));
    ASSERT_TRUE(fs::exists(path("mapping.xml")));

    // A different key after the export, so that finding Command+J again proves the import replaced
    // it. Without this step the check would pass even if the import did nothing.
    setKey(*editor, "Test", "Open", "F9");
    QueueHeadlessFileSelection(path("mapping.xml").c_str());
    // Import asks before it replaces the mapping, so the answer has to be waiting before the
    // command runs. The title "Mapping" in the question matches the chosen file, mapping.xml.
    alerts->queueAnswer(IAlertService::kAnswerConfirm);
    EXPECT_TRUE(page->interpretCommand(command("Commands", "Import")));
    EXPECT_EQ(requestsOfKind(alerts, IAlertService::kQuestion),
              std::vector<std::string>{"Do you want to revert the keyboard mapping scheme to \"Mapping\"?"});
    EXPECT_EQ(editorKey(*editor, "Test", "Open"), "Command+J");
    EXPECT_EQ(editorKey(*editor, "Test", "Close"), "Command+W");
    EXPECT_EQ(tableKey("Test", "Open"), "Command+O") << "nothing reaches the table before apply";

    EXPECT_TRUE(page->apply());
    page->closePage();
    EXPECT_EQ(tableKey("Test", "Open"), "Command+J");

    // The user's mapping file brings the binding back in the next run.
    ASSERT_EQ(loadMapping(kBaseMapping), kResultOk);
    // The constructor alone loads the user's file. The base mapping was put back just before, so
    // Command+J in the table cannot be left over from the apply above.
    auto nextRun = SharedPtr<CommandEditorOption>::adopt(new CommandEditorOption);
    EXPECT_EQ(tableKey("Test", "Open"), "Command+J");
}

TEST_F(KeyBindingTest, ABrokenMappingFileChangesNoBindingAndSaysWhy)
{
    struct Case
    {
        const char* file;
        const char* text;
        const char* reason;
    };
    // Three ways to fail: a text that ends before its closing tags, an unknown command and a wrong
    // root element. The second also holds a valid binding of Open to F4, which must not be taken
    // over either: a file is accepted whole or not at all.
    const Case cases[] = {
        {"cut.xml", "<Commands><Command category=\"Test\" name=\"Open\"><Key name=\"F4\"/>",
         "not a command file"},
        {"foreign.xml",
         "<Commands><Command category=\"Test\" name=\"Open\"><Key name=\"F4\"/></Command>"
         "<Command category=\"Test\" name=\"Launch\"><Key name=\"F5\"/></Command></Commands>",
         "unknown command \"Test/Launch\""},
        {"other.xml", "<Menus/>", "not a command file"},
    };
    CommandEditorOption* page = addPage(new CommandEditorOption);
    page->openPage();
    IKeyBindingModel* editor = page->getEditor();
    ASSERT_NE(editor, nullptr);
    // An edit not yet applied tells the two outcomes apart: Command+K means the mapping was left
    // alone, while Command+W would mean it was reset to the base. Clearing the modified flag then
    // lets each round show that a refused import does not set it.
    setKey(*editor, "Test", "Close", "Command+K");
    page->setModified(false);
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.file);
        // Each round starts with an empty script, so the single error expected below belongs to
        // this file and not to an earlier one.
        alerts->resetScript();
        std::ofstream(folder / entry.file) << entry.text;
        QueueHeadlessFileSelection(path(entry.file).c_str());
        alerts->queueAnswer(IAlertService::kAnswerConfirm);
        EXPECT_TRUE(page->interpretCommand(command("Commands", "Import")));

        EXPECT_EQ(editorKey(*editor, "Test", "Open"), "Command+O");
        EXPECT_EQ(editorKey(*editor, "Test", "Close"), "Command+K");
        EXPECT_FALSE(page->isModified());
        const std::vector<std::string> errors = requestsOfKind(alerts, IAlertService::kError);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(entry.reason), std::string::npos) << errors[0];
    }
    Variant scheme;
    page->getSchemeParam().getValue(scheme);
    EXPECT_EQ(scheme.asInt(), 0) << "the menu shows the current scheme again";
    // Closing without apply discards the working copy, so Command+K never reaches the table and
    // Close keeps Command+W.
    page->closePage();
    EXPECT_EQ(tableKey("Test", "Open"), "Command+O");
    EXPECT_EQ(tableKey("Test", "Close"), "Command+W");
}

TEST_F(KeyBindingTest, ImportAndExportDoNothingWithoutAChosenFile)
{
    CommandEditorOption* page = addPage(new CommandEditorOption);
    page->openPage();
    EXPECT_TRUE(page->interpretCommand(command("Commands", "Import", true)));
    EXPECT_TRUE(selector.requests().empty()) << "a check-only request asks nobody";

    // No file is queued, so the selector answers as if the user had cancelled. The commands still
    // return true, which means they were recognised, not that a file was read or written; an
    // unknown name returns false.
    EXPECT_TRUE(page->interpretCommand(command("Commands", "Import")));
    EXPECT_TRUE(page->interpretCommand(command("Commands", "Export")));
    EXPECT_TRUE(alerts.requests().empty());
    ASSERT_EQ(selector.requests().size(), 2u);
    EXPECT_EQ(selector.requests()[0], (Request{IFileSelector::kOpenFile, "Import...||xml"}));
    EXPECT_EQ(selector.requests()[1].first, IFileSelector::kSaveFile);
    EXPECT_FALSE(page->interpretCommand(command("Commands", "Unknown")));
}

TEST_F(KeyBindingTest, AnExportThatCannotBeWrittenSaysSo)
{
    CommandEditorOption* page = addPage(new CommandEditorOption);
    page->openPage();
    // An ordinary file stands where the path needs a folder, so creating file/mapping.xml fails
    // whatever rights the test runs with.
    std::ofstream(folder / "file") << "";
    QueueHeadlessFileSelection(path("file/mapping.xml").c_str());
    EXPECT_TRUE(page->interpretCommand(command("Commands", "Export")));
    const std::vector<std::string> errors = requestsOfKind(alerts, IAlertService::kError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot create"), std::string::npos) << errors[0];
}

TEST_F(KeyBindingTest, ADeclinedRevertKeepsTheMappingAndAsksAgainForTheSameScheme)
{
    CommandEditorOption* page = addPage(new CommandEditorOption);
    page->openPage();
    IKeyBindingModel* editor = page->getEditor();
    ASSERT_NE(editor, nullptr);
    alerts->setDefaultAnswer(IAlertService::kAnswerDecline);
    // The same entry is chosen twice. A second question shows that a declined scheme is not
    // remembered as the current one, which would make choosing it again do nothing.
    for (int round = 0; round < 2; ++round)
        page->getSchemeParam().setValue(Variant(1), true); // "Studio"
    EXPECT_EQ(requestsOfKind(alerts, IAlertService::kQuestion).size(), 2u);
    EXPECT_EQ(editorKey(*editor, "Test", "Open"), "Command+O");

    alerts->queueAnswer(IAlertService::kAnswerConfirm);
    page->getSchemeParam().setValue(Variant(1), true);
    EXPECT_EQ(editorKey(*editor, "Test", "Open"), "F3");
    // Studio binds only Open. Close losing its key shows that a scheme replaces the whole mapping
    // and is not merged into it.
    EXPECT_EQ(editorKey(*editor, "Test", "Close"), "");
}

// The pages present decide where the commands lead. With an editor page, edit opens the options
// dialog on it, and the editor is gone once the dialog closes. Once a scheme page is added, edit
// refuses even a check-only request and show passes the topic to the help manager.
TEST_F(KeyBindingTest, TheApplicationsCommandsLeadToTheEditorPageOrToTheHelp)
{
    Script help(GetHelpManager());
    CommandEditorOption* page = addPage(new CommandEditorOption);
    EXPECT_TRUE(KeyboardShortcuts::edit(command("Application", "Keyboard Shortcuts")));
    EXPECT_EQ(GetHeadlessOptionsLog().shownPage, CommandEditorOption::kName);
    EXPECT_EQ(page->getEditor(), nullptr);

    // With a scheme page the shortcuts are the help's, and nothing is edited.
    addPage(new CommandSchemeOption);
    EXPECT_FALSE(KeyboardShortcuts::edit(command("Application", "Keyboard Shortcuts", true)));
    EXPECT_TRUE(KeyboardShortcuts::show(command("Help", "Keyboard Shortcuts")));
    EXPECT_EQ(help.requests(), (std::vector<Request>{{IHelpManager::kTopicRequest, "Keyboard Shortcuts"}}));
}

// No page is added here, so edit runs the key-binding editor in a dialog of its own. It returns
// true whether the user accepts or not; only the mapping file tells the two apart. The unanswered
// first run counts as declined, and both runs must have opened the dialog.
TEST_F(KeyBindingTest, TheEditorRunByItselfKeepsOnlyAnAcceptedMapping)
{
    const NativeUrl userFile(CommandEditorOption::getUserMappingUrl());
    EXPECT_TRUE(KeyboardShortcuts::edit(command("Application", "Keyboard Shortcuts")));
    EXPECT_FALSE(GetFileSystem().fileExists(userFile)) << "declined";

    dialogs->queueAnswer(IDialogRunner::kResultConfirmed);
    EXPECT_TRUE(KeyboardShortcuts::edit(command("Application", "Keyboard Shortcuts")));
    EXPECT_TRUE(GetFileSystem().fileExists(userFile));
    EXPECT_EQ(requestsOfKind(dialogs, kHeadlessDialogKeyBindings).size(), 2u);
}

// Without a scheme page, show writes the listing itself and hands its path to the system shell.
// The test reads the file back from that path, so it checks the very file the user would see.
// Command+O in the mapping is shown there as Ctrl+O.
TEST_F(KeyBindingTest, TheShortcutListingOfTheHelpMenuIsWrittenToTheContentFolderAndOpened)
{
    Script shell(GetSystemShell());
    EXPECT_TRUE(KeyboardShortcuts::show(command("Help", "Keyboard Shortcuts")));
    const std::vector<Request> opened = shell.requests();
    ASSERT_EQ(opened.size(), 1u);
    const std::string title = ShortcutListing::getPageTitle().toUtf8();
    EXPECT_NE(opened[0].second.find("/" + title + ".html"), std::string::npos) << opened[0].second;
    const std::string html = readFile(opened[0].second);
    EXPECT_NE(html.find("<td>Open</td><td>Ctrl+O</td>"), std::string::npos) << opened[0].second << "\n"
                                                                            << html;
}

using SchemePageTest = OptionsTest;

// Only a missing file removes a scheme from the menu. The content is not looked at yet, so Broken
// is still offered and fails when it is chosen.
TEST_F(SchemePageTest, OffersTheProgramsMappingAndTheShippedSchemesThatExist)
{
    auto page = SharedPtr<CommandSchemeOption>::adopt(new CommandSchemeOption);
    std::vector<std::string> titles;
    for (int32 i = 0; i < page->getSchemeParam().countEntries(); ++i)
    {
        String text;
        page->getSchemeParam().toString(text, Variant(i));
        titles.push_back(text.toUtf8());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{RuntimeEnvironment::instance().getDisplayTitle().toUtf8(),
                                                "Studio", "Broken"}));
}

// Unlike the editor page, selectScheme changes the command table at once. Scheme 1 is chosen first
// so that the failure of scheme 2 has something other than the default to preserve: the index, the
// key F3 and the saved title must all stay.
TEST_F(SchemePageTest, ABrokenSchemeLeavesTheCurrentOneAndSaysWhy)
{
    auto page = SharedPtr<CommandSchemeOption>::adopt(new CommandSchemeOption);
    ASSERT_TRUE(page->selectScheme(1));
    EXPECT_EQ(tableKey("Test", "Open"), "F3");

    EXPECT_FALSE(page->selectScheme(2));
    EXPECT_EQ(page->getCurrentScheme(), 1);
    EXPECT_EQ(tableKey("Test", "Open"), "F3");
    String saved;
    XmlSettings::getUserSettings()
        .getSectionAttributes(String("Commands"))
        .getString(CString("scheme"), saved);
    // The choice is stored by title and not by index, so it can still be found when the list of
    // schemes changes.
    EXPECT_EQ(saved.toUtf8(), "Studio");
    const std::vector<std::string> errors = requestsOfKind(alerts, IAlertService::kError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"Broken\""), std::string::npos) << errors[0];

    // The saved title chooses the scheme again; one that names nothing leaves the first.
    EXPECT_EQ(SharedPtr<CommandSchemeOption>::adopt(new CommandSchemeOption)->getCurrentScheme(), 1);
    XmlSettings::getUserSettings()
        .getSectionAttributes(String("Commands"))
        .setAttribute(CString("scheme"), Variant::held(String("Gone")), 0);
    EXPECT_EQ(SharedPtr<CommandSchemeOption>::adopt(new CommandSchemeOption)->getCurrentScheme(), 0);
}

using ShortcutListingTest = OptionsTest;

TEST_F(ShortcutListingTest, EscapesMarkupInTitlesCategoriesAndKeys)
{
    GetCommandTable().registerCommand("<i>Tools</i>", "Inject", u"<script>alert('x')</script> & more", 0);
    // The XML reader turns the entities back into plain characters, so the category matches the
    // one registered above with real angle brackets. The second key is there to show how several
    // keys share one cell.
    ASSERT_EQ(loadMapping("<Commands><Command category=\"&lt;i&gt;Tools&lt;/i&gt;\" name=\"Inject\">"
                          "<Key name=\"Command+&lt;\"/><Key name=\"F2\"/></Command></Commands>"),
              kResultOk);
    Script shell(GetSystemShell()); // the headless shell, chosen by the set-up
    CommandEditorOption* page = addPage(new CommandEditorOption);
    page->openPage();
    QueueHeadlessFileSelection(path("shortcuts.html").c_str());
    EXPECT_TRUE(page->interpretCommand(command("Commands", "Export Text")));

    const std::string html = readFile(path("shortcuts.html"));
    // The key is stored as Command+ and a less-than sign, shown with Ctrl, and only then escaped.
    // The line break between the two keys is the writer's own markup and must stay unescaped.
    EXPECT_NE(html.find("<td>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; more</td>"
                        "<td>Ctrl+&lt;<br>F2</td>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<h2>&lt;i&gt;Tools&lt;/i&gt;</h2>"), std::string::npos) << html;
    // The raw tags must be absent from the whole page, not only from the cells checked above, as a
    // title could also be written elsewhere.
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_EQ(html.find("<i>"), std::string::npos);
    EXPECT_NE(html.find("<td>Open</td><td>Ctrl+O</td>"), std::string::npos);
    EXPECT_EQ(requestsOfKind(selector, IFileSelector::kSaveFile).size(), 1u);
    EXPECT_EQ(shell.requests(), (std::vector<Request>{{0, path("shortcuts.html")}})) << "opened once written";
}

// Needs no fixture, because the writers work on a memory stream without commands, theme or
// services.
TEST(TextWriter, PlainTextKeepsTextsAsTheyAreAndHtmlRefusesAStyleSheetWithMarkup)
{
    auto stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    std::unique_ptr<TextWriter> plain = TextWriter::create(TextWriter::kPlainTextKind);
    ASSERT_TRUE(plain && plain->begin(stream.get(), String("Title"), nullptr));
    plain->writeHeading(1, String("A <b> & c"));
    plain->beginTable();
    plain->writeRow(String("Open"), {String("Ctrl+O"), String("F2")});
    plain->endTable();
    ASSERT_TRUE(plain->close());
    // The stream's data has no terminating zero, so the length is passed explicitly.
    const std::string text(static_cast<const char*>(stream->getDataPointer()), size_t(stream->getDataSize()));
    // The heading is followed by an empty line. The row gives the title, a tab and the first key;
    // the second key gets its own line with an empty title column, so it starts with a tab. Ending
    // the table adds the last empty line.
    EXPECT_EQ(text, "A <b> & c\n\nOpen\tCtrl+O\n\tF2\n\n");

    std::unique_ptr<TextWriter> html = TextWriter::create(TextWriter::kHtmlKind);
    // begin refuses a style sheet that could close the style element and start a script, since the
    // sheet goes into the page as it is. A missing stream is refused in the same way, with false.
    EXPECT_FALSE(html->begin(stream.get(), String("Title"), "</style><script>"));
    EXPECT_FALSE(html->begin(nullptr, String("Title"), ""));
    EXPECT_EQ(TextWriter::create(UIDBytes()), nullptr);
}

} // namespace
