// The program's "File Browser" window, opened from the file menu: the preset places at its
// root, a package in a preset folder shown as a folder and listed among the packages; its
// picture goes to screenshots/.
#include "app/programfilebrowser.h"
#include "app/programwindows.h"
#include "app/tests/programtestsupport.h"
#include "framework/browser/browserstate.h"
#include "framework/browser/fileinfo/filebrowser.h"
#include "framework/browser/fileinfo/fileinfocomponents.h"
#include "framework/browser/fileinfo/filepreview.h"
#include "framework/browser/files/fileicons.h"
#include "framework/browser/nodes/packagenodes.h"
#include "framework/browser/presetnodes/presetnodes.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/settings/settings.h"
#include "framework/module/presets/preset.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/itemviews/treeview.h"
#include "platform/zykgui/views/tabview.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyksystem/ipackagefile.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

} // namespace
