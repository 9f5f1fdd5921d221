// File and folder nodes on a temporary folder: a directory lists its sub-folders first and then
// its files, each ignoring case, without dot-files; "New Folder" makes a free name below the
// node; the context menu's items by node kind and menu context; the listing as a browser shows
// it, drawn into the build folder; and the icons by kind of item, as tables.
#include "framework/browser/browser.h"
#include "framework/browser/browsermodels.h"
#include "framework/browser/files/filedraghandler.h"
#include "framework/browser/files/fileicons.h"
#include "framework/browser/files/pathlist.h"
#include "framework/browser/files/pathlistcomponent.h"
#include "framework/browser/files/pathselector.h"
#include "framework/browser/files/volumeinfo.h"
#include "framework/browser/nodes/filenodes.h"
#include "framework/browser/nodes/packagenodes.h"
#include "framework/browser/search/searchdescription.h"
#include "framework/browser/search/searchresultlist.h"
#include "framework/components/listparam.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/components/tests/scriptedhelpers.h"
#include "framework/core/containers/objectarray.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/atomobserver.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/text/localstring.h"
#include "framework/module/urlfilter.h"
#include "platform/base/iparameter.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/dialogs/fileselector.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/dialogs/ifileselector.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/itemviews/treeview.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/guiclasses.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/idesktopservices.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/ipackagefile.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Zyk;
using namespace Zyk::TestHelpers;
namespace fs = std::filesystem;

namespace
{

// Titles and paths are compared as UTF-8 std::string, so they can be checked against plain
// literals and a failed expectation prints readable text.
std::string text(const String& value)
{
    return value.toUtf8();
}

// The type is the caller's statement and this helper does not look at the disk. Tests use that for
// folders that do not exist, such as "gone", and to give a path the type they need.
Url native(const fs::path& path, int32 type)
{
    Url url;
    url.fromUtf8Path(path.c_str(), type);
    return url;
}

// The array must hold BrowserNode objects, as the cast is unchecked. The order is kept, so
// comparing the result with a list checks the sorting as well as the content.
std::vector<std::string> titles(const ObjectArray& nodes)
{
    std::vector<std::string> result;
    for (Object* each : nodes)
        result.push_back(text(static_cast<BrowserNode*>(each)->getTitle()));
    return result;
}

// Each item as "<category>/<name> <title>".
class MenuRecorder final : public RefCounted<IContextMenu>
{
public:
    std::vector<std::string> items;
    // Kept as a copy, so that the pointer getContextId() returns stays valid until the next
    // setContextId(), whatever happens to the caller's string.
    std::string contextId;
    const char* getContextId() const override { return contextId.c_str(); }
    void setContextId(const char* id) override { contextId = id; }
    // The handler is dropped and only the text is kept, so no recorded entry can be run. A call
    // with category "Edit", name "Delete" and title "Delete File..." is stored as "Edit/Delete
    // Delete File...".
    tresult addCommandItem(const uchar16* title, const char* category, const char* name,
                           ICommandHandler*) override
    {
        items.push_back(std::string(category) + "/" + name + " " + text(String(title)));
        return kResultOk;
    }
    // Separators leave no trace in the items, so the expected lists in the tests hold commands
    // alone and do not tell how the entries are grouped.
    void addSeparator() override {}
    IContextMenu* addSubMenu(const uchar16*) override { return nullptr; }
};

// An image that knows its name, so that answers read as names.
class NamedImage final : public RefCounted<IUnknown>
{
public:
    explicit NamedImage(std::string name) : name(std::move(name)) {}
    std::string name;
};

// A theme that has the images of the given names and nothing else.
class ImageTheme final : public RefCounted<ITheme>
{
public:
    // The names become the map's keys and the images' own names. An image found under a name
    // therefore answers with that same name, which is what the icon tables compare.
    explicit ImageTheme(std::initializer_list<const char*> names)
    {
        for (const char* each : names)
            images[each] = makeShared<NamedImage>(each);
    }
    const char* getThemeName() const override { return "Images"; }
    IVisualStyle* getVisualStyle(const char*) override { return nullptr; }
    IView* createView(const char*, IUnknown*) override { return nullptr; }
    IUnknown* getResource(const char*) override { return nullptr; }
    // The answer is a borrowed pointer: the map keeps the reference. Null for an unknown name is
    // what makes a provider go on to its next choice, so the fallback rows depend on it.
    IUnknown* getImage(const char* name) override
    {
        auto found = images.find(name);
        return found == images.end() ? nullptr : found->second.get();
    }

private:
    // Owns the images. A pointer from getImage() without a reference of its own is good for as
    // long as the theme lives.
    std::map<std::string, SharedPtr<NamedImage>> images;
};

// The name of an answered image (releasing the answer's reference), "-" for null.
std::string iconName(IUnknown* image)
{
    if (!image)
        return "-";
    // The cast is unchecked, so this is for images from ImageTheme or DesktopIcons and not for
    // those of the framework's real theme. The name is copied first because the release below may
    // destroy the image.
    std::string name = static_cast<NamedImage*>(image)->name;
    image->release();
    return name;
}

// A browser whose root holds the temporary folder.
class FolderBrowser final : public Browser
{
public:
    // The folder is copied into the browser, since onRootCreated() needs it later, when the
    // caller's Url, often a temporary, is gone.
    explicit FolderBrowser(const Url& folder)
        : Browser(String("FolderBrowser"), String("Files")), folder(folder)
    {
        setOptions(kShowListView);
    }
    // The node is titled with the folder's own name, so the tests reach it under "root/" followed
    // by that name.
    void onRootCreated() override { addToRoot(new DirectoryNode(&folder)); }
    // The title is noted before the base class acts on the change, so the record keeps the order
    // in which the changes were reported even if the base causes further ones.
    void onFocusNodeChanged(BrowserNode* node) override
    {
        focused.push_back(node ? text(node->getTitle()) : "-");
        Browser::onFocusNodeChanged(node);
    }
    // Titles of the focused nodes, oldest first, with "-" for no node. Tests read the last entry,
    // or clear the list first to see what a single command caused.
    std::vector<std::string> focused;

private:
    Url folder;
};

// The suite shares one runtime environment with the framework's theme loaded, while each test gets
// a fresh temporary folder and an empty dialog script. Tests that change other process-wide state,
// such as environment variables or back-end factories, have to put it back themselves.
class FileNodesTest : public testing::Test
{
protected:
    // Runs once before the first test. The desktop services are made headless before anything
    // else, so that no later step can start a real program.
    static void SetUpTestSuite()
    {
        // Nothing reaches the desktop: the shell records what it was asked to open.
        UseHeadlessDesktopServices(true);
        RuntimeEnvironment& root = RuntimeEnvironment::instance();
        root.setApplicationId("zyk.filenodestests");
        ASSERT_TRUE(root.loadTheme(
            Url(String::fromUTF8((std::string("file://") + ZYK_FRAMEWORK_THEME_DIR + "/").c_str()),
                Url::kFolder)));
    }
    static void TearDownTestSuite() { UseHeadlessDesktopServices(false); }
    void SetUp() override
    {
        // The process id and the test's name are both part of the folder's name, so that test
        // programs running at the same time do not delete each other's files.
        folder = fs::temp_directory_path() / ("zyk-filenodes-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left under the same name. Without it, leftover
        // files would turn up in the listings.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The script belongs to the process and not to the test: an answer that one test queued
        // but did not use would otherwise be given to a dialog of the next.
        GetHeadlessDialogScript().resetScript();
    }
    void TearDown() override
    {
        GetHeadlessDialogScript().resetScript();
        fs::remove_all(folder);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // next line runs. The one byte keeps it from being an empty file.
    void makeFile(const char* name) { std::ofstream(folder / name) << "x"; }
    // .hidden, b.txt, and the folders c, A and .git.
    void makeSample()
    {
        makeFile(".hidden");
        makeFile("b.txt");
        fs::create_directory(folder / "c");
        fs::create_directory(folder / "A");
        fs::create_directory(folder / ".git");
    }

    fs::path folder;
};

} // namespace

TEST_F(FileNodesTest, AFolderListsItsSubFoldersFirstIgnoringCaseThenItsFilesWithoutDotFiles)
{
    // The names tell the rules apart: sorted by name alone, b.txt would come between A and c, and
    // the two dot entries show that hidden folders are left out as well as hidden files.
    makeSample();
    const Url url = native(folder, IUrl::kFolder);
    DirectoryNode node(&url);
    EXPECT_EQ(text(node.getTitle()), folder.filename().string());

    struct Case
    {
        int32 flags;
        std::vector<std::string> listed;
    };
    // The three flags split one listing: the result for all nodes is the folders' result followed
    // by the leaves' result.
    for (const Case& each :
         {Case{TreeViewNode::kAllNodes, {"A", "c", "b.txt"}}, Case{TreeViewNode::kFolders, {"A", "c"}},
          Case{TreeViewNode::kLeaves, {"b.txt"}}})
    {
        ObjectArray listed;
        // The array takes over the nodes it is given and frees them when it goes out of scope at
        // the end of each round. A node pointer must not be kept beyond that.
        listed.setOwnsObjects(true);
        EXPECT_TRUE(node.getSubNodes(listed, each.flags));
        EXPECT_EQ(titles(listed), each.listed) << "flags " << each.flags;
        for (Object* child : listed)
        {
            auto* sub = static_cast<FileNode*>(child);
            EXPECT_EQ(sub->getParent(), &node);
            // The cast to FileNode holds because no node factory answers in this test. With one
            // that does, a listing may contain other kinds of BrowserNode.
            EXPECT_EQ(sub->isFolder(), sub->getUrlObject().getType() == IUrl::kFolder);
            EXPECT_EQ(sub->isKindOf(DirectoryNode::kClass), sub->isFolder());
        }
    }
    // Asked after the last round, which listed leaves and found b.txt. The answer is thus about a
    // folder whose listing had a result.
    EXPECT_FALSE(node.isEmpty());

    // A sub-folder's node lists that folder; an empty one answers false and says so.
    ObjectArray listed;
    // This array is declared after the parent node and so is destroyed before it. The children
    // point to the parent, which has to outlive them.
    listed.setOwnsObjects(true);
    ASSERT_TRUE(node.getSubNodes(listed, TreeViewNode::kFolders));
    // Index 0 is A, by the order checked above. It is owned by the array, so it must not be
    // released here.
    auto* a = static_cast<DirectoryNode*>(listed.at(0));
    ObjectArray inA;
    inA.setOwnsObjects(true);
    // False means that nothing was added, not that the folder could not be read: A exists and is
    // empty. A missing folder gives the same answer in the next test.
    EXPECT_FALSE(a->getSubNodes(inA, TreeViewNode::kAllNodes));
    EXPECT_TRUE(a->isEmpty());
}

TEST_F(FileNodesTest, AFolderThatCannotBeListedGivesNothingAndTheFilterGoesDownToSubFolders)
{
    makeSample();
    // The sub-folder d stays empty, so that it shows below whether a folder needs a matching file
    // inside to pass the filter.
    fs::create_directory(folder / "c" / "d");
    std::ofstream(folder / "c" / "e.wav") << "x";

    // Gone: nothing, and empty.
    const Url gone = native(folder / "gone", IUrl::kFolder);
    DirectoryNode missing(&gone);
    ObjectArray none;
    none.setOwnsObjects(true);
    EXPECT_FALSE(missing.getSubNodes(none, TreeViewNode::kAllNodes));
    EXPECT_TRUE(missing.isEmpty());
    // A file's URL is no folder to list.
    const Url file = native(folder / "b.txt", IUrl::kFile);
    // The type in the URL is kFile, and b.txt exists on the disk. The refusal is therefore about
    // the kind of item and not about a missing path.
    DirectoryNode notAFolder(&file);
    EXPECT_FALSE(notAFolder.getSubNodes(none, TreeViewNode::kAllNodes));

    // Only wav files (and folders): b.txt goes, and so does everything but d and e.wav in c.
    auto filter = makeShared<FileTypeFilter>();
    filter->addFileType(FileType(String("Wave"), String("wav"), String("audio/wav")));
    const Url url = native(folder, IUrl::kFolder);
    // No parent is given, so this node is the top of its own tree. The filter is the third
    // argument and reaches the sub-folders' nodes from here.
    DirectoryNode node(&url, nullptr, filter.get());
    ObjectArray listed;
    listed.setOwnsObjects(true);
    ASSERT_TRUE(node.getSubNodes(listed, TreeViewNode::kAllNodes));
    // A holds no wav file and is listed all the same: the filter decides about files and lets
    // folders through.
    EXPECT_EQ(titles(listed), (std::vector<std::string>{"A", "c"}));
    auto* c = static_cast<DirectoryNode*>(listed.at(1));
    // The same filter object is handed down, not an equal copy, so a change to its file types
    // would reach the sub-folder's node too.
    EXPECT_EQ(c->getFilter(), filter.get());
    ObjectArray inC;
    inC.setOwnsObjects(true);
    ASSERT_TRUE(c->getSubNodes(inC, TreeViewNode::kAllNodes));
    EXPECT_EQ(titles(inC), (std::vector<std::string>{"d", "e.wav"}));
}

TEST_F(FileNodesTest, NewFolderOnADirectoryMakesAFreeNameBelowIt)
{
    // Takes the default name beforehand. The command then has to look for a free one, and the
    // first it tries after "New folder" is "New folder (2)".
    fs::create_directory(folder / "New folder");
    const Url url = native(folder, IUrl::kFolder);
    DirectoryNode node(&url);
    // With kCheckOnly the message asks whether the command is possible. The same message with
    // flags 0, further down, carries it out.
    CommandMsg newFolder{CString("Browser"), CString("New Folder"), nullptr, CommandMsg::kCheckOnly};
    EXPECT_TRUE(node.interpretCommand(newFolder, nullptr));
    EXPECT_FALSE(fs::exists(folder / "New folder (2)")) << "only asked";

    newFolder.flags = 0;
    // Queued before the command runs, because the dialog opens and is answered inside
    // interpretCommand(). An answer queued afterwards would come too late.
    GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
    EXPECT_TRUE(node.interpretCommand(newFolder, nullptr));
    EXPECT_TRUE(fs::is_directory(folder / "New folder (2)"));

    // A file node, and a directory whose flags forbid it, make no folders.
    const Url fileUrl = native(folder / "b.txt", IUrl::kFile);
    FileNode file(&fileUrl);
    // The message still has flags 0, so these are refusals to do the work and not merely answers
    // to a question.
    EXPECT_FALSE(file.interpretCommand(newFolder, nullptr));
    // Clears one bit and leaves the others, so the refusal that follows can be put down to
    // kCanCreateFolders alone. The node made a folder with this command just before.
    node.setFlags(node.getFlags() & ~FileNode::kCanCreateFolders);
    EXPECT_FALSE(node.interpretCommand(newFolder, nullptr));
    // Without a URL there is no place to make the folder in, so the command is refused although a
    // directory node has it in general.
    DirectoryNode noUrl;
    EXPECT_FALSE(noUrl.interpretCommand(newFolder, nullptr));
}

TEST_F(FileNodesTest, NewFolderInTheBrowserListsTheFolderAgainAndFocusesTheNewOne)
{
    makeSample();
    fs::create_directory(folder / "New folder");
    auto browser = SharedPtr<FolderBrowser>::adopt(new FolderBrowser(native(folder, IUrl::kFolder)));
    auto window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(480, 200));
    auto view = SharedPtr<IView>::adopt(browser->createView("Browser", Variant(), {0, 0, 480, 200}));
    ASSERT_TRUE(view);
    window->setContent(View::fromIView(view.get()));
    // Gives work that the view posted to the main loop its turn before nodes are looked up. The
    // tests with a view do this after setting the window's content.
    GetMainLoop().pump(0);
    BrowserNode* node = browser->findNode(CString(("root/" + folder.filename().string()).c_str()), true);
    ASSERT_TRUE(node);
    // The node has the focus before the command, so the focus has to move for the last check to
    // hold.
    ASSERT_TRUE(browser->setFocusNode(node, true));

    GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
    CommandMsg newFolder{CString("Browser"), CString("New Folder"), nullptr, 0};
    EXPECT_TRUE(node->interpretCommand(newFolder, nullptr));
    EXPECT_TRUE(fs::is_directory(folder / "New folder (2)"));
    ASSERT_FALSE(browser->focused.empty());
    // The last entry is compared rather than the whole record, as listing the folder again may
    // report other focus changes on the way to the new folder.
    EXPECT_EQ(browser->focused.back(), "New folder (2)");
}

TEST_F(FileNodesTest, PathsBelowAFolderResolveToTheNodesTheBrowserHolds)
{
    makeSample();
    fs::create_directories(folder / "A" / "inner");
    auto browser = SharedPtr<FolderBrowser>::adopt(new FolderBrowser(native(folder, IUrl::kFolder)));
    const std::string top = "root/" + folder.filename().string();

    // Without views a listing's node stays alive for the caller.
    BrowserNode* alone = browser->findNode(CString((top + "/A/inner").c_str()), false);
    ASSERT_TRUE(alone);
    EXPECT_EQ(text(alone->getTitle()), "inner");
    EXPECT_EQ(text(alone->getParent()->getTitle()), "A");

    auto window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(480, 200));
    auto view = SharedPtr<IView>::adopt(browser->createView("Browser", Variant(), {0, 0, 480, 200}));
    ASSERT_TRUE(view);
    window->setContent(View::fromIView(view.get()));
    GetMainLoop().pump(0);
    TreeView& tree = *browser->getTreeView();

    // Collapsed folders are looked into without being opened, and the nodes are the tree's.
    BrowserNode* inner = browser->findNode(CString((top + "/A/inner").c_str()), false);
    ASSERT_TRUE(inner);
    EXPECT_EQ(text(inner->getTitle()), "inner");
    // Two look-ups give the same pointer. Callers may compare nodes by address as long as the
    // folder is not listed again in between.
    EXPECT_EQ(inner, browser->findNode(CString((top + "/A/inner").c_str()), false)) << "held, not made anew";
    // A negative row means that the tree shows no such item. The look-up must find the node
    // without changing what the user sees.
    EXPECT_LT(tree.findRow(browserItemOf(inner)), 0) << "not opened";
    // Focusing it opens A, which lists A anew: the focus goes to the tree's node of that path.
    ASSERT_TRUE(browser->setFocusNode(inner, true));
    // Read back from the tree's focused row and compared by title, not with the old pointer: A has
    // been listed anew, so the node found earlier need not be the one the tree now holds.
    BrowserNode* focused = browser->nodeForViewItem(&tree, tree.getRowItem(tree.getFocusRow()));
    ASSERT_TRUE(focused);
    EXPECT_EQ(text(focused->getTitle()), "inner");
    EXPECT_EQ(browser->getListFolder(), focused);
    // The first parts of the path exist and the last does not. The answer is null and not the
    // deepest folder that was found.
    EXPECT_EQ(browser->findNode(CString((top + "/A/none").c_str()), true), nullptr);

    // A file is a row of the list while its folder is focused.
    BrowserNode* directory = browser->findNode(CString(top.c_str()), true);
    // The list shows the content of the focused folder. The focus is moved from inner to the top
    // folder first, so that b.txt gets a row in the list.
    ASSERT_TRUE(browser->setFocusNode(directory, true));
    BrowserNode* file = browser->findNode(CString((top + "/b.txt").c_str()), false);
    ASSERT_TRUE(file);
    EXPECT_GE(browser->getListModel().indexOf(file), 0);
    EXPECT_EQ(file->getParent(), directory);
}

