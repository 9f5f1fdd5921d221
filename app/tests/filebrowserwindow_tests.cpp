// The program's "File Browser" window, opened from the file menu: the preset places at its
// root, a package in a preset folder shown as a folder and listed among the packages; its
// picture goes to screenshots/.
#include "app/launcher/programfilebrowser.h"
#include "app/tests/programtestsupport.h"
#include "app/windows/programwindows.h"
#include "framework/browser/browsermodels.h"
#include "framework/browser/browserstate.h"
#include "framework/browser/fileinfo/filebrowser.h"
#include "framework/browser/fileinfo/fileinfocomponents.h"
#include "framework/browser/fileinfo/filepreview.h"
#include "framework/browser/files/fileicons.h"
#include "framework/browser/files/volumeinfo.h"
#include "framework/browser/nodes/packagenodes.h"
#include "framework/browser/presetnodes/presetnodes.h"
#include "framework/browser/search/searchcomponent.h"
#include "framework/browser/search/searchresultlist.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/settings/settings.h"
#include "framework/module/presets/preset.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/itemviews/treeview.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/tabview.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyksystem/ipackagefile.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;
namespace fs = std::filesystem;

namespace
{

// The application's file menu (QXApplication::kFileMenu; the application's header and the
// browser's cannot meet in one file).
constexpr const char* kFileMenu = "fileMenu";

void writePackage(const fs::path& path, std::initializer_list<const char*> members)
{
    IPackageFile* created = nullptr;
    const Url url(String::fromUTF8(("file://" + path.string()).c_str()), IUrl::kFile);
    ASSERT_EQ(OpenPackageFile(&created, NativeUrl(url), IPackageFile::kCreate, nullptr), kResultOk);
    auto package = SharedPtr<IPackageFile>::adopt(created);
    for (const char* member : members)
    {
        auto stream = SharedPtr<IStream>::adopt(
            package->getFileSystem()->openStream(SystemUrl{"", "", member}, IFileSystem::kOpenModeCreate));
        ASSERT_TRUE(stream) << member;
        ASSERT_EQ(stream->write("data", 4), 4);
    }
    ASSERT_EQ(package->writeOut(), kResultOk);
}

// The entries of a pop-up menu as the headless presenter describes them, separators left out
// (the presenter's answer n chooses the n-th of these).
std::vector<std::string> menuCommands(const std::string& described)
{
    std::vector<std::string> commands;
    std::stringstream entries(described);
    for (std::string entry; std::getline(entries, entry, '|');)
        if (entry != "-")
            commands.push_back(entry);
    return commands;
}

std::string lastMenu()
{
    IScriptedService& script = GetHeadlessDialogScript();
    for (int32 i = script.countRequests() - 1; i >= 0; --i)
    {
        int32 kind = -1;
        char request[1024];
        script.getRequest(i, kind, request, sizeof(request));
        if (kind == kHeadlessDialogMenu)
            return request;
    }
    return std::string();
}

// The opened "File Browser" window and its browser, the way a user opens it.
struct OpenedFileBrowser
{
    ProgramWindow* window = nullptr;
    FileBrowser* browser = nullptr;

    OpenedFileBrowser()
    {
        if (!chooseMenuEntry(kFileMenu, "File Browser"))
            return;
        window = ProgramWindows::instance().find("FileBrowser");
        if (window && window->window)
            browser = unknown_cast<FileBrowser>(window->controller.get());
        settle();
    }
    ~OpenedFileBrowser()
    {
        SetHeadlessDialogHook(nullptr);
        GetHeadlessDialogScript().resetScript();
        if (window)
            ProgramWindows::instance().close(window);
        settle();
    }
    HeadlessWindow& headless() const { return *static_cast<HeadlessWindow*>(window->window.get()); }
    BrowserNode* node(const char* path) const { return browser->findNode(CString(path), true); }

