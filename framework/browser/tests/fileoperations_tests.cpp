// File operations, renamers and volume information on a temporary folder, with the user's
// trash in a temporary data folder through GIO: delete moves into the freedesktop trash (files/
// and info/*.trashinfo), a trash that fails is asked about once, renames and new folders reach
// the file system or are refused, copies and moves get free names and are announced, and
// locations, volume names, package folders and same-volume answers as tables.
#include "framework/browser/browser.h"
#include "framework/browser/deletenodesoperation.h"
#include "framework/browser/files/fileexporter.h"
#include "framework/browser/files/fileoperation.h"
#include "framework/browser/files/fileoperationtexts.h"
#include "framework/browser/files/renamer.h"
#include "framework/browser/files/volumeinfo.h"
#include "framework/browser/nodes/filenodes.h"
#include "framework/browser/nodes/packagenodes.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/components/tests/scriptedhelpers.h"
#include "framework/core/containers/objectarray.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/messaging/atomobserver.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/uid.h"
#include "framework/core/settings/settings.h"
#include "framework/module/tasks/filetask.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/gio/giodesktopfiles.h"
#include "platform/zyksystem/gio/tests/temporaryhome.h"
#include "platform/zyksystem/idesktopfiles.h"
#include "platform/zyksystem/ifiletyperegistry.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/ipackagefile.h"
#include "platform/zyksystem/ipackagehandler.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Zyk::TestHelpers;
namespace fs = std::filesystem;

namespace
{

// Gives a std::string, so gtest can compare the text with literals and print it when a check
// fails.
std::string text(const String& value)
{
    return value.toUtf8();
}

// The caller states the type; it is not found out here. Folders must be passed with IUrl::kFolder,
// even ones that are not on disk, such as the "Target" of the confirmation table, since the
// operations word their questions by the type in the URL.
Url native(const fs::path& path, int32 type = IUrl::kFile)
{
    Url url;
    url.fromUtf8Path(path.c_str(), type);
    return url;
}

// What the file-system channel heard: "<message> <native path>".
class FileSystemListener final : public Uncounted<IObserver>
{
public:
    // The observer is set before the atom is enabled, so no message can arrive while there is
    // nobody to hand it to.
    FileSystemListener()
    {
        atom.setObserver(this);
        atom.enable(true);
    }
    // Disabled first, so nothing is delivered to a listener on its way out. Tests keep listeners
    // on the stack and nobody counts references to them, so the scope alone decides how long they
    // hear.
    ~FileSystemListener() { atom.enable(false); }
    // The first argument is the URL the message is about. If it is missing or is no URL, the
    // message is still recorded, with an empty path after the blank, so an unexpected message
    // shows up in the comparison instead of vanishing.
    void notify(ISubject*, IMessage& message) override
    {
        UnknownPtr<IUrl> url{message.getArg(0).getObject()};
        String path;
        if (url)
            url->getNativePath(path);
        heard.push_back(std::string(message.getID().str()) + " " + text(path));
    }
    std::vector<std::string> heard;

private:
    // Declared after the list, so it is destroyed before it: members go in reverse order of
    // declaration.
    AtomObserver atom{"Zyk.FileSystem"};
};

// Lists one level only, files and folders alike. A directory iterator has no defined order, so the
// names are sorted by their bytes and expected lists must be written that way: "Take.wav" comes
// before "take.wav", and "song (2).wav" before "song.wav", because a blank (0x20) is less than a
// dot (0x2E).
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The temporary home and its trash are shared by the whole suite, while the working folder belongs
// to one test. A test that looks for a name in the trash therefore needs a name that no other test
// trashes.
class FileOperationsTest : public testing::Test
{
protected:
    // The home is emptied before the GIO services are put in place, so trash from an earlier run
    // cannot satisfy a check. A failed assertion here ends this function, not the program; SetUp
    // checks the home again for each test.
    static void SetUpTestSuite()
    {
        home = &TemporaryHome::forProcess();
        home->clear();
        UseGioDesktopFileServices();
        RuntimeEnvironment& root = RuntimeEnvironment::instance();
        root.setApplicationId("zyk.fileoperationstests");
        ASSERT_TRUE(root.loadTheme(
            Url(String::fromUTF8((std::string("file://") + ZYK_FRAMEWORK_THEME_DIR + "/").c_str()),
                Url::kFolder)));
    }
    // Takes the GIO services out again, because the location tests further down install their own
    // table of volumes. The home is borrowed from forProcess, so the pointer is cleared and
    // nothing is deleted.
    static void TearDownTestSuite()
    {
        SetDesktopFileServices(nullptr);
        home = nullptr;
    }
    // The folder carries the name of the running test, so files left by one test cannot change
    // what another one lists. The dialog script is emptied too, or an answer still queued would
    // confirm a dialog that a test expects to be canceled.
    void SetUp() override
    {
        ASSERT_TRUE(home->isValid());
        folder = home->work() / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder);
        GetHeadlessDialogScript().resetScript();
    }
    // A hook may hold references to local variables of the test body, which are gone by now.
    // Removing it here, even after a failed assertion, keeps a later dialog from calling into
    // them.
    void TearDown() override
    {
        SetHeadlessDialogHook(nullptr);
        GetHeadlessDialogScript().resetScript();
    }

    // The default content serves tests that care about names alone; those that must tell an old
    // file from a new one pass their own.
    fs::path make(const char* name, const char* content = "x")
    {
        TemporaryHome::writeFile(folder / name, content);
        return folder / name;
    }

    // Borrowed, set for the length of the suite and null outside it.
    static TemporaryHome* home;
    fs::path folder;
    // gtest builds a new fixture object for each test, so each test gets a new holder around the
    // one alert service.
    Script alerts{GetAlertService()};
};

TemporaryHome* FileOperationsTest::home = nullptr;