TEST_F(FileNodesTest, FilesDroppedOnAFolderNodeMoveWithinTheVolumeAndCopyWithAModifier)
{
    makeSample();
    fs::create_directories(folder / "A" / "inner");
    auto browser = SharedPtr<FolderBrowser>::adopt(new FolderBrowser(native(folder, IUrl::kFolder)));
    auto window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(480, 200));
    auto view = SharedPtr<IView>::adopt(browser->createView("Browser", Variant(), {0, 0, 480, 200}));
    ASSERT_TRUE(view);
    window->setContent(View::fromIView(view.get()));
    GetMainLoop().pump(0);
    const std::string top = "root/" + folder.filename().string();
    // Focusing inner opens A, so that the rows of A and of inner exist. The points computed below
    // need a row for their target.
    ASSERT_TRUE(browser->setFocusNode(browser->findNode(CString((top + "/A/inner").c_str()), true), true));
    TreeView& tree = *browser->getTreeView();
    // Turns a path below the folder into a point in window coordinates: the tree's corner plus the
    // middle of the row's height. With a tree at top 10 and a row from 20 to 40, y is 10 + 30 =
    // 40.
    auto over = [&](const char* path)
    {
        const int32 row = tree.findRow(browserItemOf(browser->findNode(CString((top + path).c_str()), true)));
        const Rect r = tree.getRowRect(row);
        const Rect at = tree.getWindowRect();
        return Point{at.left + r.left + 40, at.top + (r.top + r.bottom) / 2};
    };
    auto dragOf = [&](std::initializer_list<fs::path> paths)
    {
        // The type of each item is read from the disk, so the paths must exist when the drag is
        // made. A drag built after its file had moved away would call a folder a file.
        auto drag = makeShared<DragSession>();
        for (const fs::path& each : paths)
            drag->addItem(static_cast<IUrl*>(
                makeShared<Url>(native(each, fs::is_directory(each) ? IUrl::kFolder : IUrl::kFile)).get()));
        return drag;
    };

    // What a drag over each folder would do.
    struct Case
    {
        std::initializer_list<fs::path> items;
        const char* target;
        int32 keys;
        int32 result;
    };
    const fs::path a = folder / "A", b = folder / "b.txt";
    // Source and target share a volume here, so moving is the default and either modifier turns it
    // into a copy. The refused rows need a comparison of paths: b.txt already lies in the top
    // folder, and A/inner lies below A.
    for (const Case& each :
         {Case{{b}, "/A", 0, IDragSession::kDropMove}, Case{{b}, "/A", kShiftKey, IDragSession::kDropCopy},
          Case{{b}, "/A", kCommandKey, IDragSession::kDropCopy},
          Case{{b}, "", 0, IDragSession::kDropNone},         // where it is already
          Case{{a}, "/A", 0, IDragSession::kDropNone},       // into itself
          Case{{a}, "/A/inner", 0, IDragSession::kDropNone}, // into a sub-folder
          Case{{a}, "/c", 0, IDragSession::kDropMove}, Case{{b, a}, "/c", 0, IDragSession::kDropMove}})
    {
        SharedPtr<DragSession> drag = dragOf(each.items);
        // The keys are set before the drag reaches the tree, because the result is worked out
        // while the target handles the drag.
        drag->setKeyState(each.keys);
        drag->dragTo(&tree, over(each.target));
        EXPECT_EQ(drag->getResult(), each.result)
            << each.items.begin()->filename() << " to \"" << each.target << "\" with keys " << each.keys;
        // Leaves the tree with no view under the drag, so that the next round starts without a
        // target left over from this one.
        drag->dragTo(nullptr, {});
    }

    // Copy with the modifier, then move: the file reaches the folders.
    SharedPtr<DragSession> copy = dragOf({b});
    copy->setKeyState(kShiftKey);
    // The copy comes first because it leaves b.txt where it is. The move after it needs the file
    // as its source.
    copy->dropAt(&tree, over("/c"));
    EXPECT_TRUE(fs::exists(folder / "c" / "b.txt"));
    EXPECT_TRUE(fs::exists(b));
    SharedPtr<DragSession> move = dragOf({b});
    // The point is computed again rather than reused: the first drop changed the folder's content,
    // and the rows may have moved since.
    move->dropAt(&tree, over("/A"));
    EXPECT_TRUE(fs::exists(a / "b.txt"));
    EXPECT_FALSE(fs::exists(b));
    // A drop on a row that takes nothing does nothing.
    SharedPtr<DragSession> refused = dragOf({a});
    refused->dropAt(&tree, over("/A/inner"));
    // Both sides are checked: the folder is still where it was, and nothing named A has appeared
    // in its own sub-folder.
    EXPECT_TRUE(fs::is_directory(a));
    EXPECT_FALSE(fs::exists(a / "inner" / "A"));
}

TEST_F(FileNodesTest, RenamingAFileToAnotherTypeListsTheFolderAgainAndFocusesItUnderItsNewName)
{
    makeFile("a.txt");
    makeFile("b.txt");
    auto browser = SharedPtr<FolderBrowser>::adopt(new FolderBrowser(native(folder, IUrl::kFolder)));
    // Replaces the options from the constructor, before the view is made. With leaves in the tree
    // the files are tree nodes themselves and not just rows of the list.
    browser->setOptions(Browser::kShowListView | Browser::kShowLeavesInTree);
    auto window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(480, 200));
    auto view = SharedPtr<IView>::adopt(browser->createView("Browser", Variant(), {0, 0, 480, 200}));
    ASSERT_TRUE(view);
    window->setContent(View::fromIView(view.get()));
    GetMainLoop().pump(0);
    const std::string top = "root/" + folder.filename().string();
    struct Case
    {
        const char* from;
        bool showExtension;
        const char* typed;
        const char* focused; // the browser's focus afterwards ("" for unchanged)
        std::vector<std::string> files;
    };
    // The rows build on each other. First a.txt becomes a.wav, a change of type that lists the
    // folder again. Then b.txt with "c" typed and the extension hidden keeps its type and becomes
    // c.txt, and no focus change is reported.
    for (const Case& each : {Case{"a.txt", true, "a.wav", "a.wav", {"a.wav", "b.txt"}},
                             Case{"b.txt", false, "c", "", {"a.wav", "c.txt"}}})
    {
        BrowserNode* node = browser->findNode(CString((top + "/" + each.from).c_str()), true);
        ASSERT_TRUE(node) << each.from;
        CommandMsg rename{CString("Browser"), CString("Rename File"), nullptr, CommandMsg::kCheckOnly};
        EXPECT_TRUE(node->interpretCommand(rename, nullptr));
        rename.flags = 0;
        // The hook plays the user: it is called with the dialog's content and fills in the fields,
        // while the queued answer closes the dialog. It has to be set before the command is run.
        SetHeadlessDialogHook(
            [&](HeadlessWindow&, View& content)
            {
                // The extension is shown before the name is entered, since that choice decides
                // what the typed text means: "a.wav" is then the whole name, while "c" without it
                // leaves ".txt" in place.
                if (each.showExtension)
                    static_cast<Control*>(content.findChild("Show Extension"))
                        ->getParameter()
                        ->setValue(Variant(int32(1)), true);
                static_cast<Control*>(content.findChild("Name"))
                    ->getParameter()
                    ->fromString(String::fromUTF8(each.typed), true);
            });
        GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
        // Finding the node may have moved the focus already. Clearing the record here leaves the
        // changes that the rename itself causes.
        browser->focused.clear();
        EXPECT_TRUE(node->interpretCommand(rename, nullptr));
        // The hook refers to this round's row and would outlive it. It is also process-wide, so a
        // dialog of a later test would run it.
        SetHeadlessDialogHook(nullptr);
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files.push_back(entry.path().filename().string());
        // A directory iterator promises no order, so the names are sorted before they are
        // compared.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, each.files);
        EXPECT_EQ(browser->focused.empty() ? "" : browser->focused.back(), each.focused) << each.from;
        BrowserNode* renamed = browser->findNode(CString((top + "/" + each.files.back()).c_str()), false);
        ASSERT_TRUE(renamed);
        // The title and the URL are separate data of a node. The last part of the path is compared
        // as well, so that a node with a fresh title but an outdated URL is noticed.
        const std::string path = text(static_cast<FileNode*>(renamed)->getUrlObject().getPath());
        EXPECT_EQ(path.substr(path.rfind('/') + 1), each.files.back());
    }
}

TEST_F(FileNodesTest, TheContextMenuOffersRevealNewFolderRenameAndDeleteByKindAndContext)
{
    makeSample();
    const Url folderUrl = native(folder / "A", IUrl::kFolder);
    const Url fileUrl = native(folder / "b.txt", IUrl::kFile);
    const Url remote(String("https://example.com/b.txt"), IUrl::kFile);
    // The command's name contains a slash itself. In the recorded form the category is the part
    // before the first slash, and the title starts at "Show in File Manager".
    const std::string reveal = "Browser/Show in Explorer/Finder Show in File Manager";
    const std::string newFolder = "Browser/New Folder New Folder...";

    struct Case
    {
        bool directory;
        const Url* url;
        const char* contextId;
        std::vector<std::string> items;
    };
    // Within the context "TreeRoot" the entries to rename and delete are gone for both kinds,
    // while creating and revealing stay. The vectors also fix the order of the entries.
    const std::vector<Case> cases = {
        {true,
         &folderUrl,
         "",
         {newFolder, reveal, "Browser/Rename File Rename Folder...", "Edit/Delete Delete Folder..."}},
        {true, &folderUrl, "TreeRoot", {newFolder, reveal}},
        {false, &fileUrl, "", {reveal, "Browser/Rename File Rename File...", "Edit/Delete Delete File..."}},
        {false, &fileUrl, "TreeRoot", {reveal}},
        // Nothing on this computer to reveal.
        {false, &remote, "TreeRoot", {}},
        {false, nullptr, "", {}},
    };
    for (const Case& each : cases)
    {
        SharedPtr<FileNode> node = each.directory ? SharedPtr<FileNode>::adopt(new DirectoryNode(each.url))
                                                  : SharedPtr<FileNode>::adopt(new FileNode(each.url));
        auto menu = makeShared<MenuRecorder>();
        // Set before the node is asked, as the node reads the context while it adds its entries.
        menu->setContextId(each.contextId);
        // The result is success even when nothing was added, as for the node without a URL. An
        // empty menu is not an error.
        EXPECT_EQ(node->appendContextMenu(*menu, nullptr), kResultOk);
        EXPECT_EQ(menu->items, each.items)
            << (each.url ? text(each.url->getPath()) : "no URL") << " in \"" << each.contextId << "\"";
    }
}