    // Opens the context menu at where (the secondary button) and chooses the entry with that
    // title; false when it is not there or is disabled.
    bool chooseFromMenuAt(Point where, const std::string& title)
    {
        GetHeadlessDialogScript().resetScript();
        GetHeadlessDialogScript().queueAnswer(0);
        if (!headless().dispatchContextMenu(where))
            return false;
        const std::vector<std::string> commands = menuCommands(lastMenu());
        const auto found = std::find(commands.begin(), commands.end(), title);
        if (found == commands.end())
            return false;
        GetHeadlessDialogScript().queueAnswer(int32(found - commands.begin()) + 1);
        const bool shown = headless().dispatchContextMenu(where);
        settle();
        return shown;
    }
    // The same on the node's row in the tree.
    bool chooseFromTreeMenu(const char* path, const std::string& title)
    {
        TreeView* tree = browser->getTreeView();
        BrowserNode* shown = node(path);
        if (!tree || !shown)
            return false;
        settle();
        const int32 row = tree->findRow(browserItemOf(shown));
        if (row < 0)
            return false;
        // A row scrolled away is scrolled to first, as a user would.
        if (row < tree->getScrollRow() || tree->getRowRect(row).bottom > tree->getHeight())
            tree->scrollToRow(row);
        const Rect r = tree->getRowRect(row);
        const Rect at = tree->getWindowRect();
        return chooseFromMenuAt({at.left + r.left + 40, at.top + (r.top + r.bottom) / 2}, title);
    }
    // The same on a tab.
    bool chooseFromTabMenu(int32 index, const std::string& title)
    {
        TabView* tabs = nullptr;
        forEachView(*window->window->getContent(),
                    [&](View& view)
                    {
                        if (!tabs)
                            tabs = dynamic_cast<TabView*>(&view);
                    });
        if (!tabs || index >= tabs->countTabs())
            return false;
        const Rect r = tabs->getTabRect(index);
        const Rect at = tabs->getWindowRect();
        return chooseFromMenuAt({at.left + (r.left + r.right) / 2, at.top + (r.top + r.bottom) / 2}, title);
    }
};

std::vector<std::string> tabNames(const Browser& browser)
{
    std::vector<std::string> names;
    for (int32 i = 0; i < browser.countStates(); ++i)
        names.push_back(browser.getStateAt(i)->getName().toUtf8());
    return names;
}

TEST(FileBrowserWindow, UpAndSetAsRootWorkFromTheTreesMenuAndAMadeTabIsBackAfterARestart)
{
    OpenedFileBrowser opened;
    ASSERT_TRUE(opened.browser);
    FileBrowser& browser = *opened.browser;
    ASSERT_TRUE(opened.chooseFromTreeMenu("root/Content", "Set as Root"));
    EXPECT_EQ(browser.getCurrentRoot(), opened.node("root/Content"));
    EXPECT_EQ(lastMenu().substr(lastMenu().find("(Up)")),
              "(Up)|(Reset Root)|-|New Tab From Here|New Root Tab|(Close Tab)|Rename Tab|Refresh")
        << "with the top as the root there is nothing to climb to";
    const int32 current = browser.countStates() - 1;
    ASSERT_EQ(browser.getCurrentState(), browser.getStateAt(current));
    ASSERT_TRUE(opened.chooseFromTabMenu(current, "Up"));
    EXPECT_EQ(browser.getCurrentRoot(), browser.getRootNode());

    // A second tab rooted at the volumes.
    const std::vector<std::string> before = tabNames(browser);
    ASSERT_TRUE(opened.chooseFromTreeMenu("root/Volumes", "New Root Tab"));
    ASSERT_TRUE(opened.chooseFromTreeMenu("root/Volumes", "Set as Root"));
    std::vector<std::string> made = before;
    made.push_back("Volumes");
    ASSERT_EQ(tabNames(browser), made);

    // The next run's file browser reads what this one left in the user settings.
    XmlSettings::getUserSettings().flush();
    auto next = SharedPtr<Component>::adopt(ProgramFileBrowser::create());
    auto* nextBrowser = unknown_cast<FileBrowser>(static_cast<IObject*>(next.get()));
    ASSERT_TRUE(nextBrowser);
    ASSERT_EQ(next->initialize(nullptr), kResultOk);
    EXPECT_EQ(tabNames(*nextBrowser), made);
    ASSERT_TRUE(nextBrowser->getCurrentState());
    EXPECT_EQ(std::string(nextBrowser->getCurrentState()->getRoot().str()), "root/Volumes");
    next->terminate();

    // The tab is closed again, so that the settings are as before.
    ASSERT_TRUE(opened.chooseFromTabMenu(browser.countStates() - 1, "Close Tab"));
    EXPECT_EQ(tabNames(browser), before);
    EXPECT_EQ(browser.getCurrentRoot(), browser.getRootNode());
}

TEST(FileBrowserWindow, TheFileMenuOpensThePresetPlacesAndAPackageInAPresetFolderOpensAsAFolder)
{
    char content[4096];
    ASSERT_EQ(GetSystem().getLocation(content, sizeof(content), ISystem::kContentFolder), kResultOk);
    const fs::path scenes = fs::path(content) / "Presets" / "Scenes";
    fs::create_directories(scenes);
    writePackage(scenes / "Live Show.zip", {"Takes/Opening.txt", "Takes/Encore.txt", "readme.txt"});
    writePackage(scenes / "Warm Pad.preset", {"data.txt"});

    const std::vector<std::string> entries = menuTitles(kFileMenu);
    ASSERT_NE(std::find(entries.begin(), entries.end(), "File Browser"), entries.end());
    ASSERT_TRUE(chooseMenuEntry(kFileMenu, "File Browser"));
    ProgramWindow* window = ProgramWindows::instance().find("FileBrowser");
    ASSERT_TRUE(window && window->window);
    EXPECT_EQ(window->window->getTitle(), "File Browser");
    auto* browser = unknown_cast<FileBrowser>(window->controller.get());
    ASSERT_TRUE(browser) << "the window shows the launcher's file browser";
    settle();

    for (const char* place : {"root/Content", "root/Packages", "root/Volumes"})
        EXPECT_TRUE(browser->findNode(CString(place))) << place;
    const std::string folder = "root/Content/Presets/Scenes";
    ASSERT_TRUE(browser->findNode(CString((folder + "/Warm Pad").c_str()), true))
        << "the preset folders are browsed in the content folder, a preset by its name";
    // The program's theme carries the file icons. A lookup may rebuild the tree, so each node
    // is asked as soon as it is found.
    EXPECT_TRUE(FileIcons::instance().getFolderIcon(false));
    BrowserNode* package = browser->findNode(CString((folder + "/Live Show.zip").c_str()), true);
    ASSERT_TRUE(package && package->isKindOf(PackageNode::kClass)) << "a zip file is a package";
    EXPECT_TRUE(package->getIcon());
    CommandMsg show{"Browser", "Show Package Contents", nullptr, 0};
    ASSERT_TRUE(package->interpretCommand(show, nullptr));
    settle();
    BrowserNode* member =
        browser->findNode(CString((folder + "/Live Show.zip/Takes/Encore.txt").c_str()), true);
    ASSERT_TRUE(member) << "the package's members show below it";
    EXPECT_TRUE(member->getIcon()) << "a text file shows the text icon";
    package = browser->findNode(CString((folder + "/Live Show.zip").c_str()), true);
    ASSERT_TRUE(package && static_cast<PackageNode*>(package)->isContentsShown());

    // The picture: the preset folder focused, its package open, the folder described beside.
    ASSERT_TRUE(browser->setFocusNode(browser->findNode(CString(folder.c_str()), true), true));
    settle();
    auto* info = unknown_cast<StandardFileInfo>(browser->getPreview().getFileInfo());
    ASSERT_TRUE(info) << "the focused folder is described";
    EXPECT_EQ(info->getText("fileName").toUtf8(), "Scenes");
    EXPECT_TRUE(window->window->getContent()->findChild("presetName") == nullptr);
    EXPECT_TRUE(window->window->getContent()->findChild("fileName")) << "in the program's own form";
    fs::create_directories(ZYK_SCREENSHOT_DIR);
    EXPECT_TRUE(static_cast<HeadlessWindow*>(window->window.get())
                    ->renderToPng((std::string(ZYK_SCREENSHOT_DIR) + "/filebrowser.png").c_str()));

    ProgramWindows::instance().close(window);
    // Any node of the package hides it again (the tree may have made new ones meanwhile).
    const Url packageUrl(String::fromUTF8(("file://" + (scenes / "Live Show.zip").string()).c_str()),
                         IUrl::kFile);
    makeShared<PackageNode>(&packageUrl)->setContentsShown(false);
    settle();
    fs::remove_all(fs::path(content) / "Presets");
}

TEST(FileBrowserWindow, APresetFileInAPresetFolderIsAPresetNodeWithThePresetIcon)
{
    char content[4096];
    ASSERT_EQ(GetSystem().getLocation(content, sizeof(content), ISystem::kContentFolder), kResultOk);
    const fs::path pads = fs::path(content) / "Presets" / "Pads";
    fs::create_directories(pads);
    writePackage(pads / "Warm Pad.preset", {"data.txt"});
    std::ofstream(pads / "notes.txt") << "x";

    OpenedFileBrowser opened;
    ASSERT_TRUE(opened.browser);
    // A preset node is named after its preset.
    BrowserNode* preset = opened.node("root/Content/Presets/Pads/Warm Pad");
    ASSERT_TRUE(preset);
    EXPECT_TRUE(preset->isKindOf(PresetNode::kClass));
    EXPECT_TRUE(preset->getIcon()) << "the theme's preset icon";
    BrowserNode* text = opened.node("root/Content/Presets/Pads/notes.txt");
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->isKindOf(PresetNode::kClass)) << "other files stay file nodes";
    fs::remove_all(fs::path(content) / "Presets");
}

