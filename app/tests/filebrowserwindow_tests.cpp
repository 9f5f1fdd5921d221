// The program's "File Browser" window, opened from the file menu: the preset places at its
// root, a package in a preset folder shown as a folder and listed among the packages; its
// picture goes to screenshots/.
#include "app/programwindows.h"
#include "app/tests/programtestsupport.h"
#include "framework/browser/files/fileicons.h"
#include "framework/browser/fileinfo/filebrowser.h"
#include "framework/browser/fileinfo/fileinfocomponents.h"
#include "framework/browser/fileinfo/filepreview.h"
#include "framework/browser/nodes/packagenodes.h"
#include "framework/core/files/nativeurl.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyksystem/ipackagefile.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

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

TEST(FileBrowserWindow, TheFileMenuOpensThePresetPlacesAndAPackageInAPresetFolderOpensAsAFolder)
{
    char content[4096];
    ASSERT_EQ(GetSystem().getLocation(content, sizeof(content), ISystem::kContentFolder), kResultOk);
    const fs::path scenes = fs::path(content) / "Presets" / "Scenes";
    fs::create_directories(scenes);
    writePackage(scenes / "Live Show.zip", {"Takes/Opening.txt", "Takes/Encore.txt", "readme.txt"});
    std::ofstream(scenes / "Warm Pad.preset") << "x";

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
    ASSERT_TRUE(browser->findNode(CString((folder + "/Warm Pad.preset").c_str()), true))
        << "the preset folders are browsed in the content folder";
    // The program's theme carries the file icons. A lookup may rebuild the tree, so each node
    // is asked as soon as it is found.
    EXPECT_TRUE(FileIcons::instance().getFolderIcon(false));
    BrowserNode* package = browser->findNode(CString((folder + "/Live Show.zip").c_str()), true);
    ASSERT_TRUE(package && package->isKindOf(PackageNode::kClass)) << "a zip file is a package";
    EXPECT_TRUE(package->getIcon());
    CommandMsg show{"Browser", "Show Package Contents", nullptr, 0};
    ASSERT_TRUE(package->interpretCommand(show, nullptr));
    settle();
    BrowserNode* member = browser->findNode(CString((folder + "/Live Show.zip/Takes/Encore.txt").c_str()), true);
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

} // namespace
