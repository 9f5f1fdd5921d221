// The preset file list over a folder of preset files: filling, titles, the row icons, the row
// menu, the delete through the framework's questions and the settings dropped on its view.
#include "componenttree/presets/presetfilelist.h"
#include "componenttree/tests/remotefilesupport.h"
#include "framework/browser/files/fileicons.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/components/tests/scriptedhelpers.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/files/filetype.h"
#include "framework/core/files/nativeurl.h"
#include "framework/module/presets/presetdraghandler.h"
#include "framework/module/presets/presetfilehandler.h"
#include "framework/module/presets/presetfileregistry.h"
#include "framework/module/presets/presetmediator.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "framework/module/presets/storepresetdraghandler.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istring.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using namespace RemoteFileTest;
using namespace Vantorin::QX;
using Zyk::ItemIndex;
using Zyk::SharedPtr;
using Zyk::String;

namespace
{

// Gives the platform's path for the URL as UTF-8. The text is copied into the returned string
// before the temporary that holds it is destroyed.
std::string nativePath(const Zyk::IUrl& url)
{
    String native;
    url.getNativePath(native);
    return Zyk::MutableCString(native, Zyk::kEncodingUTF8).str();
}

// A preset kept in a file: its name is the file's first line (none for an empty file). Storing
// writes the name and then what the settings hold.
class FilePreset : public Zyk::Preset
{
public:
    explicit FilePreset(const Zyk::IUrl& file) : file(file)
    {
        // A text without a line end is taken whole, since find then returns npos: "Crunch" gives
        // the name Crunch. An empty file gives an empty name, and the list has to fall back on the
        // file name.
        std::string text = readFile(nativePath(file));
        setName(String::fromUTF8(text.substr(0, text.find('\n')).c_str()));
    }
    // Takes the name from the caller and does not read the file, which need not exist yet when a
    // preset is created to be stored.
    FilePreset(const Zyk::IUrl& file, const String& name) : file(file) { setName(name); }
    bool getUrl(Zyk::Url& url) const override
    {
        url.assign(file);
        return !file.isEmpty();
    }
    // Defined after StripSettings, because the cast in it needs that class to be complete.
    bool store(Zyk::IUnknown* target) override;

private:
    Zyk::Url file;
};

// Offers a single folder, both for reading and for writing, and one file type. The list gets its
// rows through it, and dropped settings get the new preset they are written with.
class FolderHandler : public Zyk::RefCounted<Zyk::IPresetFileHandler>
{
public:
    explicit FolderHandler(const fs::path& folder,
                           const Zyk::FileType& type = {"Preset", "preset", "application/x-vantorin-preset"})
        : folder(localUrl(folder, Zyk::IUrl::kFolder)), fileType(type)
    {
    }

    Zyk::int32 getFlags() override { return kCanImport | kCanExport; }
    bool canHandle(Zyk::IUnknown*) override { return false; }
    bool getWriteLocation(Zyk::Url& url, Zyk::IAttributes*) override
    {
        return getReadLocation(url, nullptr, 0);
    }
    // Locations are counted by index; this handler has only index 0, and false for any other ends
    // the count.
    bool getReadLocation(Zyk::Url& url, Zyk::IAttributes*, Zyk::int32 index) override
    {
        if (index != 0)
            return false;
        url.assign(folder);
        return true;
    }
    bool getSubFolder(String&, Zyk::IAttributes*) override { return false; }
    const Zyk::FileType& getFileType() override { return fileType; }
    Zyk::IPreset* openPreset(const Zyk::IUrl& url, Zyk::IUnknown*) override { return new FilePreset(url); }
    // The title from the meta information becomes the preset's name and so the first line of the
    // stored file. Without meta information the name is empty.
    Zyk::IPreset* createPreset(const Zyk::IUrl& url, Zyk::IAttributes* metaInfo) override
    {
        return new FilePreset(url, metaInfo ? Zyk::PresetMetaAttributes(*metaInfo).getTitle() : String());
    }

private:
    Zyk::Url folder;
    Zyk::FileType fileType;
};

// The settings of a strip, as a preset component's grip drags them: kept in presets of the
// MIME type given, titled by the name given.
class StripSettings : public Zyk::AbstractPresetMediator
{
public:
    StripSettings(const char* mimeType, const char* title, const char* values)
        : values(values), mimeType(String::fromUTF8(mimeType)), title(String::fromUTF8(title))
    {
    }
    // Public because FilePreset::store writes it to the file after the name.
    const std::string values;