// Everything below folder, each path relative to it, folders with a "/" after them, sorted.
std::vector<std::string> listing(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        found.push_back(fs::relative(entry.path(), folder).string() + (entry.is_directory() ? "/" : ""));
    std::sort(found.begin(), found.end());
    return found;
}

// The point a user grabs a row of the tree at, the tree scrolled to show it; none when the tree
// does not show the node that find gives.
std::optional<Point> treeRowPoint(OpenedFileBrowser& opened, const std::function<BrowserNode*()>& find)
{
    TreeView* tree = opened.browser->getTreeView();
    // The lookup expands the folders on the way, which the tree shows once settled; the node
    // is asked for again then, as the tree may have listed the folders anew.
    if (!tree || !find())
        return std::nullopt;
    settle();
    const int32 row = tree->findRow(browserItemOf(find()));
    if (row < 0)
        return std::nullopt;
    if (row < tree->getScrollRow() || tree->getRowRect(row).bottom > tree->getHeight())
        tree->scrollToRow(row);
    const Rect r = tree->getRowRect(row);
    const Rect at = tree->getWindowRect();
    return Point{at.left + r.right - 20, at.top + (r.top + r.bottom) / 2};
}

std::optional<Point> treeRowPoint(OpenedFileBrowser& opened, const std::string& path)
{
    return treeRowPoint(opened, [&] { return opened.node(path.c_str()); });
}