// Follows the order a caller keeps: add the items, confirm, run, then report the result. A file
// and a folder are deleted together to show that the folder travels as one item with what it
// holds.
TEST_F(FileOperationsTest, DeleteMovesTheItemsIntoTheTrashAndAnnouncesThem)
{
    const fs::path file = make("Take 1.wav");
    fs::create_directories(folder / "Session" / "Audio");
    TemporaryHome::writeFile(folder / "Session" / "Audio" / "a.wav", "a");

    // Created after the files are in place and before the operation, so it hears what the
    // operation announces and nothing from the preparation.
    FileSystemListener listener;
    auto operation = makeShared<FileOperation>(FileOperation::kDelete);
    operation->addFile(native(file));
    operation->addFile(native(folder / "Session", IUrl::kFolder));
    EXPECT_EQ(text(operation->getQuestion()), "Do you want to move these files to the trash?");
    // The answer has to be queued before confirm, which runs the dialog and takes it at once.
    // Without a queued answer the dialog counts as not confirmed.
    GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
    ASSERT_TRUE(operation->confirm());
    ASSERT_TRUE(operation->run(FileOperationTexts::deletingFiles()));
    operation->reportResult(true);

    EXPECT_TRUE(namesIn(folder).empty());
    // Both items keep their own names in files/, and the nested a.wav is found under Session, not
    // beside it.
    EXPECT_TRUE(fs::is_regular_file(home->trash() / "files" / "Take 1.wav"));
    EXPECT_TRUE(fs::is_regular_file(home->trash() / "files" / "Session" / "Audio" / "a.wav"));
    // One info file is expected for each item that was added, not for a.wav inside the folder.
    for (const char* name : {"Take 1.wav", "Session"})
    {
        const std::string info =
            TemporaryHome::readFile(home->trash() / "info" / (std::string(name) + ".trashinfo"));
        // The Path entry is percent-escaped: ".../Take 1.wav" is stored as ".../Take%201.wav".
        // Just the first blank is replaced, so this expectation holds as long as the path has no
        // other character that needs escaping.
        std::string escaped = (folder / name).string();
        if (const auto blank = escaped.find(' '); blank != std::string::npos)
            escaped.replace(blank, 1, "%20");
        // rfind from position 0 tests for a prefix. The comparison stops after "DeletionDate=",
        // because the time differs from run to run.
        EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + escaped + "\nDeletionDate=", 0), 0u) << info;
    }
    // The items are handled one after the other: a request to let go of the file comes before its
    // removal is announced, and the second item starts when the first is finished. Sending both
    // requests first would fail here.
    EXPECT_EQ(listener.heard,
              (std::vector<std::string>{"ReleaseFile " + file.string(), "FileRemoved " + file.string(),
                                        "ReleaseFile " + (folder / "Session").string(),
                                        "FileRemoved " + (folder / "Session").string()}));
    // A successful result is reported silently, so reportResult(true) must not have raised an
    // alert.
    EXPECT_TRUE(alerts.requests().empty());
}

TEST_F(FileOperationsTest, ATrashThatFailsIsAskedAboutOnceForTheWholeOperation)
{
    struct Case
    {
        int32 answer;
        bool deleted; // no: every item is skipped
    };
    for (const Case& each :
         {Case{IAlertService::kAnswerDecline, false}, Case{IAlertService::kAnswerConfirm, true}})
    {
        // The second round must not see the requests of the first, since the whole list is
        // compared below.
        alerts->resetScript();
        // Made anew in each round. The declining case comes first and leaves the files in place,
        // so they are simply written again for the confirming one.
        const std::vector<fs::path> files = {make("one.txt"), make("two.txt"), make("three.txt")};
        // A file where the trash folder belongs: the trash cannot be made.
        const fs::path aside = home->dataHome() / "Trash.aside";
        // Earlier tests may have put real items into the trash, so it is moved aside and not
        // deleted. When this test runs alone there may be no trash yet, hence the check here and
        // the one at the restore.
        if (fs::exists(home->trash()))
            fs::rename(home->trash(), aside);
        TemporaryHome::writeFile(home->trash(), "");

        auto operation = makeShared<FileOperation>(FileOperation::kDelete);
        for (const fs::path& file : files)
            operation->addFile(native(file));
        // One answer for three files. If the operation asked again for the second file, the extra
        // question would appear in the recorded requests.
        alerts->queueAnswer(each.answer);
        const bool succeeded = operation->run(FileOperationTexts::deletingFiles());
        operation->reportResult(succeeded);

        // The blocking file is removed and the real trash put back before anything is checked, so
        // the next round and later tests find it whatever the checks say.
        fs::remove(home->trash());
        if (fs::exists(aside))
            fs::rename(aside, home->trash());

        // Agreeing to the permanent deletion counts as success and removes all three files;
        // declining makes run return false and leaves all three.
        EXPECT_EQ(succeeded, each.deleted);
        for (const fs::path& file : files)
            EXPECT_EQ(fs::exists(file), !each.deleted) << file;
        // The question names the first file alone, though its answer holds for the rest. The
        // closing error comes from reportResult(false), so it is expected only where the items
        // were skipped.
        std::vector<Request> expected = {
            {IAlertService::kQuestion,
             "The file \"" + files[0].string() +
                 "\" could not be moved to trash.\n\nDo you want to permanently delete it?"}};
        if (!each.deleted)
            expected.push_back({IAlertService::kError, "Some files could not be deleted."});
        EXPECT_EQ(alerts.requests(), expected);
    }
}

TEST_F(FileOperationsTest, TheConfirmationSaysWhatHappens)
{
    struct Case
    {
        int32 mode;
        bool permanent;
        std::vector<const char*> items; // a trailing "/" makes a folder
        const char* question;
    };
    // The wording depends on the mode, on permanent deletion and on what was added. One item is
    // called a folder or a file by its type; two items are "these files" even if one of them is a
    // folder. Copy and move also name the last part of the target.
    const Case cases[] = {
        {FileOperation::kCopy, false, {"a/"}, "Do you want to copy this folder to \"Target\"?"},
        {FileOperation::kCopy, false, {"a.txt"}, "Do you want to copy this file to \"Target\"?"},
        {FileOperation::kCopy, false, {"a.txt", "b/"}, "Do you want to copy these files to \"Target\"?"},
        {FileOperation::kMove, false, {"a/"}, "Do you want to move this folder to \"Target\"?"},
        {FileOperation::kMove, false, {"a.txt"}, "Do you want to move this file to \"Target\"?"},
        {FileOperation::kMove, false, {"a/", "b.txt"}, "Do you want to move these files to \"Target\"?"},
        {FileOperation::kDelete, false, {"a/"}, "Do you want to move this folder to the trash?"},
        {FileOperation::kDelete, false, {"a.txt"}, "Do you want to move this file to the trash?"},
        {FileOperation::kDelete, true, {"a/"}, "Do you want to delete this folder permanently from disk?"},
        {FileOperation::kDelete, true, {"a.txt"}, "Do you want to delete this file permanently from disk?"},
        {FileOperation::kDelete,
         true,
         {"a", "b"},
         "Do you want to delete these files permanently from disk?"},
    };
    for (const Case& each : cases)
    {
        // Delete cases are handed the target as well; their questions must not mention it.
        auto operation = makeShared<FileOperation>(each.mode, native(folder / "Target", IUrl::kFolder));
        operation->setDeletesPermanently(each.permanent);
        for (const char* item : each.items)
        {
            // "a/" has length 2 and ends in a slash, so it becomes the folder "a"; "a.txt" stays a
            // file. None of these items exists on disk, which shows that the question is built
            // from the URLs alone.
            const bool isFolder = item[std::strlen(item) - 1] == '/';
            operation->addFile(native(folder / std::string(item, std::strlen(item) - (isFolder ? 1 : 0)),
                                      isFolder ? IUrl::kFolder : IUrl::kFile));
        }
        EXPECT_EQ(text(operation->getQuestion()), each.question);
    }
    // The list's dialog asks it; declined, nothing runs.
    auto operation = makeShared<FileOperation>(FileOperation::kDelete);
    // This item does exist, so the last check can show that asking alone has not touched it. No
    // answer is queued, which makes confirm return false.
    operation->addFile(native(make("kept.txt")));
    EXPECT_FALSE(operation->confirm());
    EXPECT_TRUE(fs::exists(folder / "kept.txt"));
}