    bool getPresetMetaInfo(Zyk::IAttributes& metaInfo) override
    {
        // The same title is also returned by makePresetName, so the stored preset gets one name
        // whichever of the two is asked.
        Zyk::PresetMetaAttributes(metaInfo).setTitle(title);
        return true;
    }
    // Gives the MIME type where a type name is asked for. It is what separates the settings the
    // list keeps from others in the drop test.
    const String& getPresetTypeName() override { return mimeType; }
    const String& makePresetName(String& name, bool) override
    {
        name = title;
        return name;
    }

private:
    String mimeType, title;
};

// Gets the mediator interface from the target and accepts only StripSettings behind it; anything
// else returns false before the file is touched. A title "Lead Vocal" with the values "eq=+3dB" is
// written as these two lines, and the first is read back as the name when the file is opened.
bool FilePreset::store(Zyk::IUnknown* target)
{
    auto* settings = dynamic_cast<StripSettings*>(
        static_cast<Zyk::IPresetMediator*>(Zyk::UnknownPtr<Zyk::IPresetMediator>(target).get()));
    if (!settings)
        return false;
    writeFile(nativePath(file), Zyk::MutableCString(getName(), Zyk::kEncodingUTF8).str() + std::string("\n") +
                                    settings->values);
    return true;
}

// A menu command by its category and name; the defaulted comparison lets a whole menu be checked
// against a list in order.
struct MenuEntry
{
    std::string category, name;
    bool operator==(const MenuEntry&) const = default;
};

// Stands in for a context menu and keeps only the commands added. Separators and the displayed
// titles are dropped, so tests compare command names and their order and nothing else.
class MenuRecorder : public Zyk::RefCounted<Zyk::IContextMenu>
{
public:
    std::vector<MenuEntry> entries;
    const char* getContextId() const override { return ""; }
    void setContextId(const char*) override {}
    Zyk::tresult addCommandItem(const Zyk::uchar16*, const char* category, const char* name,
                                Zyk::ICommandHandler*) override
    {
        entries.push_back({category, name});
        return Zyk::kResultOk;
    }
    void addSeparator() override {}
    Zyk::IContextMenu* addSubMenu(const Zyk::uchar16*) override { return nullptr; }
};

// Counts the "changed" messages of the list and ignores its other messages, so a test can tell a
// rebuild from an unchanged list.
class ChangeCounter : public Zyk::RefCounted<Zyk::IObserver>
{
public:
    int changes = 0;
    void notify(Zyk::ISubject*, Zyk::IMessage& message) override
    {
        if (message.getID() == "changed")
            changes++;
    }
};

// Gives each test a fresh folder with three preset files and one other file, an empty list and an
// observer on it. The list has no handler at first: a test calls useFolder and then rebuild to get
// its rows.
class PresetFolder : public ::testing::Test
{
protected:
    // Rows take their icons from the framework's theme, read when the file icons are first made:
    // it is loaded once per process, since a theme loaded again would not be the one the file
    // icons hold.
    static void SetUpTestSuite()
    {
        // The test's thread is declared the main thread before the theme is loaded or any list is
        // made.
        Zyk::GetMainLoop().setMainThread();
        static const bool loaded = Zyk::RuntimeEnvironment::instance().loadTheme(
            Zyk::Url(String::fromUTF8((std::string("file://") + ZYK_FRAMEWORK_THEME_DIR + "/").c_str()),
                     Zyk::Url::kFolder));
        ASSERT_TRUE(loaded);
    }