// Presses at from, carries the pointer to to with the keys held (pressed once the drag is
// under way, as a user does), and lets go there.
void dragWithKeys(HeadlessWindow& window, Point from, Point to, int32 keys)
{
    window.dispatchMouseDown(from);
    for (int32 step = 1; step <= 4; ++step)
        window.dispatchMouseMove({from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4},
                                 kLButton | keys);
    window.dispatchMouseUp(to, kLButton | keys);
    settle();
}

TEST(FileBrowserWindow, AFolderRowDraggedOntoAnotherFolderMovesItOnOneVolumeAndCopiesItWithAKey)
{
    char content[4096];
    ASSERT_EQ(GetSystem().getLocation(content, sizeof(content), ISystem::kContentFolder), kResultOk);
    const fs::path moves = fs::path(content) / "Presets" / "Moves";
    fs::remove_all(moves); // what a failed run left
    fs::create_directories(moves / "Source" / "Kit");
    fs::create_directories(moves / "Target");
    fs::create_directories(moves / "Other");
    std::ofstream(moves / "Source" / "Kit" / "take.wav") << "take";

    OpenedFileBrowser opened;
    ASSERT_TRUE(opened.browser);
    // The folders were made behind the browser's back: it lists them once told to.
    ASSERT_TRUE(opened.chooseFromTreeMenu("root/Content", "Refresh"));
    const std::string at = "root/Content/Presets/Moves/";

    // Each drag from the tree's row of a folder onto another folder's row, and everything
    // below the folders afterwards: nothing of the user's is lost.
    struct Case
    {
        const char* dragged;
        const char* onto;
        int32 keys;
        std::vector<std::string> after;
        const char* why;
    };
    const std::vector<std::string> copiedTwice{"Other/",  "Other/Kit/",  "Other/Kit/take.wav",
                                               "Source/", "Source/Kit/", "Source/Kit/take.wav",
                                               "Target/", "Target/Kit/", "Target/Kit/take.wav"};
    for (const Case& each :
         {Case{"Source/Kit",
               "Target",
               0,
               {"Other/", "Source/", "Target/", "Target/Kit/", "Target/Kit/take.wav"},
               "a plain drag on one volume moves"},
          Case{"Target/Kit",
               "Other",
               kShiftKey,
               {"Other/", "Other/Kit/", "Other/Kit/take.wav", "Source/", "Target/", "Target/Kit/",
                "Target/Kit/take.wav"},
               "Shift copies"},
          Case{"Target/Kit", "Source", kCommandKey, copiedTwice, "the command key copies"},
          Case{"Target/Kit", "Target", 0, copiedTwice, "onto the folder that holds it: refused"},
          Case{"Target", "Target/Kit", 0, copiedTwice, "into its own sub-folder: refused"}})
    {
        SCOPED_TRACE(std::string(each.dragged) + " onto " + each.onto + ": " + each.why);
        const std::optional<Point> from = treeRowPoint(opened, at + each.dragged);
        const std::optional<Point> to = treeRowPoint(opened, at + each.onto);
        ASSERT_TRUE(from && to);
        dragWithKeys(opened.headless(), *from, *to, each.keys);
        EXPECT_EQ(listing(moves), each.after);
        EXPECT_FALSE(opened.headless().getDrag());
    }

    // A folder of the same name in the target is kept: the one moved there takes a free name.
    {
        const std::optional<Point> from = treeRowPoint(opened, at + "Other/Kit");
        const std::optional<Point> to = treeRowPoint(opened, at + "Source");
        ASSERT_TRUE(from && to);
        dragWithKeys(opened.headless(), *from, *to, 0);
        EXPECT_FALSE(fs::exists(moves / "Other" / "Kit"));
        std::vector<std::string> kits;
        for (const fs::directory_entry& entry : fs::directory_iterator(moves / "Source"))
        {
            kits.push_back(entry.path().filename().string());
            EXPECT_TRUE(fs::is_regular_file(entry.path() / "take.wav")) << entry.path();
        }
        std::sort(kits.begin(), kits.end());
        ASSERT_EQ(kits.size(), 2u);
        EXPECT_EQ(kits.front(), "Kit");
        EXPECT_TRUE(opened.node((at + "Source/" + kits.back()).c_str())) << "the tree lists the moved folder";
    }

    // Across volumes (the shared-memory file system, where this machine has it apart from
    // ours) the default copies and a key moves. The folder is dragged from the list, which
    // shows the folder that holds it, onto the far folder's row in the tree.
    const fs::path far = fs::path("/dev/shm") / ("zyk-moves-" + std::to_string(::getpid()));
    std::error_code error;
    fs::create_directories(far / "Far", error);
    const Url farUrl(String::fromUTF8(("file://" + (far / "Far").string() + "/").c_str()), IUrl::kFolder);
    const Url nearUrl(String::fromUTF8(("file://" + moves.string() + "/").c_str()), IUrl::kFolder);
    auto farNode = [&] { return opened.browser->findNodeForUrl(static_cast<const IUrl*>(&farUrl)); };
    const bool haveOther = !error && !isSameVolume(farUrl, nearUrl) && farNode();
    struct Across
    {
        const char* from;
        int32 keys;
        bool stays;
        const char* why;
    };
    for (const Across& each : {Across{"Target", 0, true, "a plain drag to another volume copies"},
                               Across{"Source", kShiftKey, false, "Shift moves"}})
    {
        if (!haveOther)
            break;
        SCOPED_TRACE(std::string(each.from) + "/Kit: " + each.why);
        ASSERT_TRUE(opened.browser->setFocusNode(opened.node((at + each.from).c_str()), true));
        settle();
        const std::optional<Point> to = treeRowPoint(opened, farNode);
        ASSERT_TRUE(to);
        ListView* list = opened.browser->getListView();
        ASSERT_TRUE(list);
        BrowserListModel& shown = opened.browser->getListModel();
        int32 row = -1;
        for (int32 i = 0; i < shown.countNodes(); ++i)
            if (shown.getNodeAt(i)->getTitle() == String("Kit"))
                row = i;
        ASSERT_GE(row, 0);
        const Rect cell = list->getCellRect(row, 0);
        const Rect listAt = list->getWindowRect();
        const size_t before = listing(far / "Far").size();
        dragWithKeys(opened.headless(),
                     {listAt.left + cell.left + 30, listAt.top + (cell.top + cell.bottom) / 2}, *to,
                     each.keys);
        EXPECT_EQ(fs::exists(moves / each.from / "Kit" / "take.wav"), each.stays);
        EXPECT_EQ(listing(far / "Far").size(), before + 2) << "the folder and its file arrived";
    }
    fs::remove_all(far, error);
    fs::remove_all(fs::path(content) / "Presets");
    // The next window finds the tree as it was: the folders opened here closed again.
    opened.browser->expandAll(false, false);
    opened.browser->getTreeView()->scrollToRow(0);
    if (!haveOther)
        GTEST_SKIP() << "rows left out: another volume the tree shows";
}