TEST_F(FileOperationsTest, CopiesAndMovesTakeAFreeNameAndAreAnnounced)
{
    // The target already holds a song.wav with other content, so an overwrite and a free name can
    // be told apart by what the files contain.
    fs::create_directories(folder / "Target");
    TemporaryHome::writeFile(folder / "Target" / "song.wav", "old");
    const fs::path song = make("song.wav", "new");
    const fs::path other = make("other.wav", "other");
    FileSystemListener listener;

    auto copy = makeShared<FileOperation>(FileOperation::kCopy, native(folder / "Target", IUrl::kFolder));
    copy->addFile(native(song));
    ASSERT_TRUE(copy->run(FileOperationTexts::copyingFiles()));
    // The existing file keeps its name and content, and the copy gets the number in front of the
    // extension: "song (2).wav", not "song.wav (2)".
    EXPECT_EQ(TemporaryHome::readFile(folder / "Target" / "song.wav"), "old");
    EXPECT_EQ(TemporaryHome::readFile(folder / "Target" / "song (2).wav"), "new");
    EXPECT_TRUE(fs::exists(song));

    auto move = makeShared<FileOperation>(FileOperation::kMove, native(folder / "Target", IUrl::kFolder));
    move->addFile(native(other));
    ASSERT_TRUE(move->run(FileOperationTexts::movingFiles()));
    EXPECT_FALSE(fs::exists(other));
    // other.wav was free in the target, so the move keeps the name without a number.
    EXPECT_EQ(namesIn(folder / "Target"),
              (std::vector<std::string>{"other.wav", "song (2).wav", "song.wav"}));

    const std::string target = (folder / "Target").string();
    // A copy leaves its source alone and announces just the new file. A move first asks for the
    // source to be let go, then announces its removal and last the new file. Both announce the
    // name really used, so "song (2).wav" appears here.
    EXPECT_EQ(listener.heard, (std::vector<std::string>{
                                  "FileCreated " + target + "/song (2).wav", "ReleaseFile " + other.string(),
                                  "FileRemoved " + other.string(), "FileCreated " + target + "/other.wav"}));

    // A folder is copied whole under a free folder name: a dot in it starts no extension.
    fs::create_directories(folder / "Take.v1" / "Audio");
    TemporaryHome::writeFile(folder / "Take.v1" / "Audio" / "a.wav", "a");
    // Takes the name, so the copy must become "Take.v1 (2)". Treating ".v1" as an extension would
    // give "Take (2).v1" instead.
    fs::create_directories(folder / "Target" / "Take.v1");
    auto folderCopy =
        makeShared<FileOperation>(FileOperation::kCopy, native(folder / "Target", IUrl::kFolder));
    folderCopy->addFile(native(folder / "Take.v1", IUrl::kFolder));
    ASSERT_TRUE(folderCopy->run(FileOperationTexts::copyingFiles()));
    EXPECT_EQ(TemporaryHome::readFile(folder / "Target" / "Take.v1 (2)" / "Audio" / "a.wav"), "a");
}

// The cases run in order on the same two files, and each starts from the name the last accepted
// rename left. The refused cases come first because their expected list still holds Take.wav.
TEST_F(FileOperationsTest, RenamesReachTheFileSystemOrAreRefused)
{
    make("Take.wav");
    make("Other.wav");
    struct Case
    {
        // The text as entered, without the extension, which the renamer adds itself.
        const char* entered;
        bool accepted;       // the dialog closes
        bool renamed;        // the result byte
        const char* warning; // null: none
        std::vector<const char*> files;
    };
    // In the sorted order of namesIn, as are the lists in the table.
    const std::vector<const char*> unchanged = {"Other.wav", "Take.wav"};
    const char* notAllowed = "This name is not allowed.";
    // The unchanged name "Take" closes the dialog without a rename. Blanks alone are trimmed to
    // nothing and refused without a warning. " .. " is judged after trimming, so it fares like
    // "..". "Other" collides because Other.wav is what would be written. "take" differs in case
    // only and is still a real rename, and " Fresh " loses its blanks and becomes Fresh.wav.
    const Case cases[] = {
        {"Take", true, false, nullptr, unchanged},
        {"   ", false, false, nullptr, unchanged},
        {"a/b", false, false, notAllowed, unchanged},
        {"../x", false, false, notAllowed, unchanged},
        {".", false, false, notAllowed, unchanged},
        {"..", false, false, notAllowed, unchanged},
        {" .. ", false, false, notAllowed, unchanged},
        {"Other", false, false, "A file with this name already exists.", unchanged},
        {"take", true, true, nullptr, {"Other.wav", "take.wav"}},
        {" Fresh ", true, true, nullptr, {"Fresh.wav", "Other.wav"}},
    };
    std::string current = "Take.wav";
    for (const Case& each : cases)
    {
        alerts->resetScript();
        // A new renamer for each case, so the result byte read below cannot stem from an earlier
        // one.
        auto renamer = makeShared<FileRenamer>(native(folder / current), true);
        EXPECT_EQ(renamer->tryRename(String::fromUTF8(each.entered)), each.accepted) << each.entered;
        EXPECT_EQ(renamer->getResult(), each.renamed) << each.entered;
        std::vector<Request> expected;
        if (each.warning)
            expected.push_back({IAlertService::kWarning, each.warning});
        EXPECT_EQ(alerts.requests(), expected) << each.entered;
        EXPECT_EQ(namesIn(folder), std::vector<std::string>(each.files.begin(), each.files.end()))
            << each.entered;
        // Picks the entry that is not Other.wav. After "take" the list is {"Other.wav",
        // "take.wav"}, so the second is taken; after " Fresh " it is {"Fresh.wav", "Other.wav"},
        // so the first is.
        if (each.renamed)
            current = each.files[0] == std::string("Other.wav") ? each.files[1] : each.files[0];
    }
    // A name with a NUL in it names no file.
    auto renamer = makeShared<FileRenamer>(native(folder / current), false);
    String withNul;
    // The length must be given: text that ends at the first NUL would be just "x", an ordinary
    // name.
    withNul.assign(u"x\0y", 3);
    EXPECT_FALSE(renamer->tryRename(withNul));
}