TEST_F(FileNodesTest, ShowInExplorerOpensTheFolderThatHoldsTheNodeAndOpeningStartsTheFile)
{
    makeSample();
    Script shell(GetSystemShell());
    // Stops the test here if the shell is the real one. Going on would open windows on the desktop
    // of whoever runs it.
    ASSERT_TRUE(shell.isHeadless());
    const Url fileUrl = native(folder / "b.txt", IUrl::kFile);
    FileNode file(&fileUrl);
    CommandMsg reveal{CString("Browser"), CString("Show in Explorer/Finder"), nullptr, 0};
    EXPECT_TRUE(file.interpretCommand(reveal, nullptr));
    EXPECT_TRUE(file.openNode());

    const Url folderUrl = native(folder / "A", IUrl::kFolder);
    DirectoryNode directory(&folderUrl);
    EXPECT_TRUE(directory.interpretCommand(reveal, nullptr));
    // False tells the caller that the node did not open itself. No request reaches the shell
    // either, as the list at the end shows.
    EXPECT_FALSE(directory.openNode()) << "folders open in the browser";

    // An empty selection differs from none: with a null pointer the command works on the node
    // itself, while a list without the node in it refuses.
    ObjectArray noSelection;
    EXPECT_FALSE(file.interpretCommand(reveal, &noSelection));
    file.setFlags(file.getFlags() & ~FileNode::kCanShowInExplorer);
    EXPECT_FALSE(file.interpretCommand(reveal, nullptr));

    const int32 open = ISystemShell::kOpenRequest;
    // One request for each call that succeeded, in the order of the calls. Both reveals name the
    // containing or shown folder's path as text, and the refused calls add nothing.
    EXPECT_EQ(shell.requests(), (std::vector<Request>{{open, folder.string()},
                                                      {open, (folder / "b.txt").string()},
                                                      {open, (folder / "A").string()}}));
}

TEST_F(FileNodesTest, TheBrowserShowsTheListingOfTheFolder)
{
    makeSample();
    makeFile("Take 1.wav");
    auto browser = SharedPtr<FolderBrowser>::adopt(new FolderBrowser(native(folder, IUrl::kFolder)));
    // The node is looked up and made the root before there is a view, so this also covers a view
    // that is created on a browser already set up.
    BrowserNode* node = browser->findNode(CString(("root/" + folder.filename().string()).c_str()), true);
    ASSERT_TRUE(node);
    browser->setRootNode(node, false, true);
    browser->setFocusNode(node, true);

    auto window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(480, 200));
    auto view = SharedPtr<IView>::adopt(browser->createView("Browser", Variant(), {0, 0, 480, 200}));
    ASSERT_TRUE(view);
    window->setContent(View::fromIView(view.get()));
    GetMainLoop().pump(0);
    EXPECT_EQ(browser->getListModel().countNodes(), 4); // A, c, b.txt, Take 1.wav
    // The framework's theme has the icons: folders, text, audio by its extension.
    for (int32 row = 0; row < 4; ++row)
        EXPECT_NE(browser->getListModel().getItemIcon(ItemIndex::fromRow(row)), nullptr) << "row " << row;
    const std::string png = std::string(ZYK_BROWSER_PNG_DIR) + "/file-browser-listing.png";
    // A picture from an earlier run would satisfy the check for existence even if drawing had
    // failed, so it is removed first.
    fs::remove(png);
    ASSERT_TRUE(window->renderToPng(png.c_str()));
    EXPECT_TRUE(fs::exists(png));
}

TEST_F(FileNodesTest, IconsFollowTheThemesImageNamesByKindOfItem)
{
    const Url folderUrl = native(folder, IUrl::kFolder);
    struct Case
    {
        // Holds a reference to the names and does not own them. The lists below are therefore
        // named variables, which live as long as the table does.
        std::initializer_list<const char*> images; // what the theme has
        // The answer carries a reference for the caller, which iconName() gives back. A null
        // answer is allowed and reads as "-".
        std::function<IUnknown*(IFileIconProvider&)> ask;
        std::string expected;
    };
    // The type's description stays empty, because these rows are about the extension and the MIME
    // type alone.
    const auto fileType = [](const char* extension, const char* mime)
    { return FileType(String(), String::fromUTF8(extension), String::fromUTF8(mime)); };
    const std::initializer_list<const char*> standard = {"folderIcon", "openFolderIcon", "FileIcon:unknown"};
    const std::initializer_list<const char*> wavOnly = {"folderIcon", "openFolderIcon", "FileIcon:unknown",
                                                        "FileIcon:WAV"};
    const std::initializer_list<const char*> audioOnly = {"folderIcon", "FileIcon:unknown", "FileIcon:audio"};
    const std::initializer_list<const char*> volumes = {
        "folderIcon",         "VolumeIcon:Local",       "VolumeIcon:Remote",
        "VolumeIcon:Optical", "VolumeIcon:List",        "VolumeIcon:Removable",
        "VolumeIcon:Package", "VolumeIcon:PackageList", "VolumeIcon:"};
    // With the wav-only theme, "aiff" finds neither an image for its extension nor
    // "FileIcon:audio" and ends at unknown. A MIME type without a slash, "audio", counts as its
    // own major part. The extension is matched in capitals, so "Take 1.Wav" finds "FileIcon:WAV".
    const std::vector<Case> cases = {
        // Known types: by extension first, then by the MIME type's major part; else unknown.
        {wavOnly, [&](auto& p) { return p.getFileTypeIcon(fileType("wav", "audio/wav"), 0); },
         "FileIcon:WAV"},
        {wavOnly, [&](auto& p) { return p.getFileTypeIcon(fileType("aiff", "audio/aiff"), 0); },
         "FileIcon:unknown"},
        {audioOnly, [&](auto& p) { return p.getFileTypeIcon(fileType("wav", "audio/wav"), 0); },
         "FileIcon:audio"},
        {audioOnly, [&](auto& p) { return p.getFileTypeIcon(fileType("wav", "audio"), 0); },
         "FileIcon:audio"},
        {wavOnly, [&](auto& p) { return p.getFileNameIcon(String("Take 1.Wav"), 0); }, "FileIcon:WAV"},
        {wavOnly, [&](auto& p) { return p.getFileNameIcon(String("README"), 0); }, "FileIcon:unknown"},
        {{}, [&](auto& p) { return p.getFileNameIcon(String("a.wav"), 0); }, "-"},
        // Folders: closed, open, or none when no fallback is wanted.
        {standard, [&](auto& p) { return p.getUrlIcon(folderUrl, 0); }, "folderIcon"},
        {standard, [&](auto& p) { return p.getUrlIcon(folderUrl, IFileIconProvider::kOpenFolder); },
         "openFolderIcon"},
        {standard, [&](auto& p) { return p.getUrlIcon(folderUrl, IFileIconProvider::kNoFallback); }, "-"},
        // Volume kinds; types 0 and 1 are both local, an unknown one asks for "VolumeIcon:" alone.
        {volumes, [&](auto& p) { return p.getVolumeIcon(0, 0); }, "VolumeIcon:Local"},
        {volumes, [&](auto& p) { return p.getVolumeIcon(1, 0); }, "VolumeIcon:Local"},
        {volumes, [&](auto& p) { return p.getVolumeIcon(2, 0); }, "VolumeIcon:Remote"},
        {volumes, [&](auto& p) { return p.getVolumeIcon(3, 0); }, "VolumeIcon:Optical"},
        {volumes, [&](auto& p) { return p.getVolumeIcon(4, 0); }, "VolumeIcon:Removable"},
        {volumes, [&](auto& p) { return p.getVolumeIcon(5, 0); }, "VolumeIcon:Package"},
        {volumes, [&](auto& p) { return p.getVolumeIcon(-1, 0); }, "VolumeIcon:List"},
        {volumes, [&](auto& p) { return p.getVolumeIcon(-2, 0); }, "VolumeIcon:PackageList"},
        {volumes, [&](auto& p) { return p.getVolumeIcon(9, 0); }, "VolumeIcon:"},
        // A native URL with an empty path is the list of volumes.
        {volumes, [&](auto& p) { return p.getUrlIcon(Url(String("file:///"), IUrl::kFolder), 0); },
         "VolumeIcon:List"},
        // A theme without volume images shows folder icons.
        {standard, [&](auto& p) { return p.getVolumeIcon(1, 0); }, "folderIcon"},
        {standard, [&](auto& p) { return p.getVolumeIcon(4, IFileIconProvider::kOpenFolder); },
         "openFolderIcon"},
    };
    for (size_t i = 0; i < cases.size(); i++)
    {
        // Theme and provider are new for every row. Nothing a provider remembers from one theme
        // can answer for another.
        auto theme = makeShared<ImageTheme>(cases[i].images);
        auto provider = SharedPtr<FileIconProvider>::adopt(new FileIconProvider(theme.get()));
        EXPECT_EQ(iconName(cases[i].ask(*provider)), cases[i].expected) << "case " << i;
    }
}