    // Named after the running test, so that no test sees the files another one renamed or deleted.
    fs::path folder = testFolder("presets") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    SharedPtr<PresetFileList> list = Zyk::makeShared<PresetFileList>();
    SharedPtr<ChangeCounter> counter = Zyk::makeShared<ChangeCounter>();

    void SetUp() override
    {
        // Files left by an earlier run would show up as extra rows, so the folder is emptied
        // first.
        fs::remove_all(folder);
        // The files cover the ways to a title: an empty file, a name with a line end and a name
        // without one. The extension in capitals must be accepted and the text file left out.
        writeFile(folder / "Warm Vocal.preset", "");
        writeFile(folder / "b.preset", "Bright\n");
        writeFile(folder / "c.PRESET", "Crunch");
        writeFile(folder / "notes.txt", "not a preset");
        list->addObserver(counter.get());
    }
    // Ends the observation before the fixture's members are destroyed.
    void TearDown() override { list->removeObserver(counter.get()); }
    // The temporary handler loses this reference at the end of the statement, so the one taken by
    // the list is what keeps it alive. Rows appear only with the next rebuild.
    void useFolder() { list->setFileHandler(Zyk::makeShared<FolderHandler>(folder).get()); }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> result;
        for (Zyk::int32 i = 0; i < list->countItems(); i++)
            result.push_back(Zyk::MutableCString(list->getItemAt(i)->getTitle(), Zyk::kEncodingUTF8).str());
        return result;
    }
};

} // namespace

TEST_F(PresetFolder, FillsFromThePresetFilesOfTheFolderTitledByNameOrFileName)
{
    // Even with no handler a rebuild announces a change, so views refresh when a list has become
    // empty.
    list->rebuild();
    EXPECT_EQ(list->countItems(), 0) << "no handler, no rows";
    EXPECT_EQ(counter->changes, 1) << "changed all the same";

    useFolder();
    list->rebuild();
    // The empty file is titled by its file name without the extension, the others by their first
    // line. The order is not that of the titles, and the tests below rely on it when they use row
    // 1 for b.preset and row 2 for c.PRESET.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Warm Vocal", "Bright", "Crunch"}));
    EXPECT_EQ(counter->changes, 2);
    // getItemObject hands over a counted reference, which is adopted; the interface pointer then
    // holds the preset by itself.
    Zyk::UnknownPtr<Zyk::IPreset> preset(
        SharedPtr<Zyk::IUnknown>::adopt(list->getItemObject(ItemIndex::fromRow(1))).get());
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->getName(), String("Bright"));
}