TEST_F(FileOperationsTest, TheRenameDialogReopensWithARefusedNameAndShowsTheExtensionOnRequest)
{
    const fs::path file = make("Take.wav");
    // The extension is hidden at first, so the current name is "Take" although the file is
    // Take.wav.
    auto renamer = makeShared<FileRenamer>(native(file), true);
    EXPECT_EQ(text(renamer->getCurrentName()), "Take");

    // Filled by the hook with what the name field holds when the dialog opens, before anything is
    // typed.
    std::vector<std::string> shown;
    std::vector<const char*> typed = {"a/b", "Loop"};
    // Runs once for each opening of the dialog. It records the field and then types the next text.
    // Since the list has already grown, the first opening (size 1) types typed[0], "a/b", and the
    // second types typed[1], "Loop". There must be a text for each opening.
    SetHeadlessDialogHook(
        [&](HeadlessWindow& window, View& content)
        {
            auto* field = static_cast<Control*>(content.findChild("Name"));
            // Inside the lambda a failed assertion leaves the lambda only; the dialog and the test
            // go on.
            ASSERT_TRUE(field && field->getParameter());
            String value;
            field->getParameter()->getString(value);
            shown.push_back(text(value));
            // The reopened dialog, as the user sees it, in the build folder.
            if (shown.size() == 2)
            {
                EXPECT_TRUE(window.renderToPng(
                    (std::string(ZYK_BROWSER_PNG_DIR) + "/rename-dialog-reopened.png").c_str()));
            }
            field->getParameter()->fromString(String::fromUTF8(typed[shown.size() - 1]), true);
        });
    // One confirmation for each opening: the first hands in "a/b", which is refused, the second
    // hands in "Loop".
    GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
    GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
    ASSERT_TRUE(renamer->runDialog(FileOperationTexts::renameFile()));
    // The second opening shows the refused text and not "Take", so the user can correct what was
    // typed.
    EXPECT_EQ(shown, (std::vector<std::string>{"Take", "a/b"}));
    EXPECT_EQ(alerts.requests(),
              (std::vector<Request>{{IAlertService::kWarning, "This name is not allowed."}}));
    // "Loop" was typed with the extension hidden, so .wav was added back.
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"Loop.wav"});

    // With the extension shown, the name is used as typed.
    auto another = makeShared<FileRenamer>(native(folder / "Loop.wav"), true);
    IParameter* show = another->findParameter("Show Extension");
    ASSERT_TRUE(show);
    // Switching the parameter changes the text in the name field at once, without a dialog: "Loop"
    // becomes "Loop.wav".
    show->setValue(Variant(1), true);
    String name;
    another->findParameter("Name")->getString(name);
    EXPECT_EQ(text(name), "Loop.wav");
    // With the extension part of the text, it can be changed too. Were it still added, the file
    // would be called Loop.aiff.wav.
    EXPECT_TRUE(another->tryRename(String("Loop.aiff")));
    // Compares what follows the last slash, so the temporary folder does not matter.
    EXPECT_EQ(
        text(another->getNewUrl().getPath()).substr(text(another->getNewUrl().getPath()).rfind('/') + 1),
        "Loop.aiff");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"Loop.aiff"});
    // Hiding the extension again works on the new name: "Loop.aiff" is cut to "Loop".
    show->setValue(Variant(0), true);
    another->findParameter("Name")->getString(name);
    EXPECT_EQ(text(name), "Loop");

    // Canceled: nothing changes.
    SetHeadlessDialogHook(nullptr);
    // The hook has texts for two openings only, so it is taken away before this third one. With no
    // answer queued the dialog ends as canceled.
    EXPECT_FALSE(makeShared<FileRenamer>(native(folder / "Loop.aiff"), false)
                     ->runDialog(FileOperationTexts::renameFile()));
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"Loop.aiff"});
}

TEST_F(FileOperationsTest, DeletingFileNodesTrashesTheFilesOfNodesThatMayBeDeletedAndNamesThemForRemoval)
{
    const Url first = native(make("a.txt")), second = native(make("b.wav")), kept = native(make("c.txt"));
    // adopt takes over the reference that new starts with and adds none, so each node has one
    // reference here.
    auto a = SharedPtr<FileNode>::adopt(new FileNode(&first));
    auto b = SharedPtr<FileNode>::adopt(new FileNode(&second));
    auto c = SharedPtr<FileNode>::adopt(new FileNode(&kept));
    // Only this flag is cleared; the file behind the node could still be deleted from disk.
    c->setFlags(c->getFlags() & ~FileNode::kCanRenameAndDelete);
    ObjectArray selection;
    // The array releases its nodes at the end, while a, b and c hold references of their own. Each
    // node is therefore retained before it is added, or it would be released twice. The node that
    // may not be deleted is put first, so the run meets it before the others.
    selection.setOwnsObjects(true);
    for (FileNode* node : {c.get(), a.get(), b.get()})
    {
        node->retain();
        selection.add(node);
    }
    auto browser = SharedPtr<Browser>::adopt(new Browser(String("Files"), String("Files")));

    // With true as the last argument the call tells whether there is something to delete. It needs
    // no answer from the script and leaves the three files, and one protected node in the
    // selection does not make it false.
    EXPECT_TRUE(DeleteNodesOperation::run(*browser, selection, true));
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"a.txt", "b.wav", "c.txt"})) << "only asked";

    // Every node is handed the operation until each is handled: c.txt, which may not be
    // deleted, must be marked too, or the run would not end.
    GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
    ASSERT_TRUE(DeleteNodesOperation::run(*browser, selection, false));
    // The protected file stays and is not reported as a failure: the run returns true for the two
    // that were deleted.
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"c.txt"});
    EXPECT_TRUE(fs::is_regular_file(home->trash() / "files" / "a.txt"));
    EXPECT_TRUE(fs::is_regular_file(home->trash() / "files" / "b.wav"));
    // Pumped while the browser and the nodes still exist in this scope.
    GetMainLoop().pump(0); // the deferred removal
}