TEST_F(FileNodesTest, CustomFolderIconsAreKeptOncePerFolderAndAPlugInAsksTheMainProgramSecond)
{
    const Url folderUrl = native(folder, IUrl::kFolder);
    auto theme = makeShared<ImageTheme>(std::initializer_list<const char*>{"folderIcon"});
    auto provider = SharedPtr<FileIconProvider>::adopt(new FileIconProvider(theme.get()));
    auto first = makeShared<NamedImage>("first");
    auto second = makeShared<NamedImage>("second");
    provider->setFolderIcon(folderUrl, first.get());
    // Setting an icon for the same folder again replaces the first one, and null takes it away.
    // With kNoFallback the plain folder icon is kept out of the answer, so that the custom icon's
    // presence can be seen.
    provider->setFolderIcon(folderUrl, second.get());
    EXPECT_EQ(iconName(provider->getUrlIcon(folderUrl, IFileIconProvider::kNoFallback)), "second");
    provider->setFolderIcon(folderUrl, nullptr);
    EXPECT_EQ(iconName(provider->getUrlIcon(folderUrl, IFileIconProvider::kNoFallback)), "-");
    EXPECT_EQ(iconName(provider->getUrlIcon(folderUrl, 0)), "folderIcon");

    // A plug-in's theme without a folder icon: the main program's answers; custom icons go there.
    auto pluginTheme = makeShared<ImageTheme>(std::initializer_list<const char*>{"FileIcon:WAV"});
    auto plugin = SharedPtr<FileIconProvider>::adopt(new FileIconProvider(pluginTheme.get()));
    // The order of the arguments is the order of asking: the plug-in's own provider first, then
    // the main program's. Its wav image therefore comes from its own theme, while the folder icon
    // comes from the other.
    auto icons = SharedPtr<FileIcons>::adopt(new FileIcons(plugin.get(), provider.get()));
    EXPECT_EQ(iconName(icons->getUrlIcon(folderUrl, 0)), "folderIcon");
    EXPECT_EQ(iconName(icons->getFileNameIcon(String("a.wav"), 0)), "FileIcon:WAV");
    // The icon goes to the second provider when there is one, as the next two lines show, so a
    // folder's custom icon is held in one place.
    icons->setFolderIcon(folderUrl, first.get());
    EXPECT_EQ(iconName(provider->getUrlIcon(folderUrl, IFileIconProvider::kNoFallback)), "first");
    EXPECT_EQ(iconName(plugin->getUrlIcon(folderUrl, IFileIconProvider::kNoFallback)), "-");
    // In the main program there is no second provider.
    auto alone = SharedPtr<FileIcons>::adopt(new FileIcons(plugin.get(), nullptr));
    EXPECT_EQ(iconName(alone->getUrlIcon(folderUrl, 0)), "-");
}