// The framework's delete: its question first, then the trash; this program has no trash (the
// system library's plain form), so a file goes for good only after the second question.
TEST_F(PresetFolder, DeletingARowAsksTheFrameworksQuestionsAndDeletesOnlyWhatTheUserAccepted)
{
    struct Case
    {
        const char* name;
        Zyk::int32 question;      // the dialog's answer
        Zyk::int32 deleteForGood; // the alert's answer, when the trash refuses
        bool deleted;
        std::vector<Zyk::TestHelpers::Request> alerts;
    };
    // The question names the file with its full path, so it has to be put together from this
    // test's folder.
    const std::string forGood = "The file \"" + (folder / "b.preset").string() +
                                "\" could not be moved to trash.\n\nDo you want to permanently delete it?";
    // The declined case has a confirming alert answer queued, yet no alert may appear, as the
    // first question already ended the delete. The case that really deletes comes last, because
    // b.preset is not written again between the rounds.
    const Case cases[] = {
        {"declined", Zyk::IDialogRunner::kResultCanceled, Zyk::IAlertService::kAnswerConfirm, false, {}},
        {"not for good",
         Zyk::IDialogRunner::kResultConfirmed,
         Zyk::IAlertService::kAnswerDecline,
         false,
         {{Zyk::IAlertService::kQuestion, forGood},
          {Zyk::IAlertService::kError, "Some files could not be deleted."}}},
        {"for good",
         Zyk::IDialogRunner::kResultConfirmed,
         Zyk::IAlertService::kAnswerConfirm,
         true,
         {{Zyk::IAlertService::kQuestion, forGood}}},
    };
    useFolder();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        list->rebuild();
        // Taken after the rebuild, which announces a change of its own that must not be counted
        // for the delete.
        const int changes = counter->changes;
        Zyk::TestHelpers::Script alerts(Zyk::GetAlertService());
        Zyk::TestHelpers::Script dialogs(Zyk::GetHeadlessDialogScript());
        std::vector<std::string> questions;
        // Called with the content of the dialog while it is up, which is the time to read the
        // question from its header.
        Zyk::SetHeadlessDialogHook(
            [&](Zyk::HeadlessWindow&, Zyk::View& content)
            {
                auto* header = dynamic_cast<Zyk::Control*>(content.findChild("header"));
                String shown;
                if (header && header->getParameter())
                    header->getParameter()->getString(shown);
                // Added even if no header was found: the empty text then fails the comparison, so
                // a missing question is not overlooked.
                questions.push_back(Zyk::MutableCString(shown, Zyk::kEncodingUTF8).str());
            });
        // Both answers have to be queued beforehand, since the questions are asked and answered
        // inside removeItems.
        dialogs->queueAnswer(c.question);
        alerts->queueAnswer(c.deleteForGood);
        // True means that the list took care of the command, not that a file is gone: it is
        // expected for the declined case too.
        EXPECT_TRUE(list->removeItems(ItemIndex::fromRow(1), nullptr));
        // The hook refers to the questions of this round, so it is removed before they go out of
        // scope.
        Zyk::SetHeadlessDialogHook(nullptr);

        EXPECT_EQ(questions, std::vector<std::string>{"Do you want to move this file to the trash?"});
        EXPECT_EQ(alerts.requests(), c.alerts);
        EXPECT_EQ(fs::exists(folder / "b.preset"), !c.deleted);
        EXPECT_TRUE(fs::exists(folder / "Warm Vocal.preset"));
        EXPECT_TRUE(fs::exists(folder / "c.PRESET"));
        EXPECT_EQ(titles(), c.deleted ? (std::vector<std::string>{"Warm Vocal", "Crunch"})
                                      : (std::vector<std::string>{"Warm Vocal", "Bright", "Crunch"}));
        // A confirmed delete rebuilds the list once, even when the second question was declined
        // and every file is still there. A canceled one leaves the count as it was.
        EXPECT_EQ(counter->changes, changes + (c.question == Zyk::IDialogRunner::kResultConfirmed ? 1 : 0))
            << "rebuilt once the delete ran";
    }

    // A row whose preset has no file: nothing to delete, nothing asked, the list stays as it is.
    list->addItem(Zyk::makeShared<PresetItem>(Zyk::makeShared<Zyk::Preset>().get()).get());
    // No answer is queued here, since no question may come. The last round left two rows, so the
    // preset just added is row 2.
    Zyk::TestHelpers::Script dialogs(Zyk::GetHeadlessDialogScript());
    int changes = counter->changes;
    EXPECT_TRUE(list->removeItems(ItemIndex::fromRow(2), nullptr));
    EXPECT_EQ(list->countItems(), 3);
    EXPECT_EQ(counter->changes, changes) << "no rebuild";
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(PresetFolder, RenameActsOnTheFileOfTheRowItNames)
{
    useFolder();
    list->rebuild();
    // The list returns false for the rename command and so leaves it to its owner; the test then
    // renames the file itself, as that owner would.
    EXPECT_FALSE(list->interpretCommand("Preset", "Rename Preset", false, ItemIndex::fromRow(2)))
        << "the owner renames";
    Zyk::Url url;
    // The URL must be that of the row named: row 2 is c.PRESET, and b.preset in row 1 has to keep
    // its name.
    ASSERT_TRUE(list->getPresetAt(ItemIndex::fromRow(2))->getUrl(url));
    EXPECT_EQ(Zyk::GetFileSystem().renameFile(Zyk::NativeUrl(url), "d.preset", 0), Zyk::kResultOk);
    list->rebuild();
    EXPECT_TRUE(fs::exists(folder / "d.preset"));
    EXPECT_TRUE(fs::exists(folder / "b.preset"));
    // The titles stay the same although a file name changed, because "Crunch" comes from the
    // file's content.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Warm Vocal", "Bright", "Crunch"}));
    Zyk::Url renamed;
    ASSERT_TRUE(list->getPresetAt(ItemIndex::fromRow(2))->getUrl(renamed));
    String name;
    // Asked for with its extension, so that the new file name is compared in full.
    renamed.getName(name, true);
    EXPECT_EQ(name, String("d.preset"));
}