TEST_F(FileOperationsTest, NewFolderIsMadeUniqueAndAnnounced)
{
    // Occupies the default name, so the confirmed dialog must lead to "New folder (2)".
    fs::create_directories(folder / "New folder");
    FileSystemListener listener;
    GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
    ASSERT_TRUE(createNewFolder(native(folder, IUrl::kFolder)));
    EXPECT_TRUE(fs::is_directory(folder / "New folder (2)"));
    // The announcement names the folder really made, not the name the dialog started with.
    EXPECT_EQ(listener.heard,
              std::vector<std::string>{"FileCreated " + (folder / "New folder (2)").string()});

    // Canceled: no folder.
    EXPECT_FALSE(createNewFolder(native(folder, IUrl::kFolder)));
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"New folder", "New folder (2)"}));
    // Building the holder empties the script, so the dialogs run above no longer count.
    Script dialogs(GetHeadlessDialogScript());
    EXPECT_EQ(dialogs.requests().size(), 0u) << "reset by the script holder";

    // The names a folder may have, as typed and trimmed.
    struct Case
    {
        // A counted string and not a pointer, because one name has a NUL in the middle.
        std::u16string name;
        bool allowed;
    };
    // "." and ".." are refused as whole names, but "..." and ".hidden" are ordinary ones: leading
    // dots alone do not matter. A slash, a NUL or an empty name is refused.
    for (const Case& each : {Case{u"Mixes", true}, Case{u"a/b", false}, Case{u"../x", false},
                             Case{u".", false}, Case{u"..", false}, Case{u"...", true}, Case{u"", false},
                             Case{std::u16string(u"a\0b", 3), false}, Case{u".hidden", true}})
    {
        String name;
        // The length is passed along, so "a\0b" arrives with its three characters.
        name.assign(each.name.data(), int32(each.name.size()));
        EXPECT_EQ(FileOperation::isAllowedName(name), each.allowed);
    }
}

// The node is tried in three steps: without the extract flag, asking only, and for real. The
// package has two members that stay inside the new folder and two that would leave it, one by
// "../" and one by an absolute path.
TEST_F(FileOperationsTest, ExtractHereWritesOnlyTheSafeMembersBesideThePackageAndNamesTheRest)
{
    // A package as a hostile sender would craft it.
    const fs::path path = folder / "a.zip";
    {
        int error = 0;
        // Creates the file, or starts from an empty archive if there is one.
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(archive, nullptr);
        // libzip reads the buffer when the archive is closed, not when it is added. A literal
        // lives long enough, and the 0 tells libzip not to free it. The names go in as they are,
        // which is how the two unusual ones get into the archive.
        for (const char* name : {"ok.txt", "../evil", "/abs", "sub/in.txt"})
            ASSERT_GE(zip_file_add(archive, name, zip_source_buffer(archive, "data", 4, 0), ZIP_FL_ENC_UTF_8),
                      0);
        ASSERT_EQ(zip_close(archive), 0);
    }
    fs::create_directories(folder / "a"); // taken: the new folder gets a free name
    const Url url = native(path);
    auto node = makeShared<PackageNode>(&url);
    // The result is false even when only asking, so a menu can leave the command out.
    EXPECT_FALSE(node->extractHere(true)) << "only a node with the extract flag extracts";
    node->setFlags(node->getFlags() | FileNode::kCanExtractPackage);
    EXPECT_TRUE(node->extractHere(true));
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"a", "a.zip"})) << "asking writes nothing";

    FileSystemListener listener;
    ASSERT_TRUE(node->extractHere(false));
    // The folder is named after the package without its extension, and as "a" is taken it becomes
    // "a (2)". A "../evil" resolved from there would appear in this list as "evil".
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"a", "a (2)", "a.zip"}));
    EXPECT_EQ(namesIn(folder / "a (2)"), (std::vector<std::string>{"ok.txt", "sub"}));
    // The package has no entry for "sub" itself; the folder is made for its member.
    EXPECT_EQ(namesIn(folder / "a (2)" / "sub"), std::vector<std::string>{"in.txt"});
    EXPECT_FALSE(fs::exists(folder.parent_path() / "evil"));
    EXPECT_FALSE(fs::exists("/abs"));
    // Just the new folder is announced, not the members written into it.
    EXPECT_EQ(listener.heard, std::vector<std::string>{"FileCreated " + (folder / "a (2)").string()});
    // The two left-out members do not make extractHere fail. They are listed by their names in one
    // alert, in the order they have in the package.
    EXPECT_EQ(
        alerts.requests(),
        (std::vector<Request>{{IAlertService::kError, "Some files could not be extracted.\n../evil\n/abs"}}));
}

// Writes a zip of the members (name, content) with libzip.
void writeZip(const fs::path& path, std::initializer_list<const char*> names)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // An assertion in a helper ends the helper, not the calling test, which would go on without
    // the package.
    ASSERT_NE(archive, nullptr);
    // The members share the same four bytes, so tests can tell them apart by name only.
    for (const char* name : names)
        ASSERT_GE(zip_file_add(archive, name, zip_source_buffer(archive, "data", 4, 0), ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(archive), 0);
}

// The menu item of a check-only command: keeps the check mark it is given.
struct CheckItem final : Uncounted<IMenuItem>
{
    // -1 means no check mark was set, so a command that never answers is not mistaken for one that
    // answers "unchecked" with 0.
    int32 checked = -1;
    tresult setItemProperty(int32 property, const Variant& value) override
    {
        // Other properties are refused, so they cannot overwrite the recorded mark.
        if (property != kChecked)
            return kResultFailed;
        checked = value.asInt();
        return kResultOk;
    }
};