// What the search's result list shows, a category row as "# title".
std::vector<std::string> resultRows(SearchResultList& list)
{
    std::vector<std::string> rows;
    for (int32 i = 0; i < list.countItems(); ++i)
        rows.push_back((list.getItemAt(i)->isKindOf(ResultCategoryNode::kClass) ? "# " : "") +
                       list.getItemAt(i)->getTitle().toUtf8());
    return rows;
}

template <class Kind>
Kind* findView(View& root, const char* name)
{
    Kind* found = nullptr;
    forEachView(root,
                [&](View& view)
                {
                    if (!found && view.getName() == name)
                        found = dynamic_cast<Kind*>(&view);
                });
    return found;
}

Point centreOf(const View& view)
{
    const Rect at = view.getWindowRect();
    return {(at.left + at.right) / 2, (at.top + at.bottom) / 2};
}

TEST(FileBrowserWindow, ATermTypedInTheSearchBoxListsTheMatchesByCategoryAndAHitShowsInTheTree)
{
    char content[4096];
    ASSERT_EQ(GetSystem().getLocation(content, sizeof(content), ISystem::kContentFolder), kResultOk);
    const fs::path drums = fs::path(content) / "Presets" / "Drums";
    fs::create_directories(drums / "Kick Loops");
    std::ofstream(drums / "Kick Hard.txt") << "x";
    std::ofstream(drums / "kick soft.txt") << "x"; // the search matches with case
    std::ofstream(drums / "Snare.txt") << "x";
    std::ofstream(drums / "Kick Loops" / "Kick Loop.wav") << "x";

    OpenedFileBrowser opened;
    ASSERT_TRUE(opened.browser);
    FileBrowser& browser = *opened.browser;
    View& content_ = *opened.window->window->getContent();
    SearchComponent* search = browser.getSearch();
    ASSERT_TRUE(search) << "the file browser searches";
    SearchResultList* results = browser.getSearchResultList();
    ASSERT_TRUE(results);

    // Below the content folder as the root, the folder clicked in the tree is where the search
    // looks.
    ASSERT_TRUE(opened.chooseFromTreeMenu("root/Content", "Set as Root"));
    TreeView* tree = browser.getTreeView();
    ASSERT_TRUE(tree);
    settle();
    BrowserNode* folder = opened.node("root/Content/Presets/Drums");
    ASSERT_TRUE(folder);
    const int32 row = tree->findRow(browserItemOf(folder));
    ASSERT_GE(row, 0);
    const Rect r = tree->getRowRect(row);
    const Rect at = tree->getWindowRect();
    const Point onDrums{at.left + r.right - 20, at.top + (r.top + r.bottom) / 2};
    opened.headless().click(onDrums);
    settle();
    ASSERT_TRUE(search->getSearchProvider());
    EXPECT_EQ(search->getSearchProvider()->getTitle().toUtf8(), "Drums");

    // Typed into the search box; the search starts when the typing pauses.
    View* box = findView<View>(content_, "searchTerms");
    ASSERT_TRUE(box) << "the search box is in the form";
    opened.headless().click(centreOf(*box));
    for (char each : std::string("Kick"))
        EXPECT_TRUE(
            opened.headless().dispatchKey({KeyEvent::kKeyDown, KeyEvent::kKeyNone, uint32(uint8(each)), 0}));
    EXPECT_TRUE(opened.headless().dispatchKey({KeyEvent::kKeyDown, KeyEvent::kKeyReturn, 0, 0}));
    advanceClock(SearchComponent::kFirstSearchDelayMilliseconds);
    ASSERT_TRUE(
        pumpUntil([&] { return search->isShowingResult() && search->getState() == SearchComponent::kIdle; }));
    settle();
    const std::vector<std::string> rows = resultRows(*results);
    EXPECT_EQ(
        std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("# ", 0) == 0; }),
        3)
        << "text files, folders and wav files";
    for (const char* expected : {"# Text File", "Kick Hard.txt", "# wav", "Kick Loop.wav", "Kick Loops"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), expected), rows.end()) << expected;
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "kick soft.txt"), rows.end()) << "the case counts";
    ListView* resultView = nullptr;
    forEachView(content_,
                [&](View& view)
                {
                    if (auto* list = dynamic_cast<ListView*>(&view);
                        list && list->getModel() == static_cast<IItemModel*>(results))
                        resultView = list;
                });
    ASSERT_TRUE(resultView) << "the hits show beside the tree";

    // A hit clicked in the list is described beside, as a node of the tree is.
    {
        const auto hard = std::find(rows.begin(), rows.end(), "Kick Hard.txt");
        ASSERT_NE(hard, rows.end());
        const Rect cell = resultView->getCellRect(int32(hard - rows.begin()), 1);
        const Rect listAt = resultView->getWindowRect();
        opened.headless().click({listAt.left + cell.left + 10, listAt.top + (cell.top + cell.bottom) / 2});
        settle();
        auto* info = unknown_cast<StandardFileInfo>(browser.getPreview().getFileInfo());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->getText("fileName").toUtf8(), "Kick Hard.txt");
        EXPECT_EQ(info->getText("fileSize").toUtf8().empty(), false) << "the file's own size";
    }

    // With nothing selected in the tree (the folder's row clicked off again) the search looks
    // through the shown root.
    opened.headless().click(onDrums, kCommandKey);
    settle();
    ASSERT_FALSE(tree->isRowSelected(row));
    ASSERT_TRUE(search->getSearchProvider());
    EXPECT_EQ(search->getSearchProvider()->getTitle().toUtf8(), "Content");

    // "Show in Context" on the folder's row selects it in the tree and lists it.
    const auto hit = std::find(rows.begin(), rows.end(), "Kick Loops");
    ASSERT_NE(hit, rows.end());
    const Rect cell = resultView->getCellRect(int32(hit - rows.begin()), 0);
    const Rect listAt = resultView->getWindowRect();
    ASSERT_TRUE(opened.chooseFromMenuAt(
        {listAt.left + cell.left + 30, listAt.top + (cell.top + cell.bottom) / 2}, "Show in Context"));
    BrowserNode* loops = opened.node("root/Content/Presets/Drums/Kick Loops");
    ASSERT_TRUE(loops);
    const int32 loopsRow = tree->findRow(browserItemOf(loops));
    ASSERT_GE(loopsRow, 0);
    EXPECT_TRUE(tree->isRowSelected(loopsRow));
    EXPECT_EQ(browser.getListFolder(), loops);

    // On a file's row it selects the file in the tree, its folder opened.
    const auto file = std::find(rows.begin(), rows.end(), "Kick Hard.txt");
    ASSERT_NE(file, rows.end());
    const Rect fileCell = resultView->getCellRect(int32(file - rows.begin()), 0);
    ASSERT_TRUE(opened.chooseFromMenuAt(
        {listAt.left + fileCell.left + 30, listAt.top + (fileCell.top + fileCell.bottom) / 2},
        "Show in Context"));
    BrowserNode* kick = opened.node("root/Content/Presets/Drums/Kick Hard.txt");
    ASSERT_TRUE(kick);
    const int32 kickRow = tree->findRow(browserItemOf(kick));
    ASSERT_GE(kickRow, 0) << "the tree lists files";
    EXPECT_TRUE(tree->isRowSelected(kickRow));
    EXPECT_EQ(tree->getFocusRow(), kickRow);

    // Escape in the search box ends the search and empties it.
    opened.headless().click(centreOf(*box));
    opened.headless().dispatchKey({KeyEvent::kKeyDown, KeyEvent::kKeyNone, uint32('K'), 0});
    opened.headless().dispatchKey({KeyEvent::kKeyDown, KeyEvent::kKeyReturn, 0, 0});
    advanceClock(SearchComponent::kFirstSearchDelayMilliseconds);
    ASSERT_TRUE(pumpUntil([&] { return search->isShowingResult(); }));
    opened.headless().click(centreOf(*box));
    EXPECT_TRUE(opened.headless().dispatchKey({KeyEvent::kKeyDown, KeyEvent::kKeyEscape, 0, 0}));
    Variant terms;
    search->findParameter("searchTerms")->getValue(terms);
    EXPECT_EQ(terms.asString().toUtf8(), "");
    EXPECT_TRUE(pumpUntil(
        [&] { return !search->isShowingResult() && search->getState() == SearchComponent::kIdle; }));

    ASSERT_TRUE(opened.chooseFromTabMenu(browser.countStates() - 1, "Reset Root"));
    EXPECT_EQ(browser.getCurrentRoot(), browser.getRootNode());
    fs::remove_all(fs::path(content) / "Presets");
}

TEST(FileBrowserWindow, ItemZoomTwoDoublesTheRowHeightOfTheTreeAndTheList)
{
    OpenedFileBrowser opened;
    ASSERT_TRUE(opened.browser);
    FileBrowser& browser = *opened.browser;
    TreeView* tree = browser.getTreeView();
    ListView* list = browser.getListView();
    ASSERT_TRUE(tree && list);
    const int32 treeRow = tree->getRowHeight();
    const int32 listRow = list->getRowHeight();
    IParameter* zoom = browser.findParameter("itemZoom");
    ASSERT_TRUE(zoom);
    zoom->setValue(Variant(2.0), true);
    settle();
    EXPECT_EQ(tree->getRowHeight(), 2 * treeRow);
    EXPECT_EQ(list->getRowHeight(), 2 * listRow);
    zoom->setValue(Variant(1.0), true);
    EXPECT_EQ(tree->getRowHeight(), treeRow);
    EXPECT_EQ(list->getRowHeight(), listRow);
}

} // namespace