TEST_F(PresetFolder, TheRowMenuOffersShowRenameAndDeleteInThisOrder)
{
    useFolder();
    list->rebuild();
    auto presetCommands = Zyk::makeShared<MenuRecorder>();
    // Gives only the commands that act on the preset, without the one that shows its file.
    EXPECT_TRUE(list->appendPresetCommands(*presetCommands, ItemIndex::fromRow(0)));
    EXPECT_EQ(presetCommands->entries,
              (std::vector<MenuEntry>{{"Preset", "Rename Preset"}, {"Edit", "Delete"}}));

    auto itemMenu = Zyk::makeShared<MenuRecorder>();
    // Puts the command to show the file in front of the same two preset commands.
    EXPECT_TRUE(list->appendItemMenu(*itemMenu, ItemIndex::fromRow(0)));
    EXPECT_EQ(itemMenu->entries,
              (std::vector<MenuEntry>{
                  {"File", "Show in Explorer/Finder"}, {"Preset", "Rename Preset"}, {"Edit", "Delete"}}));

    auto empty = Zyk::makeShared<MenuRecorder>();
    // There are only three rows, so row 7 names nothing: false is returned and the menu stays
    // empty, without a command that would have no target.
    EXPECT_FALSE(list->appendItemMenu(*empty, ItemIndex::fromRow(7)));
    EXPECT_TRUE(empty->entries.empty());
    EXPECT_TRUE(list->interpretCommand("File", "Show in Explorer/Finder", true, ItemIndex::fromRow(0)));
    EXPECT_FALSE(list->interpretCommand("File", "Show in Explorer/Finder", true, ItemIndex::fromRow(7)));
}

namespace
{

// The image of that name in the loaded theme (not counted), or null.
Zyk::IUnknown* themeImage(const char* name)
{
    Zyk::ITheme* theme = Zyk::RuntimeEnvironment::instance().getTheme();
    // Not counted, so the result must not be adopted by a caller.
    return theme ? theme->getImage(name) : nullptr;
}

// A list view over the list in a headless window.
struct ShownList
{
    SharedPtr<Zyk::HeadlessWindow> window = Zyk::makeShared<Zyk::HeadlessWindow>(220, 100);
    SharedPtr<Zyk::ListView> view = Zyk::makeShared<Zyk::ListView>();

    explicit ShownList(PresetFileList& list)
    {
        // The view gets a size before it is shown, so it can lay out rows, be drawn and be hit by
        // a drag without a real window.
        view->setRect({0, 0, 220, 100});
        window->setContent(view.get());
        view->setModel(&list);
    }
    // Takes the list off the view first, so the view no longer refers to it while window and view
    // are destroyed. The list belongs to the test and has to outlive this object.
    ~ShownList() { view->setModel(nullptr); }
};

} // namespace