// Follows one package node through its states: closed, switched to show its contents, mounted by
// the first listing, and released. The mount and the remembered path are separate: a second node
// for the same package knows the path but has no mount.
TEST_F(FileOperationsTest, APackageOpensAsAFolderUnderItsMountNameIsRememberedAndLetGoOnRelease)
{
    const fs::path path = folder / "b.zip";
    writeZip(path, {"x.txt", "docs/y.txt"});
    const Url url = native(path);
    auto node = makeShared<PackageNode>(&url);
    EXPECT_FALSE(node->hasSubNodes());
    // The command carries the item to be marked. With kCheckOnly it reports the present state into
    // the item and switches nothing.
    CheckItem item;
    CommandMsg show{"Browser", "Show Package Contents", static_cast<IMenuItem*>(&item),
                    CommandMsg::kCheckOnly};
    ASSERT_TRUE(node->interpretCommand(show, nullptr));
    EXPECT_EQ(item.checked, 0);

    // The same message without the flag does the switching; it is used once more with the flag
    // below to read the new state.
    show.flags = 0;
    ASSERT_TRUE(node->interpretCommand(show, nullptr));
    EXPECT_TRUE(node->hasSubNodes());
    EXPECT_FALSE(node->isFolder()) << "never listed among a folder's sub-folders";
    show.flags = CommandMsg::kCheckOnly;
    node->interpretCommand(show, nullptr);
    EXPECT_EQ(item.checked, 1);

    // The first listing mounts the package.
    ObjectArray children;
    // The array takes the listed nodes over and releases them with itself.
    children.setOwnsObjects(true);
    ASSERT_TRUE(node->getSubNodes(children, BrowserNode::kAllNodes));
    ASSERT_TRUE(node->isMounted());
    UID name;
    EXPECT_TRUE(name.fromString(node->getMountName())) << "mounted under a new UID's braced text";
    std::vector<std::string> listed;
    // Just the first level is listed: docs/ appears, and the y.txt in it does not. The members are
    // addressed by the mount name as host, not by the path of the zip file.
    for (Object* child : children)
    {
        const Url& member = static_cast<FileNode*>(child)->getUrlObject();
        EXPECT_EQ(member.getHostName(), node->getMountName());
        // This local hides the helper function text inside the loop, so the conversion is written
        // out.
        String text;
        member.getUrl(text, false);
        listed.push_back(text.toUtf8());
    }
    // Built while the package is mounted and used again after the release, to ask for a member
    // under the old address.
    const std::string prefix = "package://" + node->getMountName().toUtf8() + "/";
    EXPECT_EQ(listed, (std::vector<std::string>{prefix + "docs/", prefix + "x.txt"}));

    // A list shared by all package nodes. The count of 1 relies on no earlier test having left a
    // package remembered.
    ObjectArray& remembered = PackageNode::getRememberedPaths();
    ASSERT_EQ(remembered.count(), 1);
    // What is remembered is the location of the zip file, since a mount name is made anew for each
    // mount.
    EXPECT_TRUE(static_cast<Url*>(remembered.at(0))->isEqualUrl(url, true));
    auto again = makeShared<PackageNode>(&url);
    EXPECT_TRUE(again->hasSubNodes()) << "a remembered package shows its contents in the next session";
    EXPECT_FALSE(again->isMounted()) << "mounted on its first listing only";

    // Whoever needs the file asks everybody to let it go.
    signalFileSystem("ReleaseFile", url);
    // The release undoes all three states: the mount is gone, the node shows no contents and the
    // path is forgotten, so a node made later would start closed.
    EXPECT_FALSE(node->isMounted());
    EXPECT_FALSE(node->hasSubNodes());
    EXPECT_EQ(remembered.count(), 0);
    MutableCString mounted(node->getMountName());
    IPackageFile* found = nullptr;
    // kResultFalse is the answer for a name under which nothing is mounted. The check after it
    // shows the same from the file system's side: the member can no longer be reached.
    EXPECT_EQ(GetPackageHandler().findPackage(&found, nullptr, mounted.str()), kResultFalse);
    EXPECT_FALSE(GetFileSystem().fileExists(NativeUrl(Url(String::fromUTF8((prefix + "x.txt").c_str())))));
}

// An export item that writes its text, or fails after writing part of it.
class TextItem final : public RefCounted<IExportItem>
{
public:
    // The name pointer is kept and not copied, so it must outlive the item; the tests pass
    // literals or null. Null and "" differ: null makes an item without a name, "" one whose name
    // is empty.
    TextItem(const char* name, bool fails = false, bool remote = false)
        : name(name), fails(fails), remote(remote)
    {
    }
    bool getName(String& text) override
    {
        text = String::fromUTF8(name);
        return name != nullptr;
    }
    // The same sound type whatever the name says, so an extension in the exported name can come
    // from here or from the name itself.
    bool getFileType(FileType& type) override
    {
        type = FileType(String("Sound"), String("wav"), String("audio/wav"));
        return true;
    }
    bool isRemote() override { return remote; }
    // The file is written before the result is decided, so a failing item leaves something behind
    // for the exporter to deal with.
    tresult exportTo(const IUrl& destination, IProgressNotify*) override
    {
        String path;
        destination.getNativePath(path);
        TemporaryHome::writeFile(text(path), "partial");
        return fails ? kResultFailed : kResultOk;
    }

private:
    const char* name;
    bool fails, remote;
};

TEST_F(FileOperationsTest, TheExporterNamesFilesByTypeAndFreeNames)
{
    // Makes "txt" a known extension. That is what separates take1.txt, whose extension is replaced
    // by the item's own, from take1.zqx, whose ending counts as part of the name.
    FileTypeInfo plain;
    plain.description = "Text";
    plain.extension = "txt";
    plain.mimeType = "text/plain";
    GetFileTypeRegistry().registerFileType(plain);
    // Takes the default name for items with an empty name, so the first of them gets "(2)".
    make("Exported.wav");
    struct Case
    {
        const char* name;
        const char* file;
    };
    // The rounds build on one another: the first empty name makes "Exported (2).wav", so the
    // second must find "(3)". In "a/b:c" the slash and the colon each become an underscore, which
    // keeps the file in the folder.
    for (const Case& each :
         {Case{"", "Exported (2).wav"}, Case{"", "Exported (3).wav"}, Case{"take1.txt", "take1.wav"},
          Case{"take1.zqx", "take1.zqx.wav"}, Case{"a/b:c", "a_b_c.wav"}})
    {
        FileExporter exporter(native(folder, IUrl::kFolder));
        auto item = makeShared<TextItem>(each.name);
        ASSERT_TRUE(exporter.addItem(*item));
        // A new listener for each round, so one announcement is expected and not a growing list.
        FileSystemListener listener;
        EXPECT_TRUE(exporter.run(String()));
        EXPECT_TRUE(fs::exists(folder / each.file)) << each.name;
        EXPECT_EQ(listener.heard, std::vector<std::string>{"FileCreated " + (folder / each.file).string()});
    }
    FileExporter exporter(native(folder, IUrl::kFolder));
    // An item that has no name is refused when it is added and leaves no task behind, unlike one
    // with an empty name.
    auto nameless = makeShared<TextItem>(nullptr);
    EXPECT_FALSE(exporter.addItem(*nameless));
    EXPECT_EQ(exporter.countTasks(), 0);
}