TEST_F(FileNodesTest, TheDesktopDocumentsAndContentFoldersHaveIconsAndTheContentFolderIsFollowed)
{
    const fs::path desk = folder / "Desk", docs = folder / "Docs", moved = folder / "Moved";
    const char* keep = std::getenv("XDG_DOCUMENTS_DIR");
    // Copied at once, since the pointer from getenv() may become invalid or change its content as
    // soon as the variable is set anew.
    const std::string before = keep ? keep : "";
    ::setenv("XDG_DESKTOP_DIR", desk.c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    // Asks the system at the time of the call, so the answer depends on the environment variables
    // as they are then. The same code is asked before and after the move and gives two folders.
    auto location = [](uint32 code)
    {
        char path[4096] = {};
        EXPECT_EQ(GetSystem().getLocation(path, sizeof(path), code), kResultOk);
        return native(path, IUrl::kFolder);
    };
    const Url content = location(ISystem::kContentFolder);
    auto theme = makeShared<ImageTheme>(std::initializer_list<const char*>{
        "folderIcon", "FolderIcon:Desktop", "FolderIcon:UserDocuments", "FolderIcon:UserContent"});
    // Made after the variables are set, because the provider keeps the locations it has read and
    // does not look them up for each icon.
    auto provider = SharedPtr<FileIconProvider>::adopt(new FileIconProvider(theme.get()));
    struct Case
    {
        Url url;
        std::string icon;
    };
    // The last row is the parent of these special folders. It gets no icon, so the comparison is
    // about the exact folder and not about everything around it.
    for (const Case& each :
         {Case{native(desk, IUrl::kFolder), "FolderIcon:Desktop"},
          Case{native(docs, IUrl::kFolder), "FolderIcon:UserDocuments"},
          Case{content, "FolderIcon:UserContent"}, Case{native(folder, IUrl::kFolder), "-"}})
        EXPECT_EQ(iconName(provider->getUrlIcon(each.url, IFileIconProvider::kNoFallback)), each.icon)
            << text(each.url.getPath());

    // The content folder moves: read again when the system says so.
    ::setenv("XDG_DOCUMENTS_DIR", moved.c_str(), 1);
    const Url movedContent = location(ISystem::kContentFolder);
    // The system already answers with the new folder, while the provider still goes by the one it
    // read earlier. This is the state that the signal has to end.
    EXPECT_EQ(iconName(provider->getUrlIcon(movedContent, IFileIconProvider::kNoFallback)), "-");
    AtomSignal systemInformation("Zyk.SystemInformation");
    Message changed("ContentLocationChanged");
    // The icons are checked right after this line without a turn of the main loop, so the provider
    // has to hear the signal during the call.
    systemInformation.signal(changed);
    EXPECT_EQ(iconName(provider->getUrlIcon(movedContent, IFileIconProvider::kNoFallback)),
              "FolderIcon:UserContent");
    // The old folder loses its icon when the new one gets it: the location is replaced and not
    // added.
    EXPECT_EQ(iconName(provider->getUrlIcon(content, IFileIconProvider::kNoFallback)), "-");

    ::unsetenv("XDG_DESKTOP_DIR");
    // The expectations above do not leave the test when they fail, so this point is reached and
    // later tests see the documents variable as it was, including the case that it was not set.
    if (keep)
        ::setenv("XDG_DOCUMENTS_DIR", before.c_str(), 1);
    else
        ::unsetenv("XDG_DOCUMENTS_DIR");
}

TEST_F(FileNodesTest, TheMainProgramsProviderIsReachedThroughThePlugInManager)
{
    // The result is not used. The call makes sure the icons exist before the plug-in manager is
    // asked for their class.
    FileIcons::instance();
    void* created = nullptr;
    ASSERT_EQ(GetPlugInManager().createInstance(FileIconsPrivate::kClass.getClassID(), IFileIconProvider::iid,
                                                &created),
              kResultOk);
    // The created object comes with a reference, which the pointer takes over. The cast is right
    // because the interface asked for was IFileIconProvider.
    auto host = SharedPtr<IFileIconProvider>::adopt(static_cast<IFileIconProvider*>(created));
    // Creating an instance of this class hands out the one shared object. The addresses are
    // compared as the same interface, because an object can have a different address for each of
    // its bases.
    EXPECT_EQ(host.get(), static_cast<IFileIconProvider*>(&FileIconsPrivate::instance()));
    // The framework theme's folder icon.
    auto icon = SharedPtr<IUnknown>::adopt(host->getUrlIcon(native(folder, IUrl::kFolder), 0));
    EXPECT_TRUE(icon);
}

namespace
{

// Collects the hits' paths below a folder, sorted.
class PathSink final : public RefCounted<ISearchResultSink>
{
public:
    // The slash belongs to the prefix, so that what remains is a relative path: "/tmp/x/A/Takes"
    // below "/tmp/x" becomes "A/Takes".
    explicit PathSink(const fs::path& below) : prefix(below.string() + "/") {}
    // The sink takes over a reference with each result and has to release it, also when the result
    // is no URL or its path does not fit.
    void addResult(IUnknown* result) override
    {
        UnknownPtr<IUrl> url{result};
        char path[4096] = {};
        // Cuts off as many characters as the prefix has, without comparing them. The hits must
        // therefore lie below the folder given to the constructor.
        if (url && url->toUtf8Path(path, sizeof(path)))
            found.push_back(std::string(path).substr(prefix.size()));
        result->release();
    }
    // Results delivered in batches are ignored. A search that used this way would show up as
    // missing hits and not as an error.
    void addResults(IUnknownList&) override {}
    void setPaginationNeeded(bool) override {}
    // A search promises no order for its hits. They are sorted in place by byte value, so capitals
    // come before small letters.
    std::vector<std::string> sorted()
    {
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    std::string prefix;
    std::vector<std::string> found;
};

// Makes a folder node (a NamedDirectoryNode) of every folder named "*.bundle" and a plain
// node of every ".preset" file.
// The factory list keeps its factories for the whole process: the test's factory answers only
// while the test that added it runs, so that a repeated run starts as the first did.
bool bundleFactoryAnswers = false;

// Claims items by the end of their name. A listing takes the node from here for a claimed item and
// makes its own file or directory node for the others.
class BundleFactory final : public FileNodeFactory
{
public:
    bool canCreateNode(const IUrl& url) override
    {
        // Checked first, so that in other tests a folder that happens to be named this way is
        // listed as usual.
        if (!bundleFactoryAnswers)
            return false;
        String name;
        // The name is needed with its extension here, as that is what is matched. createNode()
        // asks without it, so that "Warm.preset" is titled "Warm".
        url.getName(name, true);
        const std::string text = name.toUtf8();
        return text.ends_with(".bundle") || text.ends_with(".preset");
    }
    BrowserNode* createNode(const IUrl& url) override
    {
        // A folder gets a kind of DirectoryNode, so it can be listed and can take on the filter of
        // the folder above. The plain node for a preset has neither a URL nor children of its own.
        if (url.getType() == IUrl::kFolder)
            return new NamedDirectoryNode(&url);
        String name;
        url.getName(name, false);
        return new BrowserNode(name);
    }
};

} // namespace

TEST_F(FileNodesTest, AFolderSearchesBelowItselfWithItsTitleIconAndFilter)
{
    makeSample();
    fs::create_directories(folder / "A" / "Takes");
    std::ofstream(folder / "A" / "Takes" / "take 2.wav") << "x";
    std::ofstream(folder / "A" / "take 1.wav") << "x";
    // Has a matching name and type but lies in a dot-folder. Its absence from the hits shows that
    // the search does not go into hidden folders.
    std::ofstream(folder / ".git" / "take.wav") << "x";
    auto filter = makeShared<FileTypeFilter>();
    filter->addFileType(FileType(String("Wave"), String("wav"), String("audio/wav")));
    const Url url = native(folder, IUrl::kFolder);
    auto node = SharedPtr<DirectoryNode>::adopt(new DirectoryNode(&url, nullptr, filter.get()));
    UnknownPtr<ISearchProvider> provider{node->getSearchProvider()};
    ASSERT_TRUE(provider);
    // The node makes the provider once and keeps it, so two requests meet in the same object.
    EXPECT_EQ(provider.get(), UnknownPtr<ISearchProvider>(node->getSearchProvider()).get()) << "one per node";
    EXPECT_EQ(text(provider->getTitle()), folder.filename().string());
    EXPECT_TRUE(provider->getSearchLocation().isEqualUrl(url, false));
    EXPECT_NE(provider->getIcon(), nullptr) << "the closed folder icon";
    EXPECT_EQ(provider->getResultFilter(), filter.get());

    // Ignoring case, so that the folder "Takes" is a hit as well.
    auto description = SharedPtr<SearchDescription>::adopt(
        createSearchDescription(url, String("take"), ISearchDescription::kIgnoreCase));
    auto searcher = SharedPtr<ISearcher>::adopt(provider->createSearcher(*description));
    ASSERT_TRUE(searcher);
    auto sink = makeShared<PathSink>(folder);
    // The search is done when the call returns: the sink is read on the next line without waiting
    // or running the main loop.
    EXPECT_EQ(searcher->find(*sink, nullptr), kResultOk);
    // Takes comes before "take 1.wav" because of the byte order, where "T" is 84 and "t" is 116.
    // The folder is a hit by its name although the filter knows wav files alone.
    EXPECT_EQ(sink->sorted(), (std::vector<std::string>{"A/Takes", "A/Takes/take 2.wav", "A/take 1.wav"}));

    // A folder's hit gets the closed folder icon, a file's none from here.
    auto folderHit = SharedPtr<SearchResultNode>::adopt(
        new SearchResultNode(native(folder / "A" / "Takes", IUrl::kFolder)));
    String category;
    const Url takes = native(folder / "A" / "Takes", IUrl::kFolder);
    // Null is no failure here. The provider sets the folder icon on the node that is passed in,
    // which the check after this one reads back.
    EXPECT_EQ(provider->describeResult(static_cast<IBrowserNode*>(folderHit.get()), category,
                                       static_cast<IUrl*>(const_cast<Url*>(&takes))),
              nullptr);
    EXPECT_NE(folderHit->getIcon(), nullptr);
}

TEST_F(FileNodesTest, FactoriesMakeTheirOwnNodesInListingsAndNamedFoldersKeepTheirPathName)
{
    makeSample();
    fs::create_directory(folder / "Kit.bundle");
    makeFile("Warm.preset");
    FileNodeFactoryList& factories = FileNodeFactoryList::instance();
    const Url preset = native(folder / "Warm.preset", IUrl::kFile);
    // Asked before the factory is added, so that the later yes can be put down to this factory and
    // not to one that was there already.
    EXPECT_FALSE(factories.canCreateNode(preset));
    // The list takes over the new factory, so the test must not free it.
    factories.addFactory(new BundleFactory);
    bundleFactoryAnswers = true;
    // Done by a destructor because a failed ASSERT leaves the test early. A plain assignment at
    // the end would then be skipped and the factory would go on answering in later tests.
    struct Silence
    {
        ~Silence() { bundleFactoryAnswers = false; }
    } silenceAtTheEnd;
    EXPECT_TRUE(factories.canCreateNode(preset));

    auto filter = makeShared<FileTypeFilter>();
    filter->addFileType(FileType(String("Preset"), String("preset"), String()));
    const Url url = native(folder, IUrl::kFolder);
    DirectoryNode node(&url, nullptr, filter.get());
    ObjectArray listed;
    listed.setOwnsObjects(true);
    ASSERT_TRUE(node.getSubNodes(listed, TreeViewNode::kAllNodes));
    // The order shows that case is ignored: by byte value "Kit.bundle" would come before "c". The
    // node titled "Warm" follows as a file, and b.txt is dropped by the filter.
    EXPECT_EQ(titles(listed), (std::vector<std::string>{"A", "c", "Kit.bundle", "Warm"}));
    auto* bundle = static_cast<BrowserNode*>(listed.at(2));
    ASSERT_TRUE(bundle->isKindOf(DirectoryNode::kClass));
    EXPECT_EQ(static_cast<DirectoryNode*>(bundle)->getFilter(), filter.get())
        << "the folder's filter goes on";
    // A listing can hold nodes that are no FileNode once a factory answers. Code that goes through
    // the children has to check the class before casting to it.
    EXPECT_FALSE(static_cast<BrowserNode*>(listed.at(3))->isKindOf(FileNode::kClass));

    // A named folder's path uses the untranslated name, with "/" kept out of the path.
    ZYK_BEGIN_LOCAL_STRINGS("Browser")
    static LocalString kMyStuff("Loops/Takes");
    ZYK_END_LOCAL_STRINGS
    NamedDirectoryNode named(&url);
    MutableCString name;
    // Without a localized title the node's name in a path is the folder's own name.
    named.getNodeName(name);
    EXPECT_STREQ(name.str(), folder.filename().c_str());
    // The slash separates the parts of a path, so it cannot stay in a single node's name.
    // "Loops/Takes" becomes "Loops\Takes" there, while the title shown to the user keeps it.
    named.setLocalizedTitle(kMyStuff);
    named.getNodeName(name);
    EXPECT_STREQ(name.str(), "Loops\\Takes");
    EXPECT_EQ(text(named.getTitle()), "Loops/Takes");

    // Script: the node's file as "filePath".
    FileNode file(&preset);
    Variant value;
    ASSERT_TRUE(file.getProperty(value, CString("filePath")));
    // The property holds an object and not text, so it is asked for its IUrl interface. A null
    // result would mean that some other kind of object was stored.
    UnknownPtr<IUrl> path{value.getObject()};
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->isEqualUrl(preset, false));
}

namespace
{

// The desktop's icon theme, as a back end offers it: it knows images only.
class DesktopIcons final : public RefCounted<IFileTypeIcons>
{
public:
    // Static because the instance is made by the class factory and the test has no pointer to it.
    // It counts the look-ups, including those that find nothing.
    static inline int asked = 0;
    IUnknown* getMimeTypeIcon(const char* mimeType, int32, float) override
    {
        ++asked;
        // A search backwards from position 0 can match at the start alone, so this tests for the
        // prefix "image/" and refuses everything else.
        if (std::string(mimeType).rfind("image/", 0) != 0)
            return nullptr;
        return new NamedImage(std::string("desktop:") + mimeType);
    }
};

// Converts by way of IFileTypeIcons, so that the pointer given out as IUnknown is the one
// belonging to that interface.
IUnknown* createDesktopIcons()
{
    return static_cast<IFileTypeIcons*>(new DesktopIcons);
}

const GuiClassEntry kDesktopClasses[] = {
    {&kFileTypeIconsClassID, "UserService", "FileTypeIcons", createDesktopIcons}};

} // namespace

TEST_F(FileNodesTest, TypesTheThemeHasNoImageForShowTheDesktopsIconOnceLookedUp)
{
    auto backend = SharedPtr<IClassFactory>::adopt(CreateGuiClassFactory(kDesktopClasses, 1, "desktop"));
    // The back end has to be registered before the provider is made, because the provider gets the
    // desktop's icons during its construction.
    AddGuiBackendFactory(backend.get());
    auto theme =
        makeShared<ImageTheme>(std::initializer_list<const char*>{"FileIcon:unknown", "FileIcon:audio"});
    auto provider = SharedPtr<FileIconProvider>::adopt(new FileIconProvider(theme.get()));
    // Removed before the first icon is asked for. The provider keeps what it got, and the factory
    // list is left as it was even if a later expectation fails.
    RemoveGuiBackendFactory(backend.get());
    const auto type = [](const char* extension, const char* mime)
    { return FileType(String(), String::fromUTF8(extension), String::fromUTF8(mime)); };
    // The count is static and would otherwise go on from an earlier run of the test in the same
    // process.
    DesktopIcons::asked = 0;
    EXPECT_EQ(iconName(provider->getFileTypeIcon(type("png", "image/png"), 0)), "desktop:image/png");
    EXPECT_EQ(iconName(provider->getFileTypeIcon(type("png", "image/png"), 0)), "desktop:image/png");
    EXPECT_EQ(iconName(provider->getFileTypeIcon(type("wav", "audio/wav"), 0)), "FileIcon:audio")
        << "the skin first";
    EXPECT_EQ(iconName(provider->getFileTypeIcon(type("bin", "application/x-zyk"), 0)), "FileIcon:unknown");
    EXPECT_EQ(iconName(provider->getFileTypeIcon(type("bin", "application/x-zyk"), 0)), "FileIcon:unknown");
    // One look-up for image/png, whose second answer is remembered, and one for application/x-zyk,
    // whose failure is remembered too. The audio type is answered by the theme and does not reach
    // the desktop.
    EXPECT_EQ(DesktopIcons::asked, 2) << "once per MIME type";
}

TEST_F(FileNodesTest, TheDragDecidesByVolumeKeysAndWhetherTheSourceMayChange)
{
    // Another volume: the shared-memory file system, when this machine has it apart from ours.
    const fs::path other = fs::path("/dev/shm") / ("zyk-drag-" + std::to_string(::getpid()));
    std::error_code error;
    // Uses the form with an error code, as a machine without this folder is an expected case: the
    // rows for the other volume are then left out instead of the test ending with an exception.
    fs::create_directories(other, error);
    const bool haveOther =
        !error && !isSameVolume(native(other, IUrl::kFolder), native(folder, IUrl::kFolder));
    std::ofstream(other / "far.txt") << "x";
    makeFile("near.txt");
    makeFile("locked.txt");
    // Takes away the right to write for everybody. Whether that has an effect depends on who runs
    // the test, so the access is asked for afterwards rather than assumed.
    fs::permissions(folder / "locked.txt",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Root may write whatever the mode says: then the file's rows are left to the package's.
    const bool haveLocked = ::access((folder / "locked.txt").c_str(), W_OK) != 0;
    fs::create_directories(folder / "T");
    const Url targetUrl = native(folder / "T", IUrl::kFolder);
    auto target = makeShared<DirectoryNode>(&targetUrl);

    // A member of a package the user opened: nothing may change it, whoever runs the test.
    {
        IPackageFile* created = nullptr;
        ASSERT_EQ(OpenPackageFile(&created, NativeUrl(native(folder / "p.zip", IUrl::kFile)),
                                  IPackageFile::kCreate, nullptr),
                  kResultOk);
        auto package = SharedPtr<IPackageFile>::adopt(created);
        auto member = SharedPtr<IStream>::adopt(package->getFileSystem()->openStream(
            SystemUrl{"", "", "inside.txt"}, IFileSystem::kOpenModeCreate));
        ASSERT_TRUE(member);
        ASSERT_EQ(member->write("x", 1), 1);
        // Lets go of the member's stream before the package is written, so that no open stream is
        // left on the content being saved.
        member = nullptr;
        ASSERT_EQ(package->writeOut(), kResultOk);
    }
    const Url packageUrl = native(folder / "p.zip", IUrl::kFile);
    auto packageNode = makeShared<PackageNode>(&packageUrl);
    // The contents have to be shown before their URL can be asked for. The counterpart near the
    // end of the test closes them again.
    packageNode->setContentsShown(true);
    Url inside;
    ASSERT_TRUE(packageNode->getContentsUrl(inside));
    // Extends the URL of the contents by the member's name, giving an address inside the package
    // that a drag can carry like any other file.
    inside.descend(String("inside.txt"), IUrl::kFile);

    struct Case
    {
        Url source;
        int32 keys;
        int32 result;
        bool movable;
    };
    const int32 kCopy = IDragSession::kDropCopy, kMove = IDragSession::kDropMove;
    const Url near = native(folder / "near.txt", IUrl::kFile), far = native(other / "far.txt", IUrl::kFile),
              locked = native(folder / "locked.txt", IUrl::kFile);
    // Within the volume the default is to move, across volumes to copy, and either key turns the
    // default round. For the locked file and the package's member no key leads to a move, since
    // the source could not be removed.
    for (const Case& each : {Case{near, 0, kMove, true}, Case{near, kShiftKey, kCopy, true},
                             Case{near, kCommandKey, kCopy, true}, Case{far, 0, kCopy, true},
                             Case{far, kShiftKey, kMove, true}, Case{far, kCommandKey, kMove, true},
                             Case{locked, 0, kCopy, false}, Case{locked, kShiftKey, kCopy, false},
                             Case{locked, kCommandKey, kCopy, false}, Case{inside, 0, kCopy, false},
                             Case{inside, kShiftKey, kCopy, false}, Case{inside, kCommandKey, kCopy, false}})
    {
        // Leaves out rows this machine cannot show: a second volume may be missing, and for root
        // the locked file can be written.
        if ((each.source.isEqualUrl(far, true) && !haveOther) ||
            (each.source.isEqualUrl(locked, true) && !haveLocked))
            continue;
        String source;
        each.source.getUrl(source, false);
        SCOPED_TRACE(source.toUtf8() + " with keys " + std::to_string(each.keys));
        auto drag = makeShared<DragSession>();
        drag->addItem(static_cast<IUrl*>(makeShared<Url>(each.source).get()));
        auto handler = SharedPtr<FileDraghandler>::adopt(new FileDraghandler);
        // The order of the calls matters: prepare() reads the drag's items, on which canMove()
        // depends, and setTarget() supplies the folder that decideResult() compares them with.
        ASSERT_TRUE(handler->prepare(drag.get()));
        EXPECT_EQ(handler->canMove(), each.movable);
        ASSERT_TRUE(handler->setTarget(*target));
        EXPECT_EQ(handler->decideResult(each.keys), each.result);
        EXPECT_EQ(text(handler->getTargetText(each.keys)),
                  each.result == kCopy ? "Copy to \"T\"" : "Move to \"T\"");
        // The picture's hints: the default, then the other for each key; "Copy" alone when the
        // source may not change.
        std::vector<std::string> hints;
        for (const FileDraghandler::Hint& hint : handler->getHints())
            hints.push_back(std::to_string(hint.keys) + " " + text(hint.text));
        // Works the default back from the row's result. For near.txt with Shift the result is a
        // copy; as a key is held, the default is the opposite, "Move".
        const std::string byDefault =
            each.keys ? (each.result == kCopy ? "Move" : "Copy") : (each.result == kCopy ? "Copy" : "Move");
        const std::string turned = byDefault == "Copy" ? "Move" : "Copy";
        // Each hint reads as its key mask and its text. For near.txt that gives "0 Move", "32
        // Copy" and "16 Copy" whatever keys the row holds, as the hints show the choices and not
        // the current state.
        const std::vector<std::string> expected =
            each.movable ? std::vector<std::string>{"0 " + byDefault, "32 " + turned, "16 " + turned}
                         : std::vector<std::string>{"0 Copy"};
        EXPECT_EQ(hints, expected);
    }

    // Dropping the package's member copies it out as a plain file.
    {
        auto drag = makeShared<DragSession>();
        drag->addItem(static_cast<IUrl*>(makeShared<Url>(inside).get()));
        auto handler = SharedPtr<FileDraghandler>::adopt(new FileDraghandler);
        ASSERT_TRUE(handler->prepare(drag.get()));
        ASSERT_TRUE(handler->setTarget(*target));
        GUIDragEvent drop;
        drop.session = drag.get();
        // The drop is given to the handler directly, without a view, and no keys are set. The
        // member cannot be moved, so the default is a copy.
        EXPECT_TRUE(handler->drop(drop));
        EXPECT_TRUE(fs::is_regular_file(folder / "T" / "inside.txt"));
    }
    packageNode->setContentsShown(false);
    // This folder lies outside the fixture's temporary folder, so TearDown() does not remove it.
    fs::remove_all(other, error);
    // Comes last, so that the rows that could run have been checked before the test reports itself
    // as skipped.
    if (!haveOther)
        GTEST_SKIP() << "rows left out: another volume";
}

TEST_F(FileNodesTest, ThePathListKeepsItsFoldersInInsertionOrderWithoutDuplicates)
{
    // Lives on the stack and is not reference counted, so the list must not be left with a pointer
    // to it. It is therefore removed as an observer before the test ends.
    struct Counter final : Uncounted<IObserver>
    {
        int changes = 0;
        void notify(ISubject*, IMessage& message) override
        {
            changes += message.getID() == CString("changed");
        }
    } counter;
    auto list = makeShared<PathList>();
    list->addObserver(&counter);
    const Url b = native(folder / "b", IUrl::kFolder), a = native(folder / "a", IUrl::kFolder);
    // Changes heard one pump at a time: the signal handler merges those of one turn.
    auto changed = [&](bool done)
    {
        // The argument, such as addPath(), has already run when this line is reached. The old
        // count is still right because the change is reported during the pump that follows.
        const int before = counter.changes;
        GetMainLoop().pump(0);
        // Exactly one more message is expected: none would mean the change was not told, two that
        // it was told twice.
        return done && counter.changes == before + 1;
    };
    EXPECT_TRUE(changed(list->addPath(b)));
    EXPECT_TRUE(changed(list->addPath(a)));
    // A different Url object with the same path, so duplicates are found by comparing the URLs and
    // not the pointers.
    EXPECT_FALSE(list->addPath(native(folder / "b", IUrl::kFolder)));
    // Needed before the count is read: without this turn a message still waiting would go
    // unnoticed.
    GetMainLoop().pump(0);
    EXPECT_EQ(counter.changes, 2) << "a folder already listed changes nothing";
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->at(0)->isEqualUrl(b, true));
    EXPECT_TRUE(list->at(1)->isEqualUrl(a, true));
    // With two entries the last valid index is 1. An index equal to the count is refused and
    // leaves the list alone.
    EXPECT_FALSE(list->removePathAt(2));
    EXPECT_TRUE(changed(list->removePathAt(0)));
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->at(0)->isEqualUrl(a, true));
    EXPECT_TRUE(list->addPath(b)) << "a removed folder may come back, at the end";
    EXPECT_TRUE(list->at(1)->isEqualUrl(b, true));
    list->removeObserver(&counter);
}