TEST_F(PresetFolder, RowsShowTheFileIconOfTheirPresetsFileType)
{
    struct Case
    {
        Zyk::FileType type;
        const char* icon; // the theme's image that the file icons give for the type
    };
    // The theme has an image for the wav type, while the preset type falls back on the one for
    // unknown files.
    const Case cases[] = {
        {{"Preset", "preset", "application/x-vantorin-preset"}, "FileIcon:unknown"},
        {{"Take", "wav", "audio/x-wav"}, "FileIcon:WAV"},
    };
    // These two files make up the rows of the second case, again with one extension in capitals.
    writeFile(folder / "Take 1.wav", "Take 1\n");
    writeFile(folder / "Take 2.WAV", "");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.icon);
        // The handler decides which files become rows, so the same list shows other files once it
        // is rebuilt with a handler of another type.
        list->setFileHandler(Zyk::makeShared<FolderHandler>(folder, c.type).get());
        list->rebuild();
        // The folder now has three preset files and two wav files, and each handler may see only
        // those of its own type.
        ASSERT_EQ(list->countItems(), c.type.getExtension() == String("wav") ? 2 : 3);
        // Without this check a missing image would be null on both sides and the comparison of the
        // icons could pass.
        ASSERT_NE(themeImage(c.icon), nullptr);
        for (Zyk::int32 row = 0; row < list->countItems(); row++)
        {
            Zyk::Url url;
            ASSERT_TRUE(list->getPresetAt(ItemIndex::fromRow(row))->getUrl(url));
            // This icon comes with a reference, which is adopted; the one from the row is only
            // borrowed. Pointers are compared, so the row must show the very image object of the
            // theme and not a copy.
            auto given = SharedPtr<Zyk::IUnknown>::adopt(Zyk::FileIcons::instance().getUrlIcon(url, 0));
            Zyk::IUnknown* shown = list->getItemAt(row)->getIcon();
            EXPECT_EQ(shown, given.get()) << "row " << row;
            EXPECT_EQ(shown, themeImage(c.icon)) << "row " << row;
        }
    }

    // A row whose preset has no file has no icon (not the folder icon of an empty location).
    EXPECT_EQ(list->makeItem(*Zyk::makeShared<Zyk::Preset>(String("Loose"), 0))->getIcon(), nullptr);

    // As the panel shows the list: icon, then title.
    useFolder();
    // The last case left the wav handler in place, so the preset folder was set again and the rows
    // have to be filled anew before the picture is taken.
    list->rebuild();
    ShownList shown(*list);
    const std::string png = std::string(ZYK_PRESETLIST_PNG_DIR) + "/preset-file-list.png";
    // Removed beforehand, so a picture from an earlier run cannot pass for the one just drawn.
    fs::remove(png);
    ASSERT_TRUE(shown.window->renderToPng(png.c_str()));
    EXPECT_TRUE(fs::exists(png));
}

namespace
{

// The settings of strips are kept as files of this type in their own folder, which the panel's
// preset list shows and where the settings dropped on it are stored.
const Zyk::FileType kStripType{"Strip Preset", "strip", "application/x-vantorin-strip-preset"};

// Made and registered on the first call only, since the registry outlives a single test and a
// second call would otherwise add the handler twice.
Zyk::IPresetFileHandler& stripHandler()
{
    static Zyk::IPresetFileHandler* handler = []
    {
        // Lies beside the folders named after the tests, so SetUp does not empty it and a test
        // that uses it has to do so.
        fs::path strips = testFolder("presets") / "Strips";
        auto* made = new FolderHandler(strips, kStripType);
        Zyk::getPresetFileRegistry().addHandler(made, false); // the registry's reference
        return made;
    }();
    return *handler;
}

} // namespace