TEST_F(FileOperationsTest, AFailedExportRemovesOnlyTheFileItWrote)
{
    // Holds the name the failing item asks for, so the export must go to "song (2).wav" and the
    // clean-up must not reach this file.
    const fs::path kept = make("song.wav", "the user's");
    FileExporter exporter(native(folder, IUrl::kFolder));
    // Both items write a file and then fail; they differ in being remote. The second one's file is
    // found below, so the exporter goes on after the first failure.
    auto failing = makeShared<TextItem>("song", true);
    auto remote = makeShared<TextItem>("download", true, true);
    ASSERT_TRUE(exporter.addItem(*failing));
    ASSERT_TRUE(exporter.addItem(*remote));
    FileSystemListener listener;
    EXPECT_FALSE(exporter.run(String("Exporting")));
    EXPECT_EQ(TemporaryHome::readFile(kept), "the user's");
    EXPECT_FALSE(fs::exists(folder / "song (2).wav")) << "its own partial file goes";
    EXPECT_TRUE(fs::exists(folder / "download.wav")) << "a download is left alone";
    // Failed items are not announced, not even the one whose file stays.
    EXPECT_TRUE(listener.heard.empty());
    const std::vector<Url> results = exporter.getResults();
    // Failed items have a result too, in the order they were added, with the name that was chosen
    // for them.
    ASSERT_EQ(results.size(), 2u);
    String path;
    results[0].getNativePath(path);
    EXPECT_EQ(text(path), (folder / "song (2).wav").string());
}

TEST_F(FileOperationsTest, DeletingPermanentlyRemovesFoldersWithWhatTheyHold)
{
    fs::create_directories(folder / "Full" / "Inner");
    TemporaryHome::writeFile(folder / "Full" / "Inner" / "a.txt", "a");
    const fs::path file = make("gone.txt");
    // The folder is not empty, so what it holds has to be removed with it.
    EXPECT_TRUE(removePermanently(native(folder / "Full", IUrl::kFolder)));
    EXPECT_TRUE(removePermanently(native(file)));
    // The file is already gone, and deleting nothing is reported as a failure.
    EXPECT_FALSE(removePermanently(native(file)));
    EXPECT_TRUE(namesIn(folder).empty());
    // Shows that the trash was bypassed. No other test may trash a file of this name, since the
    // suite shares one trash.
    EXPECT_FALSE(fs::exists(home->trash() / "files" / "gone.txt"));
}

//------------------------------------------------------------------------------------------------
// Locations and volumes
//------------------------------------------------------------------------------------------------

TEST(LocationTest, LocationsAreClassifiedFromTheUrlAlone)
{
    struct Case
    {
        const char* url;
        int32 type;
        int32 kind;
    };
    for (const Case& each : {Case{"file://", IUrl::kFolder, kVolumeListLocation},
                             Case{"package://", IUrl::kFolder, kPackageListLocation},
                             Case{"file:///C:/", IUrl::kFolder, kVolumeRootLocation},
                             Case{"package://preset-1/", IUrl::kFolder, kPackageRootLocation},
                             Case{"package://preset-1/a.preset", IUrl::kFile, kFileLocation},
                             Case{"file:///home/a.txt", IUrl::kFile, kFileLocation},
                             Case{"resource:///x.xml", IUrl::kFile, kFileLocation},
                             Case{"file:///home/user", IUrl::kFolder, kFolderLocation},
                             Case{"package://preset-1/sub", IUrl::kFolder, kFolderLocation},
                             Case{"Package://", IUrl::kFolder, kFolderLocation},
                             Case{"resource://", IUrl::kFolder, kFolderLocation}})
    {
        Url url(String::fromUTF8(each.url), each.type);
        EXPECT_EQ(classifyLocation(url), each.kind) << each.url;
        // Relies on the order of the kinds: the two lists come first, with kPackageListLocation as
        // the last of them. A new kind placed before it would count as a list here.
        EXPECT_EQ(isVolumeList(url), each.kind <= kPackageListLocation) << each.url;
    }
}

TEST(LocationTest, AVolumeIsShownByItsLabelOrItsKindAndDriveLetter)
{
    struct Case
    {
        const char* url;
        const char* label;
        int32 type;
        const char* shown;
    };
    for (const Case& each :
         {Case{"file:///C:/", "System", 1, "System (C:)"}, Case{"file:///E:/", "", 4, "Removable Drive (E:)"},
          Case{"file:///media/usb", "", 0, "Unknown"}, Case{"file:///media/usb", "", 7, "Unknown"},
          Case{"file:///", "", 5, "Local"}, Case{"file:///", "", 1, "Local"},
          Case{"file:///net", "", 2, "Remote"}, Case{"file:///cd", "", 3, "CD/DVD Drive"},
          Case{"file:///media/Stick", "Stick", 4, "Stick"}, Case{"package://C:/", "", 1, "Local"}})
    {
        Url url(String::fromUTF8(each.url), IUrl::kFolder);
        VolumeInfo info;
        info.label = String::fromUTF8(each.label);
        info.type = each.type;
        String name;
        volumeDisplayName(name, url, info);
        EXPECT_EQ(text(name), each.shown) << each.url;
        MutableCString ascii;
        // The second overload fills a plain character string and must give the same text.
        volumeDisplayName(ascii, url, info);
        EXPECT_STREQ(ascii.str(), each.shown) << each.url;
    }
}

// Volumes by path, as a test lays them out.
class TableVolumes final : public Uncounted<IDesktopFileServices>
{
public:
    struct Entry
    {
        const char* path;
        SystemVolumeInfo info;
    };
    std::vector<Entry> entries;