// The form a dialog would make around a path list: the list over its two buttons, its controller
// the component made by its class name.
TEST_F(FileNodesTest, APathListInAFormAddsChosenDroppedAndConfirmedFoldersAndRemovesOnlyAFocusedOne)
{
    const fs::path themeFolder = folder / "paths.theme";
    fs::create_directories(themeFolder / "forms");
    std::ofstream(themeFolder / "theme.xml") << "<Theme name=\"paths\"/>";
    // The names in the form tie it to the component: the list asks its controller for the model
    // "pathList", and the buttons ask for the parameters "addPath" and "removePath". A changed
    // name on either side breaks the link.
    std::ofstream(themeFolder / "forms" / "paths.xml") << R"(<Forms>
  <Form name="Paths" size="300,140">
    <ListView name="folders" rect="0,0,300,100" model="pathList"/>
    <Button name="add" rect="0,110,100,24" param="addPath" title="Add"/>
    <Button name="remove" rect="110,110,100,24" param="removePath" title="Remove"/>
  </Form>
</Forms>)";
    std::string error;
    SharedPtr<Theme> theme = Theme::load(
        ThemeSource::openFolder(NativeUrl(native(themeFolder, IUrl::kFolder))).get(), "en", error);
    ASSERT_TRUE(theme) << error;
    auto component =
        SharedPtr<Object>::adopt(Kernel::instance().getClassRegistry().createObject("PathListComponent"));
    auto* paths = unknown_cast<PathListComponent>(static_cast<IObject*>(component.get()));
    ASSERT_TRUE(paths);
    auto list = makeShared<PathList>();
    // Set before the form is created, so that the list view finds the list behind its model from
    // the start. The test keeps its own pointer to check the content.
    paths->getModel().setPathList(list.get());
    auto form = SharedPtr<IView>::adopt(theme->createView("Paths", static_cast<IController*>(paths)));
    ASSERT_TRUE(form);
    auto window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(300, 140));
    window->setContent(View::fromIView(form.get()));
    View& content = *window->getContent();
    auto* shown = dynamic_cast<ListView*>(content.findChild("folders"));
    // Makes sure the view really got the component's model. Otherwise the rows checked below could
    // be those of some other model.
    ASSERT_TRUE(shown && shown->getModel() == static_cast<IItemModel*>(&paths->getModel()));
    auto centre = [&](const char* name)
    {
        // The middle of the control in window coordinates, as a click needs it. For "add", at
        // 0,110 with a size of 100 by 24, that is 50,122.
        const Rect r = content.findChild(name)->getWindowRect();
        return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // The rows' titles, as the list view shows them.
    auto listed = [&]
    {
        // The view learns of changes to the list through the main loop, so its rows are counted
        // after a turn of it.
        GetMainLoop().pump(0);
        std::vector<std::string> texts;
        for (int32 row = 0; row < shown->countRows(); ++row)
        {
            String title;
            paths->getModel().getItemTitle(title, ItemIndex::fromRow(row));
            texts.push_back(title.toUtf8());
        }
        // Compares the view's rows with the list itself, so a view that lags behind is noticed
        // whenever the titles are read.
        EXPECT_EQ(list->count(), int32(texts.size()));
        return texts;
    };
    TestHelpers::Script selector{GetHeadlessFileSelectorScript()};
    TestHelpers::Script alerts{GetAlertService()};
    fs::create_directories(folder / "Takes");
    fs::create_directories(folder / "Loops");
    std::ofstream(folder / "Loops" / "loop.wav") << "x";
    const std::string takes = (folder / "Takes").string(), loops = (folder / "Loops").string();

    // "Add" asks for a folder: the one chosen joins, once.
    QueueHeadlessFileSelection(takes.c_str());
    // Runs the whole way from the button through its parameter to the component, which asks the
    // file selector. The selector takes the path queued one line earlier.
    window->click(centre("add"));
    EXPECT_EQ(listed(), std::vector<std::string>{takes});
    ASSERT_EQ(selector.requests().size(), 1u);
    EXPECT_EQ(selector.requests()[0].first, IFileSelector::kSelectFolder);
    QueueHeadlessFileSelection(takes.c_str());
    window->click(centre("add"));
    EXPECT_EQ(listed(), std::vector<std::string>{takes});
    // Nothing is queued for this click, which the headless selector treats as a cancel. The list
    // stays as it was.
    window->click(centre("add")); // canceled
    EXPECT_EQ(listed(), std::vector<std::string>{takes});

    // A volume's root asks first: "no" adds nothing, "yes" adds it.
    QueueHeadlessFileSelection("/");
    // A folder is queued for the selector but no answer for the alert. The unanswered question
    // counts as a no.
    window->click(centre("add"));
    EXPECT_EQ(listed(), std::vector<std::string>{takes});
    ASSERT_FALSE(alerts.requests().empty());
    EXPECT_EQ(alerts.requests().back().second,
              "Searching the root folder of a volume might be very slow.\n\nDo you really want to add /?");
    QueueHeadlessFileSelection("/");
    // The selector and the alert have separate queues. Both must be filled before the click, as
    // both questions are asked while it is handled.
    alerts->queueAnswer(IAlertService::kAnswerConfirm);
    window->click(centre("add"));
    EXPECT_EQ(listed(), (std::vector<std::string>{takes, "/"}));

    // A file dropped onto the list adds the folder that holds it.
    auto drag = makeShared<DragSession>();
    drag->addItem(
        static_cast<IUrl*>(makeShared<Url>(native(folder / "Loops" / "loop.wav", IUrl::kFile)).get()));
    // Dropped in the middle of the view, below its rows, so the folder is added at the end of the
    // list.
    drag->dropAt(shown, centre("folders"));
    EXPECT_EQ(listed(), (std::vector<std::string>{takes, "/", loops}));

    // "Remove" takes out the focused row only.
    window->click(centre("remove"));
    EXPECT_EQ(listed(), (std::vector<std::string>{takes, "/", loops})) << "no row focused";
    // Row 1 is the volume's root, the middle one of three. Removing it shows that the focused row
    // is taken, and not the first or the last.
    const Rect row = shown->getCellRect(1, 0);
    const Rect at = shown->getWindowRect();
    // The cell's rectangle is relative to the list view, so the view's place in the window is
    // added to get the point to click.
    window->click({at.left + row.left + 20, at.top + (row.top + row.bottom) / 2});
    EXPECT_EQ(paths->getModel().getFocusIndex(), 1);
    window->click(centre("remove"));
    EXPECT_EQ(listed(), (std::vector<std::string>{takes, loops}));
    window->setContent(nullptr);
}