TEST_F(PresetFolder, SettingsDroppedOnTheListViewAreStoredAsAPresetOfTheListsType)
{
    Zyk::Url strips;
    // Index 0 is the handler's one folder, the same that getWriteLocation gives for the stored
    // file.
    ASSERT_TRUE(stripHandler().getReadLocation(strips, nullptr, 0));
    const fs::path stripFolder = nativePath(strips);
    // Emptied here because the folder keeps its files between runs, and an old "Lead Vocal.strip"
    // could pass for a stored one.
    fs::remove_all(stripFolder);
    fs::create_directories(stripFolder);
    // One preset is there from the start: it gives a row to drag and a cell to measure the drop
    // position from.
    writeFile(stripFolder / "Drums.strip", "Drums\n");
    list->setFileHandler(&stripHandler());
    // The panel's store target: the file types the list keeps.
    auto types = Zyk::makeShared<Zyk::PresetFileTypeFilter>();
    types->addFileType(kStripType);
    // The cast picks the filter interface of the object. This filter separates the settings to be
    // stored from those refused, by their MIME type.
    list->setStoreTarget(static_cast<Zyk::IObjectFilter*>(types.get()));
    list->rebuild();
    ShownList shown(*list);
    ASSERT_EQ(list->countItems(), 1);

    struct Case
    {
        const char* what;
        SharedPtr<Zyk::IUnknown> dragged;
        bool stored;
    };
    // The MIME type is taken from kStripType itself, so it matches the filter. The temporary text
    // lasts until the constructor has copied it.
    auto vocal =
        Zyk::makeShared<StripSettings>(kStripType.getMimeType().toUtf8().c_str(), "Lead Vocal", "eq=+3dB");
    auto other = Zyk::makeShared<StripSettings>("application/x-vantorin-preset", "Other", "gain=0");
    // The refused drags come first and the accepted one last, so the count of files at the end
    // shows that only the last one stored something.
    const Case cases[] = {
        // A preset row of the list itself is no settings to store.
        {"a preset", SharedPtr<Zyk::IUnknown>::adopt(list->getItemObject(ItemIndex::fromRow(0))), false},
        {"settings the list does not keep",
         SharedPtr<Zyk::IUnknown>(static_cast<Zyk::IPresetMediator*>(other.get())), false},
        {"strip settings", SharedPtr<Zyk::IUnknown>(static_cast<Zyk::IPresetMediator*>(vocal.get())), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets its own session, so no result or handler is left over from the drag
        // before.
        auto session = Zyk::makeShared<Zyk::DragSession>();
        session->addItem(c.dragged.get());
        const Zyk::Rect row = shown.view->getCellRect(0, 1);
        // A point 30 below the only row is still on the view but on no row.
        const Zyk::Point over{row.left + 5, row.bottom + 30}; // below the rows: the list as a whole
        session->dragTo(shown.view.get(), over);
        // A second move within the view must keep the decision made on entering it.
        session->dragTo(shown.view.get(), {over.x + 2, over.y + 2});
        EXPECT_EQ(session->getResult() != Zyk::IDragSession::kDropNone, c.stored);
        // A refused drag must have no store handler at all; an accepted one must have exactly this
        // kind and not the handler for dragged preset files.
        auto* handler = Zyk::unknown_cast<Zyk::StorePresetDragHandler>(session->getDragHandler());
        EXPECT_EQ(handler != nullptr, c.stored);
        if (c.stored)
        {
            EXPECT_EQ(shown.view->getDropRow(), -1) << "no row is framed below the rows";
            session->dropAt(shown.view.get(), over);
        }
        else
        {
            // Ending a refused drag over the same point reports that nothing took the item.
            EXPECT_FALSE(session->finish(*shown.window, over));
        }
    }

    // The title became both the file name and the first line, followed by the values of the
    // settings dropped.
    EXPECT_EQ(readFile(stripFolder / "Lead Vocal.strip"), "Lead Vocal\neq=+3dB");
    // The two entries are Drums.strip and the new file.
    EXPECT_EQ(std::distance(fs::directory_iterator(stripFolder), fs::directory_iterator()), 2)
        << "nothing else was stored";
    // The list is filled again from the folder, so the title below is read from the stored file
    // and not kept from the drag.
    list->rebuild();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Drums", "Lead Vocal"}));
}