    // The volume tests delete nothing, so this part of the interface is not provided.
    tresult moveToTrash(const char*) override { return kNotImplemented; }
    // The path must match an entry exactly: "/a" does not answer for "/a2", nor for folders below
    // it. A path that is not in the table fails, which the "/missing" case uses.
    tresult getVolumeInfo(SystemVolumeInfo& info, const char* nativePath) override
    {
        for (const Entry& each : entries)
            if (std::strcmp(each.path, nativePath) == 0)
            {
                info = each.info;
                return kResultOk;
            }
        return kResultFailed;
    }
};

// Copies at most one byte less than each array holds, and strncpy fills the rest with zeros when
// the text is shorter, as it is for the short texts used here.
SystemVolumeInfo volume(int32 type, const char* label, const char* mountPath, int64 total, int64 free,
                        const char* name = "ext4")
{
    SystemVolumeInfo info;
    info.type = type;
    std::strncpy(info.label, label, sizeof(info.label) - 1);
    std::strncpy(info.mountPath, mountPath, sizeof(info.mountPath) - 1);
    std::strncpy(info.name, name, sizeof(info.name) - 1);
    info.totalBytes = total;
    info.freeBytes = free;
    return info;
}

TEST(LocationTest, TheSameVolumeHasTheSameTypeLabelSizeAndMountPath)
{
    TableVolumes volumes;
    // Each entry differs from "/a" in the one respect noted beside it, so a failing case points to
    // the field that was compared wrongly. Only "/a2" differs in fields that must not count.
    volumes.entries = {{"/a", volume(1, "Data", "/mnt/a", 1000, 10)},
                       {"/a2", volume(1, "Data", "/mnt/a", 1000, 500, "btrfs")}, // other name and free size
                       {"/b", volume(1, "Data", "/mnt/b", 1000, 10)},            // other mount path
                       {"/c", volume(4, "Data", "/mnt/a", 1000, 10)},            // other type
                       {"/d", volume(1, "data", "/mnt/a", 1000, 10)},            // label differs in case
                       {"/e", volume(1, "Data", "/mnt/a", 2000, 10)}};           // other size
    // The table lives on the stack and is installed by address, so it has to be taken out again
    // before the test ends.
    SetDesktopFileServices(&volumes);
    struct Case
    {
        const char* other;
        bool same;
    };
    // "/a" is compared with itself and with each of the others. A volume that cannot be read is
    // the same as none, so "/missing" gives false and no error.
    for (const Case& each : {Case{"/a", true}, Case{"/a2", true}, Case{"/b", false}, Case{"/c", false},
                             Case{"/d", false}, Case{"/e", false}, Case{"/missing", false}})
        EXPECT_EQ(isSameVolume(native("/a", IUrl::kFolder), native(each.other, IUrl::kFolder)), each.same)
            << each.other;
    VolumeInfo read;
    // Reads "/a2" because its name and free size differ from those of "/a": values taken from the
    // wrong entry would be noticed.
    ASSERT_TRUE(getVolumeInfo(read, native("/a2", IUrl::kFolder)));
    EXPECT_EQ(text(read.name), "btrfs");
    EXPECT_EQ(text(read.label), "Data");
    EXPECT_EQ(text(read.mountPath), "/mnt/a");
    EXPECT_EQ(read.freeBytes, 500);
    EXPECT_FALSE(getVolumeInfo(read, Url(String("package://p/a"), IUrl::kFolder))) << "not a native place";
    SetDesktopFileServices(nullptr);

    // Two places in one folder of this computer.
    const fs::path here = fs::temp_directory_path();
    EXPECT_TRUE(isSameVolume(native(here, IUrl::kFolder), native(here, IUrl::kFolder)));
}

TEST(LocationTest, OnlyAFolderInsideAPackageIsAPackageFolder)
{
    // mkdtemp puts the real name in place of the X characters in the string itself, so the pattern
    // must be writable and is the folder's path afterwards.
    std::string pattern = (fs::temp_directory_path() / "zyk-package-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path scratch = pattern;
    const fs::path path = scratch / "presets.zip";
    // The path is given without its leading slash: "/tmp/presets.zip" would be passed as
    // "tmp/presets.zip".
    SystemUrl location{"file", "", path.c_str() + 1, SystemUrl::kFile};
    {
        // The package is written in a scope of its own, so the writing object is let go before the
        // file is opened again for reading.
        IPackageFile* made = nullptr;
        ASSERT_EQ(OpenPackageFile(&made, location, IPackageFile::kCreate, nullptr, nullptr, 0), kResultOk);
        auto package = SharedPtr<IPackageFile>::adopt(made);
        // Only the file is added. The folder Drums exists through the path of its member, and the
        // first case below expects it to be found all the same.
        SystemUrl member{"", "", "Drums/kick.preset", SystemUrl::kFile};
        auto stream = SharedPtr<IStream>::adopt(
            package->getFileSystem()->openStream(member, IFileSystem::kOpenModeCreate));
        ASSERT_TRUE(stream);
        ASSERT_EQ(stream->write("kick", 4), 4);
        // The stream is released before the package is written out, so the member is complete by
        // then.
        stream = nullptr;
        ASSERT_EQ(package->writeOut(), kResultOk);
    }
    IPackageFile* opened = nullptr;
    ASSERT_EQ(OpenPackageFile(&opened, location, IPackageFile::kRead, nullptr, nullptr, 0), kResultOk);
    auto package = SharedPtr<IPackageFile>::adopt(opened);
    package->setPackageID("presets-1");
    // Borrowed from the package, so it may be used only while the package is held.
    IFileSystem& members = *package->getFileSystem();
    struct Case
    {
        const char* url;
        int32 type;
        bool folder;
    };
    // The folder must exist in the package: Drums does, Bass does not. The host must be the ID set
    // above, the scheme must match in case, and a member that is a file is no folder.
    for (const Case& each : {Case{"package://presets-1/Drums", IUrl::kFolder, true},
                             Case{"package://presets-1/Drums/kick.preset", IUrl::kFile, false},
                             Case{"package://presets-1/Bass", IUrl::kFolder, false},
                             Case{"package://other/Drums", IUrl::kFolder, false},
                             Case{"Package://presets-1/Drums", IUrl::kFolder, false}})
        EXPECT_EQ(isPackageFolder(Url(String::fromUTF8(each.url), each.type), members), each.folder)
            << each.url;
    // This folder exists on disk, so the answer comes from its not being inside a package.
    EXPECT_FALSE(isPackageFolder(native(scratch, IUrl::kFolder), GetFileSystem())) << "a native folder";
    package = nullptr;
    // Removed after the package is let go, so the zip file is no longer in use.
    fs::remove_all(scratch);
}

} // namespace