// The selector asks for a folder from its button, its command and the entry it adds to menus.
TEST_F(FileNodesTest, ThePathSelectorAsksForAFolderFromItsButtonItsCommandAndItsMenuEntry)
{
    auto selector = SharedPtr<PathSelector>::adopt(new PathSelector);
    TestHelpers::Script script{GetHeadlessFileSelectorScript()};
    const std::string a = (folder / "a").string(), b = (folder / "b").string();
    IParameter* select = selector->getParameterByTag(PathSelector::kSelectPathTag);
    QueueHeadlessFileSelection(a.c_str());
    // The button's parameter goes to 1 and back to 0, as a click would make it. The folder is
    // asked for on the press, so the single request counted below shows that the release is
    // ignored.
    select->setValue(Variant(int32(1)), true); // pressed
    select->setValue(Variant(int32(0)), true); // released: asks nothing
    EXPECT_TRUE(selector->getPath().isEqualUrl(native(folder / "a", IUrl::kFolder), true));
    ASSERT_EQ(script.requests().size(), 1u);
    EXPECT_EQ(script.requests()[0].first, IFileSelector::kSelectFolder);

    // The command opens at the path; only checked, it asks nothing.
    CommandMsg check{CString("Path"), CString("Select"), nullptr, CommandMsg::kCheckOnly};
    EXPECT_TRUE(selector->interpretCommand(check));
    EXPECT_EQ(script.requests().size(), 1u);
    QueueHeadlessFileSelection(b.c_str());
    CommandMsg run{CString("Path"), CString("Select"), nullptr, 0u};
    EXPECT_TRUE(selector->interpretCommand(run));
    ASSERT_EQ(script.requests().size(), 2u);
    // The request's text has to contain the path chosen before, so the user starts from the
    // current folder.
    EXPECT_NE(script.requests()[1].second.find(a), std::string::npos) << "opened at the path";
    EXPECT_TRUE(selector->getPath().isEqualUrl(native(folder / "b", IUrl::kFolder), true));

    // A control's menu gets the entry that runs the command.
    auto menu = makeShared<MenuRecorder>();
    Variant menuArg;
    // The menu travels inside the message's argument as an object, so it is converted to the
    // interface that the receiver will look for.
    menuArg.setObject(static_cast<IContextMenu*>(menu.get()));
    Message extend("extendMenu", menuArg);
    // Calls the handler directly, with no sender, in place of a control that opens its menu.
    selector->notify(nullptr, extend);
    EXPECT_EQ(menu->items, std::vector<std::string>{"Path/Select Select..."});
    // The fixture resets the dialogs' script but not the file selector's, so this is done here to
    // keep the requests out of later tests.
    script->resetScript();
}

TEST_F(FileNodesTest, PickingAFolderTwiceInTheSelectorLeavesOneHistoryEntryAndSelectsIt)
{
    auto selector = SharedPtr<PathSelectorWithHistory>::adopt(new PathSelectorWithHistory);
    IParameter* history = selector->getParameterByTag(PathSelectorWithHistory::kPathHistoryTag);
    const Url a = native(folder / "a", IUrl::kFolder), b = native(folder / "b", IUrl::kFolder);
    selector->setPath(a);
    selector->setPath(b);
    // Sets the first folder again. The history finds it by its path, so three calls leave two
    // entries, and the selection goes to the existing one.
    selector->setPath(a);
    auto& menu = *static_cast<MenuParam*>(history);
    EXPECT_EQ(menu.countEntries(), 2);
    Variant selected;
    history->getValue(selected);
    // Entry 0 is the folder a, so entry 1 has to be b. The pick at the end of the test relies on
    // this.
    EXPECT_EQ(selected.asInt(), 0);
    EXPECT_TRUE(selector->getPath().isEqualUrl(a, true));
    Variant shown;
    // The text shown to the user is a parameter of its own and has to follow the path. It holds
    // the plain path of the file system and not a URL.
    selector->getParameterByTag(PathSelector::kPathStringTag)->getValue(shown);
    EXPECT_EQ(shown.asString().toUtf8(), (folder / "a").string());

    // A pick in the menu becomes the path.
    history->setValue(Variant(int32(1)), true);
    EXPECT_TRUE(selector->getPath().isEqualUrl(b, true));
    // The pick sets the path in turn, which must not add the same folder to the history once more.
    EXPECT_EQ(menu.countEntries(), 2);
}
