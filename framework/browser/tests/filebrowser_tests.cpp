// The file information frames and the file browser: the preset frame reads the preset's meta
// information, the registry picks a frame by the kind of item, the preview reuses a frame of
// the same kind and lets a released file go, and the file browser with a package shown and a
// preset in its preview is drawn into the build folder.

#include "framework/browser/browsermodels.h"
#include "framework/browser/fileinfo/filebrowser.h"
#include "framework/browser/fileinfo/fileinfocomponents.h"
#include "framework/browser/fileinfo/fileinforegistry.h"
#include "framework/browser/fileinfo/filepreview.h"
#include "framework/browser/fileinfo/presetfileinfo.h"
#include "framework/browser/files/filedraghandler.h"
#include "framework/browser/files/filedraghandlerbase.h"
#include "framework/browser/files/fileexportdraghandler.h"
#include "framework/browser/files/fileoperation.h"
#include "framework/browser/files/renamer.h"
#include "framework/browser/files/volumeinfo.h"
#include "framework/browser/nodes/filenodes.h"
#include "framework/browser/nodes/locationnodes.h"
#include "framework/browser/nodes/packagenodes.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/containers/objectarray.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/core/files/nativeurl.h"
#include "framework/module/gui/sprite.h"
#include "framework/module/objects/objectconverter.h"
#include "framework/module/presets/memorypreset.h"
#include "framework/module/presets/presetfilepromise.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "framework/module/tests/fakepresetmanager.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/itemviews/treeview.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/views/iimage.h"
#include "platform/zykgui/views/isprite.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyksystem/idesktopservices.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/ipackagefile.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace Zyk;
namespace fs = std::filesystem;

namespace
{

// The path goes into the URL as it stands. The type defaults to a file, so a caller that means a
// folder has to say so, even when the path is a folder on disk.
Url native(const fs::path& path, int32 type = IUrl::kFile)
{
    return Url(String::fromUTF8(("file://" + path.string()).c_str()), type);
}

std::string text(const String& value)
{
    return value.toUtf8();
}

// A preset manager that opens every ".preset" file as the same preset: a channel preset with a
// type description and a class name, but no description and no creator.
PresetTest::FakePresetManager& presetManager()
{
    // Made on the first call and not deleted, so the pointer handed to the preset factory stays
    // valid until the program ends.
    static PresetTest::FakePresetManager* manager = []
    {
        auto* made = new PresetTest::FakePresetManager;
        made->presetExtension = String("preset");
        Attributes meta;
        PresetMetaAttributes info(meta);
        info.setTitle(String("Warm Pad"));
        info.setText(PresetMetaAttributes::kTypeDescriptionKey, String("Channel Preset"));
        info.setText(PresetMetaAttributes::kClassNameKey, String("Input Channel"));
        made->opened = SharedPtr<IPreset>::adopt(new MemoryPreset(static_cast<IAttributes*>(&meta)));
        return made;
    }();
    return *manager;
}

// Writes a package in which each named member holds the four bytes "data". A failed ASSERT leaves
// this helper but not the test that called it, so the test goes on without the complete package.
void writePackage(const fs::path& path, std::initializer_list<const char*> members)
{
    IPackageFile* created = nullptr;
    ASSERT_EQ(OpenPackageFile(&created, NativeUrl(native(path)), IPackageFile::kCreate, nullptr), kResultOk);
    auto package = SharedPtr<IPackageFile>::adopt(created);
    for (const char* member : members)
    {
        auto stream = SharedPtr<IStream>::adopt(
            package->getFileSystem()->openStream(SystemUrl{"", "", member}, IFileSystem::kOpenModeCreate));
        ASSERT_TRUE(stream) << member;
        ASSERT_EQ(stream->write("data", 4), 4);
    }
    // Comes after the loop because each member's stream is released at the end of its round,
    // before the package is written.
    ASSERT_EQ(package->writeOut(), kResultOk);
}

// A package whose members hold the given bytes.
void writePackageBytes(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    IPackageFile* created = nullptr;
    ASSERT_EQ(OpenPackageFile(&created, NativeUrl(native(path)), IPackageFile::kCreate, nullptr), kResultOk);
    auto package = SharedPtr<IPackageFile>::adopt(created);
    for (const auto& [name, bytes] : members)
    {
        auto stream = SharedPtr<IStream>::adopt(package->getFileSystem()->openStream(
            SystemUrl{"", "", name.c_str()}, IFileSystem::kOpenModeCreate));
        ASSERT_TRUE(stream) << name;
        // The length is passed along with the bytes, so picture data that contains zero bytes
        // arrives whole.
        ASSERT_EQ(stream->write(bytes.data(), int32(bytes.size())), int32(bytes.size()));
    }
    ASSERT_EQ(package->writeOut(), kResultOk);
}

// Gives each test an empty folder of its own on disk, while the theme, the factories and the
// headless desktop are set up once for the whole suite.
class FileBrowserTest : public testing::Test
{
protected:
    // The order matters: desktop services turn headless before anything can use them, and the
    // theme is loaded before the first test creates a view from one of its forms.
    static void SetUpTestSuite()
    {
        UseHeadlessDesktopServices(true);
        RuntimeEnvironment& root = RuntimeEnvironment::instance();
        root.setApplicationId("zyk.filebrowsertests");
        ASSERT_TRUE(root.loadTheme(
            Url(String::fromUTF8((std::string("file://") + ZYK_FRAMEWORK_THEME_DIR + "/").c_str()),
                Url::kFolder)));
        // Files of the preset type get the preset frame in every preview of this program.
        FileInfoRegistry::instance().addFactory(new PresetFileInfoFactory(&presetManager()));
        // Makes zip files appear as package nodes. The factories added here go into program-wide
        // lists and are not taken out again when the suite ends.
        FileNodeFactoryList::instance().addFactory(new PackageNodeFactory);
    }
    static void TearDownTestSuite() { UseHeadlessDesktopServices(false); }
    void SetUp() override
    {
        // The process number and the test's name keep runs at the same time apart, as in
        // "zyk-filebrowser-4711-" followed by the test's name.
        folder = fs::temp_directory_path() / ("zyk-filebrowser-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left under the same name, so the tests can count
        // on an empty folder.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // Writes a one-byte file and returns its path. The stream is a temporary that closes at the
    // end of its statement, so the file is complete on disk before the path is used.
    fs::path makeFile(const char* name)
    {
        std::ofstream(folder / name) << "x";
        return folder / name;
    }

    fs::path folder;
};

std::string textOf(IFileInfo* info, const char* name)
{
    auto* component = unknown_cast<StandardFileInfo>(info);
    return component ? text(component->getText(name)) : "<none>";
}

// The parameter has to exist, since neither the cast nor the lookup is checked for null.
int32 valueOf(IFileInfo* info, const char* name)
{
    Variant value;
    unknown_cast<Component>(info)->findParameter(name)->getValue(value);
    return value.asInt();
}

} // namespace

TEST_F(FileBrowserTest, ThePresetFrameShowsThePresetsTypeDescription)
{
    // The file holds just "x", so the preset texts below can come only from the fake manager's
    // meta information and not from the file.
    const Url preset = native(makeFile("Warm Pad.preset"));
    auto info = SharedPtr<IFileInfo>::adopt(FileInfoRegistry::instance().createFileInfo(preset));
    ASSERT_TRUE(unknown_cast<PresetFileInfo>(info.get())) << "a file of a preset type gets the preset frame";
    EXPECT_EQ(textOf(info.get(), "presetName"), "Warm Pad");
    EXPECT_EQ(textOf(info.get(), "typeDescription"), "Channel Preset");
    EXPECT_EQ(textOf(info.get(), "className"), "Input Channel");
    EXPECT_EQ(textOf(info.get(), "fileName"), "Warm Pad");
    EXPECT_NE(textOf(info.get(), "dateModified"), "");
    // Each line shows only when the preset has it.
    EXPECT_EQ(valueOf(info.get(), "hasTypeDescription"), 1);
    // The two lines the fake preset fills in read 1. The description and the creator were left
    // unset and read 0.
    EXPECT_EQ(valueOf(info.get(), "hasClassName"), 1);
    EXPECT_EQ(valueOf(info.get(), "hasDescription"), 0);
    EXPECT_EQ(valueOf(info.get(), "hasCreator"), 0);

    // The form binds the frame's parameters.
    auto view = SharedPtr<IView>::adopt(
        unknown_cast<FileInfoComponent>(info.get())->createView("FileInfo", Variant(), {0, 0, 240, 200}));
    ASSERT_TRUE(View::fromIView(view.get()));
    HeadlessWindow window(240, 200);
    window.setContent(View::fromIView(view.get()));
    const std::string png = std::string(ZYK_BROWSER_PNG_DIR) + "/preset-file-info.png";
    // An older picture is deleted first, so finding the file afterwards proves that this run drew
    // it.
    fs::remove(png);
    ASSERT_TRUE(window.renderToPng(png.c_str()));
    EXPECT_TRUE(fs::exists(png));
    // The view leaves the window while both still exist, so neither is left with a pointer to the
    // other when the scope ends.
    window.setContent(nullptr);

    // The preset factory serves files of this computer only; other items get their own kinds.
    struct Case
    {
        Url url;
        const MetaClass* kind;
    };
    // The first case has the preset extension but lies in a package, so it gets the standard
    // frame. The last is the top folder of a package and gets the package frame, while the folder
    // on disk gets the standard one.
    for (const Case& each :
         {Case{Url(String("package://{p}/Warm Pad.preset"), IUrl::kFile), &StandardFileInfo::kClass},
          Case{native(folder, IUrl::kFolder), &StandardFileInfo::kClass},
          Case{native(makeFile("notes.txt")), &StandardFileInfo::kClass},
          Case{Url(String("package://{p}/"), IUrl::kFolder), &PackageVolumeInfo::kClass}})
    {
        auto made = SharedPtr<IFileInfo>::adopt(FileInfoRegistry::instance().createFileInfo(each.url));
        ASSERT_TRUE(made);
        String url;
        each.url.getUrl(url, false);
        // Compares the exact class. A preset frame can also be cast to the standard frame, as
        // textOf relies on, so a looser check would accept the wrong kind.
        EXPECT_EQ(&Object::castFrom(made.get())->getMetaClass(), each.kind) << text(url);
    }
}

TEST_F(FileBrowserTest, ThePreviewKeepsAFrameOfTheSameKindAndLetsAReleasedFileGo)
{
    auto preview = makeShared<FilePreviewComponent>();
    // The frame's view is created before a file is set, so it starts empty and has to take in the
    // form later.
    auto frame = SharedPtr<IView>::adopt(preview->createView("FileInfoFrame", Variant(), {0, 0, 240, 200}));
    View* box = View::fromIView(frame.get());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->countChildren(), 0) << "nothing to show";

    const Url first = native(makeFile("a.txt")), second = native(makeFile("b.txt"));
    // With an empty title the preview has no name from the browser to show for this file.
    preview->setFile(first, nullptr, String());
    IFileInfo* shown = preview->getFileInfo();
    ASSERT_TRUE(shown);
    ASSERT_EQ(box->countChildren(), 1);
    // Remembered so that the next call can be seen to reuse the form's view as well as the frame
    // behind it.
    View* form = box->getChild(0);
    preview->setFile(second, nullptr, String("Second"));
    EXPECT_EQ(preview->getFileInfo(), shown) << "the same frame, its fields updated";
    EXPECT_EQ(box->getChild(0), form);
    // Without the title the field would come from the file, whose name is "b.txt".
    EXPECT_EQ(textOf(shown, "fileName"), "Second") << "the browser's title wins";

    preview->setFile(native(makeFile("Warm Pad.preset")), nullptr, String());
    EXPECT_TRUE(unknown_cast<PresetFileInfo>(preview->getFileInfo()))
        << "a preset gets a frame of its own kind";

    // The preview no longer shows this file, so the signal must leave the preset's frame alone.
    signalFileSystem("ReleaseFile", first);
    EXPECT_TRUE(preview->getFileInfo()) << "another file: unchanged";
    // Now the URL is that of the shown file. The preview gives up its frame and its form, so that
    // nothing here still refers to the released file.
    signalFileSystem("ReleaseFile", native(folder / "Warm Pad.preset"));
    EXPECT_FALSE(preview->getFileInfo());
    EXPECT_EQ(box->countChildren(), 0);
}

TEST_F(FileBrowserTest, TheFileBrowserDrawsAMountedPackageAndThePreviewOfTheFocusedPreset)
{
    writePackage(folder / "Live Show.zip", {"Scenes/Opening.txt", "Scenes/Encore.txt", "readme.txt"});
    makeFile("Warm Pad.preset");
    makeFile("notes.txt");
    fs::create_directories(folder / "Takes");

    struct Files final : FileBrowser
    {
        Url top;
        explicit Files(const Url& top) : FileBrowser(String("Files"), String("Files")), top(top) {}
        // Called when the browser makes its root. The test folder becomes one directory node below
        // it, which is why the paths in this test start with "root/" and the folder's name.
        void onRootCreated() override { addToRoot(new DirectoryNode(&top)); }
    };
    auto browser = SharedPtr<Files>::adopt(new Files(native(folder, IUrl::kFolder)));
    // Files become rows of the tree too, so the package and the preset can be found there along
    // with the folders.
    browser->setOptions(Browser::kShowLeavesInTree);
    auto window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(720, 380));
    auto view = SharedPtr<IView>::adopt(browser->createView("Browser", Variant(), {0, 0, 720, 380}));
    ASSERT_TRUE(View::fromIView(view.get()));
    window->setContent(View::fromIView(view.get()));

    std::string top = "root/" + folder.filename().string();
    BrowserNode* shownRoot = browser->findNode(CString(top.c_str()), true);
    ASSERT_TRUE(shownRoot);
    browser->setRootNode(shownRoot, false, true);
    browser->setFocusNode(shownRoot, true);
    // Runs what the calls above may have put off to the main loop, before nodes are looked up in
    // the tree.
    GetMainLoop().pump(0);
    BrowserNode* package = browser->findNode(CString((top + "/Live Show.zip").c_str()), true);
    ASSERT_TRUE(package && package->isKindOf(PackageNode::kClass)) << "a zip file is a package node";
    // "Show Package Contents" from the package's menu.
    CommandMsg show{"Browser", "Show Package Contents", nullptr, 0};
    ASSERT_TRUE(package->interpretCommand(show, nullptr));
    // Showing the contents may list the folder anew, so the package is looked up again after this
    // and the earlier pointer is not used further.
    GetMainLoop().pump(0);
    package = browser->findNode(CString((top + "/Live Show.zip").c_str()), true);
    ASSERT_TRUE(package);
    BrowserNode* scenes = browser->findNode(CString((top + "/Live Show.zip/Scenes").c_str()), true);
    ASSERT_TRUE(scenes) << "the package's folder shows below it";
    EXPECT_TRUE(static_cast<PackageNode*>(package)->isMounted());
    browser->findNode(CString((top + "/Live Show.zip/Scenes/Encore.txt").c_str()), true);

    // The preset beside the package is found by its URL and focused.
    const Url presetUrl = native(folder / "Warm Pad.preset");
    BrowserNode* preset = browser->findNodeForUrl(static_cast<const IUrl*>(&presetUrl));
    ASSERT_TRUE(preset);
    // Moving the focus is what feeds the preview. The test never sets a file on it directly.
    browser->setFocusNode(preset, false);
    GetMainLoop().pump(0);
    IFileInfo* shown = browser->getPreview().getFileInfo();
    // The preview's frame comes from the same registry as in the first test, so focusing a preset
    // file must lead to the preset frame.
    ASSERT_TRUE(unknown_cast<PresetFileInfo>(shown));
    EXPECT_EQ(textOf(shown, "typeDescription"), "Channel Preset");

    const std::string png = std::string(ZYK_BROWSER_PNG_DIR) + "/file-browser.png";
    fs::remove(png);
    ASSERT_TRUE(window->renderToPng(png.c_str()));
    EXPECT_TRUE(fs::exists(png));

    // A file made in the shown folder appears without a refresh; a removed one goes.
    makeFile("new.txt");
    // The file is written first and announced second, so that the browser finds it on disk when
    // the signal arrives.
    signalFileSystem("FileCreated", native(folder / "new.txt"));
    EXPECT_TRUE(
        browser->findNodeForUrl(static_cast<IUrl*>(makeShared<Url>(native(folder / "new.txt")).get())));

    // A folder dropped onto the tabs opens in a new tab; one that does not exist is refused.
    UnknownPtr<IDataTarget> tabs{browser->getObject("tabsDropTarget")};
    ASSERT_TRUE(tabs);
    auto dropOf = [](const Url& url)
    {
        auto session = makeShared<DragSession>();
        session->addItem(static_cast<IUrl*>(makeShared<Url>(url).get()));
        return session;
    };
    // "Gone" was never created on disk. The URL looks like that of a folder, so the refusal
    // depends on whether the place exists.
    EXPECT_FALSE(tabs->canInsertData(dropOf(native(folder / "Gone", IUrl::kFolder)).get(), nullptr, nullptr,
                                     DataTargetIndex()));
    auto takes = dropOf(native(folder / "Takes", IUrl::kFolder));
    ASSERT_TRUE(tabs->canInsertData(takes.get(), nullptr, nullptr, DataTargetIndex()));
    // Counted just before the drop, so the comparison holds however many tabs the steps above left
    // open.
    const int32 tabsBefore = browser->countStates();
    ASSERT_TRUE(tabs->insertData(takes.get(), nullptr, DataTargetIndex()));
    EXPECT_EQ(browser->countStates(), tabsBefore + 1);
    EXPECT_EQ(text(browser->getCurrentRoot()->getTitle()), "Takes");

    window->setContent(nullptr);
    // Any node of the package hides it (the tree's went with the old tab).
    const Url packageUrl = native(folder / "Live Show.zip");
    // The mount belongs to the package file and not to one node, so a new node for the same URL
    // can end it. Left mounted, the package would turn up in the test that expects exactly one
    // volume.
    makeShared<PackageNode>(&packageUrl)->setContentsShown(false);
}

TEST_F(FileBrowserTest, LocationNodesListTheMountedPackagesTheVolumesAndTheContentFolder)
{
    writePackage(folder / "a.zip", {"x.txt"});
    const Url packageUrl = native(folder / "a.zip");
    auto package = makeShared<PackageNode>(&packageUrl);
    package->setContentsShown(true);
    Url contents;
    // The contents URL is where the package's inside can be reached, and it is asked for while the
    // contents are shown.
    ASSERT_TRUE(package->getContentsUrl(contents));

    auto packages = makeShared<PackageRootNode>();
    ObjectArray listed;
    listed.setOwnsObjects(true);
    packages->getSubNodes(listed, BrowserNode::kAllNodes);
    // This holds only when no earlier test left a package mounted, which is why the others hide
    // theirs at the end.
    ASSERT_EQ(listed.count(), 1) << "one volume per mounted package";
    ASSERT_TRUE(listed.at(0)->isKindOf(VolumeNode::kClass));
    MutableCString name;
    static_cast<VolumeNode*>(listed.at(0))->getNodeName(name);
    EXPECT_EQ(std::string(name.str()), package->getMountName().toUtf8()) << "named after its mount";
    MutableCString listName;
    packages->getNodeName(listName);
    EXPECT_EQ(std::string(listName.str()), "Packages");

    // Volumes sort by their paths; a volume without a name or host is named as it is shown.
    const Url c(String("file:///C:/"), IUrl::kFolder), d(String("file:///D:/"), IUrl::kFolder);
    // Comparing both ways round shows that the order is consistent: "C:" comes before "D:", and
    // "D:" after "C:".
    auto first = makeShared<VolumeNode>(&c), second = makeShared<VolumeNode>(&d);
    EXPECT_LT(first->compare(*second), 0);
    EXPECT_GT(second->compare(*first), 0);
    MutableCString driveName;
    first->getNodeName(driveName);
    EXPECT_EQ(std::string(driveName.str()), "C:") << "a volume is named by its place";
    auto volumes = makeShared<VolumeListNode>();
    // The leading dot would mark a hidden entry in an ordinary folder, so this name shows that the
    // volume list leaves none out.
    EXPECT_FALSE(volumes->isHiddenEntry(Url(String("file:///.hidden"), IUrl::kFolder)))
        << "every volume is listed";
    EXPECT_TRUE(volumes->getIcon());

    auto content = makeShared<UserContentNode>();
    char path[4096];
    ASSERT_EQ(GetSystem().getLocation(path, sizeof(path), ISystem::kContentFolder), kResultOk);
    String shown;
    content->getUrlObject().getNativePath(shown);
    // The system's path is brought into normal form first, so a spelling such as "/x/./Content"
    // still equals "/x/Content".
    EXPECT_EQ(text(shown), fs::path(path).lexically_normal().string());
    EXPECT_EQ(text(content->getTitle()), "Content");
    package->setContentsShown(false);
    // getSubNodes adds to the list it is given, so the volume from the first request is taken out
    // before counting again.
    listed.removeAll();
    packages->getSubNodes(listed, BrowserNode::kAllNodes);
    EXPECT_EQ(listed.count(), 0) << "hidden, the package is let go";
}

namespace
{

// A sound that writes itself, from this computer or from a peer.
class SoundItem final : public RefCounted<IExportItem>
{
public:
    // Keeps the pointers and not copies of the texts, so the name and the extension must outlive
    // the item. String literals do.
    SoundItem(const char* name, bool remote = false, const char* extension = "wav")
        : name(name), remote(remote), extension(extension)
    {
    }
    bool getName(String& text) override
    {
        text = String::fromUTF8(name);
        return true;
    }
    // The extension given here completes a name that lacks it: "take1" becomes "take1.wav", while
    // "song.wav" stays as it is.
    bool getFileType(FileType& type) override
    {
        type = FileType(String("Sound"), String(extension), String("audio/wav"));
        return true;
    }
    bool isRemote() override { return remote; }
    // Writes four bytes straight to the destination's native path. The folder has to exist
    // already, because the stream creates none.
    tresult exportTo(const IUrl& destination, IProgressNotify*) override
    {
        String path;
        destination.getNativePath(path);
        std::ofstream(text(path)) << "RIFF";
        return kResultOk;
    }

private:
    const char* name;
    bool remote;
    const char* extension;
};

// A preset kept in a file.
class FilePreset final : public Preset
{
public:
    FilePreset(const char* name, const Url& file) : Preset(String(name), 0), file(file) {}
    // Returning true tells the preset system that a file stands behind this preset, and that is
    // the file the export copies.
    bool getUrl(Url& url) const override
    {
        url = file;
        return true;
    }

private:
    Url file;
};

// Writes every dragged preset in a format of its own: a group in the export drag.
class FormatProvider final : public Unknown, public IImportFilter, public IObjectProviderInfo
{
public:
    FormatProvider(const char* title, const char* format) : title(title), format(format) {}
    // Answers for its two interfaces itself and leaves the rest to the base class, so a caller can
    // get from the filter to the title and the format name.
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IImportFilter, iid, object)
        ZYK_QUERY_INTERFACE(IObjectProviderInfo, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)
    IUnknown* getDescription() override { return static_cast<IObjectProviderInfo*>(this); }
    bool isReserved() override { return false; }
    // Refuses data that is no preset. For a preset it adds one new item whose extension is the
    // format, so "mid" gives "Warm Pad.mid". The name is fixed and does not come from the preset.
    bool collect(IUnknownList& result, IUnknown* data, int32) override
    {
        UnknownPtr<IPreset> preset{data};
        return preset &&
               result.add(static_cast<IExportItem*>(new SoundItem("Warm Pad", false, format)), false);
    }
    // This title becomes the heading of the provider's group in the drag picture, after the mark
    // that shows whether the group is chosen.
    bool getTitle(String& text) override
    {
        text = String::fromUTF8(title);
        return true;
    }
    bool getFormatName(String& name) override
    {
        name = String::fromUTF8(format);
        return true;
    }

private:
    const char* title;
    const char* format;
};

std::vector<std::string> texts(const std::vector<String>& lines)
{
    std::vector<std::string> result;
    for (const String& line : lines)
        result.push_back(text(line));
    return result;
}

} // namespace

// Follows an export from the drag to the disk: the node attaches a handler to the session, the
// handler names the files and writes them, and the finished files are offered back to the node.
TEST_F(FileBrowserTest, ExportItemsDroppedOnAFolderAreWrittenThereAsFilesOfTheirType)
{
    fs::create_directories(folder / "Exports");
    const Url target = native(folder / "Exports", IUrl::kFolder);
    // A folder that takes in what a drop wrote into it, as a node with a list of its own would.
    struct Receiving final : DirectoryNode
    {
        using DirectoryNode::DirectoryNode;
        std::vector<std::string> offered;
        // The offer of written files comes without a session, at row -1 and as a list. Other drops
        // have to go on to the base class, or the drag itself would be swallowed here.
        bool insertData(IUnknown* data, IUnknown* session, const DataTargetIndex& index) override
        {
            UnknownPtr<IUnknownList> list{data};
            if (session || index.row != -1 || !list)
                return DirectoryNode::insertData(data, session, index);
            auto each = SharedPtr<IUnknownIterator>::adopt(list->createIterator());
            // Taking the next entry also moves the iterator on, so an entry that is no URL is
            // skipped and the loop still ends.
            while (!each->done())
                if (UnknownPtr<IUrl> url{each->nextUnknown()})
                {
                    String name;
                    url->getName(name, true);
                    offered.push_back(text(name));
                }
            return true;
        }
    };
    auto node = makeShared<Receiving>(&target);
    auto drag = makeShared<DragSession>();
    // One name already ends in its extension and the other has none, which covers both ways of
    // forming the file name.
    auto song = makeShared<SoundItem>("song.wav"), take = makeShared<SoundItem>("take1");
    drag->addItem(static_cast<IExportItem*>(song.get()));
    drag->addItem(static_cast<IExportItem*>(take.get()));
    // Asking whether the data fits also makes the node attach its drag handler to the session, and
    // the next line reads it from there.
    ASSERT_TRUE(node->canInsertData(drag.get(), drag.get(), nullptr, DataTargetIndex()));
    auto* handler = unknown_cast<FileExportDraghandler>(drag->getDragHandler());
    ASSERT_TRUE(handler) << "what is no file but can be one is exported";
    EXPECT_EQ(texts(handler->getSpriteLines()), (std::vector<std::string>{"Export", "song.wav", "take1.wav"}))
        << "the extension once";
    EXPECT_EQ(text(handler->getTargetText()), "Export to \"Exports\"");
    // An export leaves its source where it is, so the result is a copy and not a move.
    EXPECT_EQ(handler->decideResult(), IDragSession::kDropCopy);

    GUIDragEvent drop;
    drop.session = drag.get();
    ASSERT_TRUE(handler->drop(drop));
    EXPECT_TRUE(fs::is_regular_file(folder / "Exports" / "song.wav"));
    EXPECT_TRUE(fs::is_regular_file(folder / "Exports" / "take1.wav"));
    // The files come back in the order in which the items were added to the drag.
    EXPECT_EQ(node->offered, (std::vector<std::string>{"song.wav", "take1.wav"})) << "offered to the folder";

    // A peer's item is downloaded; a write-protected place takes nothing.
    auto download = makeShared<DragSession>();
    auto far = makeShared<SoundItem>("live", true);
    download->addItem(static_cast<IExportItem*>(far.get()));
    // Built and prepared by hand here, with no node involved, so the handler has items but no
    // target yet.
    auto fetching = SharedPtr<FileExportDraghandler>::adopt(new FileExportDraghandler);
    ASSERT_TRUE(fetching->prepare(download.get()));
    EXPECT_EQ(texts(fetching->getSpriteLines()), (std::vector<std::string>{"Download", "live.wav"}));
    EXPECT_EQ(text(fetching->getTargetText()), "Download");
    EXPECT_EQ(fetching->decideResult(), IDragSession::kDropNone) << "no target yet";
    const Url packaged(String("package://{p}/"), IUrl::kFolder);
    // The URL lies inside a package, which counts as write-protected, so the handler refuses it
    // before anything is written.
    auto inPackage = makeShared<DirectoryNode>(&packaged);
    EXPECT_FALSE(fetching->setTarget(*inPackage));
}

// A node held by a reference of its own must still find its parents after the tree was listed
// anew. Commands that run later depend on that.
TEST_F(FileBrowserTest, ANodeKeptPastARefreshStillReachesItsPackageAndBrowser)
{
    writePackage(folder / "Live Show.zip", {"Scenes/Opening.txt"});
    struct Files final : FileBrowser
    {
        Url top;
        explicit Files(const Url& top) : FileBrowser(String("Files"), String("Files")), top(top) {}
        void onRootCreated() override { addToRoot(new DirectoryNode(&top)); }
    };
    auto browser = SharedPtr<Files>::adopt(new Files(native(folder, IUrl::kFolder)));
    auto window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(480, 240));
    auto view = SharedPtr<IView>::adopt(browser->createView("Browser", Variant(), {0, 0, 480, 240}));
    window->setContent(View::fromIView(view.get()));

    const std::string top = "root/" + folder.filename().string();
    const std::string packagePath = top + "/Live Show.zip", scenesPath = packagePath + "/Scenes";
    BrowserNode* package = browser->findNode(CString(packagePath.c_str()), true);
    ASSERT_TRUE(package && package->isKindOf(PackageNode::kClass));
    ASSERT_TRUE(
        package->interpretCommand(CommandMsg{"Browser", "Show Package Contents", nullptr, 0}, nullptr));
    GetMainLoop().pump(0);
    BrowserNode* scenes = browser->findNode(CString(scenesPath.c_str()), true);
    ASSERT_TRUE(scenes);
    // Focusing the folder makes it the one whose contents are listed, and getListFolder returns it
    // just below.
    browser->setFocusNode(scenes, true);
    // Kept as a menu's selection or a posted command keeps it, while the tree is listed anew.
    SharedPtr<BrowserNode> kept(browser->getListFolder());
    ASSERT_EQ(kept.get(), scenes);
    // The focus leaves the folder before the refresh, so it is the reference in kept, and not the
    // focus, that the node has to live by.
    browser->setFocusNode(browser->findNode(CString(top.c_str()), true), false);
    browser->refreshAll(false);
    GetMainLoop().pump(0);

    EXPECT_EQ(kept->getBrowser(), browser.get());
    // Walks up from the kept node, so the package node above it must have outlived the refresh as
    // well. The raw pointer is good for as long as kept holds that chain.
    auto* holder = static_cast<PackageNode*>(kept->findAncestor(PackageNode::kClass));
    ASSERT_TRUE(holder) << "the package above the folder";
    MutableCString path;
    browser->makeNodePath(path, kept.get());
    // The path is put together from the node's parents, so an equal text shows that no link
    // between the folder and the root was lost.
    EXPECT_EQ(std::string(path.str()), scenesPath);
    // Hiding the contents through the kept node still reaches the package and its browser.
    EXPECT_TRUE(
        holder->interpretCommand(CommandMsg{"Browser", "Show Package Contents", nullptr, 0}, nullptr));
    GetMainLoop().pump(0);
    window->setContent(nullptr);
}

TEST_F(FileBrowserTest, DraggedPresetsAreExportedAndAModifierPicksAmongFormatGroups)
{
    fs::create_directories(folder / "Exports");
    const Url target = native(folder / "Exports", IUrl::kFolder);
    auto node = makeShared<DirectoryNode>(&target);
    const Url presetFile = native(makeFile("Warm Pad.preset"));
    auto preset = makeShared<FilePreset>("Warm Pad", presetFile);
    // Makes a new session on each call, because a handler stays attached to the session it was
    // made for. The preset itself is shared by the drags.
    auto dragOf = [&preset]
    {
        auto drag = makeShared<DragSession>();
        drag->addItem(static_cast<IPreset*>(preset.get()));
        return drag;
    };

    // The preset system's own provider: a preset is exported as a copy of its file.
    auto own = SharedPtr<IImportFilter>::adopt(new PresetDragProvider);
    // The converter is shared by the whole program, so the filters added in this test are removed
    // again at its end.
    ObjectConverter::instance().addImportFilter(own.get());
    auto drag = dragOf();
    ASSERT_TRUE(node->canInsertData(drag.get(), drag.get(), nullptr, DataTargetIndex()));
    auto* handler = unknown_cast<FileExportDraghandler>(drag->getDragHandler());
    ASSERT_TRUE(handler) << "a preset is no file but can be one";
    // The preset system's provider offers its item without a heading of its own, so there is
    // nothing to choose between yet.
    EXPECT_EQ(handler->countGroups(), 0);
    EXPECT_EQ(texts(handler->getSpriteLines()), (std::vector<std::string>{"Export", "Warm Pad.preset"}));
    GUIDragEvent drop;
    drop.session = drag.get();
    ASSERT_TRUE(handler->drop(drop));
    EXPECT_TRUE(fs::is_regular_file(folder / "Exports" / "Warm Pad.preset"));

    // Two more formats: a group each, the first marked; each new press of a modifier picks the
    // next, wrapping round; holding it picks nothing more.
    auto midi = makeShared<FormatProvider>("Standard MIDI File", "mid");
    auto sound = makeShared<FormatProvider>("Wave File", "wav");
    // The order of adding is the order of the groups: MIDI becomes group 0, marked at first, and
    // the wave file group 1.
    ObjectConverter::instance().addImportFilter(midi.get());
    ObjectConverter::instance().addImportFilter(sound.get());
    // The handler takes a view as the source of the drag, and that view is placed in a window
    // first.
    auto source = makeShared<View>();
    auto window = makeShared<HeadlessWindow>(200, 100);
    window->setContent(source.get());
    auto formats = SharedPtr<FileExportDraghandler>::adopt(new FileExportDraghandler(source.get()));
    auto second = dragOf();
    ASSERT_TRUE(formats->prepare(second.get()));
    // The drag picture shows the lines; its group titles follow the choice.
    UnknownPtr<ISpriteImage> picture{formats->getSprite()};
    ASSERT_TRUE(picture);
    // Reads the picture itself, not the handler's list, to show that both change together. A line
    // past the end gives an empty text, so a missing line fails the comparison and is not read out
    // of bounds.
    auto pictureLine = [&picture](size_t line)
    {
        auto* shown = dynamic_cast<Sprite*>(picture->getContent());
        if (!shown || line >= shown->getEntries().size())
            return std::string();
        return text(std::next(shown->getEntries().begin(), long(line))->text);
    };
    EXPECT_EQ(pictureLine(2), "[x] Standard MIDI File");
    // Three providers answer, but the preset's own file stands outside the groups.
    EXPECT_EQ(formats->countGroups(), 2);
    EXPECT_EQ(texts(formats->getSpriteLines()),
              (std::vector<std::string>{"Export", "Warm Pad.preset", "[x] Standard MIDI File", "Warm Pad.mid",
                                        "[  ] Wave File", "Warm Pad.wav"}));
    ASSERT_TRUE(formats->setTarget(*node));
    struct Step
    {
        int32 keys;
        int32 selected;
    };
    // From group 0, the first 0x10 picks 1. The same key held, and then released, leaves 1. The
    // new key 0x20 moves on and wraps to 0, and 0x40, with no release in between, picks 1 again.
    for (const Step& step : {Step{0x10, 1}, Step{0x10, 1}, Step{0, 1}, Step{0x20, 0}, Step{0x40, 1}})
    {
        GUIDragEvent over;
        over.session = second.get();
        over.keys = step.keys;
        // Sets the target again ahead of each movement, which must not put the chosen group back
        // to the first.
        formats->setTarget(*node);
        formats->dragOver(over);
        EXPECT_EQ(formats->getSelectedGroup(), step.selected) << "keys " << step.keys;
    }
    EXPECT_EQ(texts(formats->getSpriteLines())[4], "[x] Wave File");
    EXPECT_EQ(pictureLine(2), "[  ] Standard MIDI File");
    EXPECT_EQ(pictureLine(4), "[x] Wave File");
    // The lines of both groups stay in the picture, but the group not chosen does not count
    // towards what is written.
    EXPECT_EQ(formats->countExportItems(), 2) << "the preset's own file and the chosen format";
    ASSERT_TRUE(formats->setTarget(*node));
    GUIDragEvent dropped;
    dropped.session = second.get();
    ASSERT_TRUE(formats->drop(dropped));
    EXPECT_TRUE(fs::is_regular_file(folder / "Exports" / "Warm Pad.wav"));
    EXPECT_FALSE(fs::exists(folder / "Exports" / "Warm Pad.mid")) << "only the chosen format";
    int presets = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "Exports"))
        presets += entry.path().extension() == ".preset";
    // The first drop already left "Warm Pad.preset" in this folder. Two preset files mean that the
    // second drop wrote beside it and did not replace it.
    EXPECT_EQ(presets, 2) << "the second copy under a free name";

    window->setContent(nullptr);
    // Takes out the same interface pointers that were added. Left in, the local filters would go
    // on offering their formats to later tests.
    for (IImportFilter* each :
         {own.get(), static_cast<IImportFilter*>(midi.get()), static_cast<IImportFilter*>(sound.get())})
        ObjectConverter::instance().removeImportFilter(each);
}

// Two things a file row has to pass on: a drop goes to the folder that holds the file, and a
// rename asks the browser for its renamer.
TEST_F(FileBrowserTest, AFileRowTakesFilesIntoItsFolderAndTheBrowserMayGiveItsOwnRenamer)
{
    makeFile("notes.txt");
    fs::create_directories(folder / "Elsewhere");
    std::ofstream(folder / "Elsewhere" / "take.wav") << "x";
    struct Files final : FileBrowser
    {
        Url top;
        int32 renamers = 0;
        explicit Files(const Url& top) : FileBrowser(String("Files"), String("Files")), top(top) {}
        void onRootCreated() override { addToRoot(new DirectoryNode(&top)); }
        // Counts the calls and hands a new renamer to the caller. The cast relies on the node
        // being a file node, as the one renamed in this test is.
        FileRenamer* createRenamer(BrowserNode& node) override
        {
            ++renamers;
            return new FileRenamer(static_cast<FileNode&>(node).getUrlObject(), false);
        }
    };
    auto browser = SharedPtr<Files>::adopt(new Files(native(folder, IUrl::kFolder)));
    browser->setOptions(Browser::kShowLeavesInTree);
    auto window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(480, 240));
    auto view = SharedPtr<IView>::adopt(browser->createView("Browser", Variant(), {0, 0, 480, 240}));
    window->setContent(View::fromIView(view.get()));
    const std::string notes = "root/" + folder.filename().string() + "/notes.txt";
    BrowserNode* file = browser->findNode(CString(notes.c_str()), true);
    ASSERT_TRUE(file);

    TreeView& tree = *browser->getTreeView();
    // The row's rectangle is relative to the tree and the drag needs window positions, so the
    // tree's own place is added below. A row from 20 to 40 is aimed at 30 below the tree's top.
    const Rect row = tree.getRowRect(tree.findRow(browserItemOf(file)));
    const Rect at = tree.getWindowRect();
    auto drag = makeShared<DragSession>();
    drag->addItem(static_cast<IUrl*>(makeShared<Url>(native(folder / "Elsewhere" / "take.wav")).get()));
    drag->dragTo(&tree, {at.left + row.left + 60, at.top + (row.top + row.bottom) / 2});
    auto* handler = unknown_cast<FileDraghandler>(drag->getDragHandler());
    ASSERT_TRUE(handler) << "dropped on a file";
    // The source and the target lie in one temporary folder and so on one volume, where a drag
    // moves and does not copy.
    EXPECT_EQ(drag->getResult(), IDragSession::kDropMove);
    EXPECT_TRUE(handler->getTargetFolder().isEqualUrl(native(folder, IUrl::kFolder), true))
        << "into the folder that holds it";
    // Leads the drag away from the view before the next step, with nothing dropped, so "take.wav"
    // stays where it is.
    drag->dragTo(nullptr, {});

    // The dialog is cancelled: only who made the renamer counts.
    ASSERT_TRUE(file->interpretCommand(CommandMsg{"Browser", "Rename File", nullptr, 0}, nullptr));
    // The count shows that the rename command went through the browser's own createRenamer.
    EXPECT_EQ(browser->renamers, 1);
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    window->setContent(nullptr);
}

// A drag over the browser drops into the folder that holds a file row (framed in its place), into
// the shown folder below the rows (the whole view framed), and nowhere where no folder is above.
TEST_F(FileBrowserTest, ADragFindsTheFolderAboveAFileRowOrTheShownFolderBelowTheRows)
{
    makeFile("notes.txt");
    fs::create_directories(folder / "Elsewhere");
    std::ofstream(folder / "Elsewhere" / "take.wav") << "x";
    struct Files final : FileBrowser
    {
        Url top, loose;
        Files(const Url& top, const Url& loose)
            : FileBrowser(String("Files"), String("Files")), top(top), loose(loose)
        {
        }
        // Builds two branches: the folder on disk as a directory node, and a plain folder that
        // holds a single file.
        void onRootCreated() override
        {
            addToRoot(new DirectoryNode(&top));
            // A file shown outside any folder node: nothing above it takes a drop.
            auto* shelf = new FolderNode(String("Shelf"));
            // The file lies in a real folder on disk, but its parent node is a plain one. The
            // search for a target goes by the nodes above it, so it finds none.
            shelf->addNode(new FileNode(&loose));
            addToRoot(shelf);
        }
    };
    const Url top = native(folder, IUrl::kFolder);
    auto browser = SharedPtr<Files>::adopt(new Files(top, native(folder / "Elsewhere" / "take.wav")));
    browser->setOptions(Browser::kShowLeavesInTree);
    auto window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(360, 160));
    auto view = SharedPtr<IView>::adopt(browser->createView("Browser", Variant(), {0, 0, 360, 160}));
    window->setContent(View::fromIView(view.get()));
    const std::string topPath = "root/" + folder.filename().string();
    BrowserNode* notes = browser->findNode(CString((topPath + "/notes.txt").c_str()), true);
    BrowserNode* loose = browser->findNode(CString("root/Shelf/take.wav"), true);
    ASSERT_TRUE(notes && loose);
    TreeView& tree = *browser->getTreeView();
    // Gives a window position in the vertical middle of a row and a little way in from its left
    // edge. The row has to be shown, as its rectangle is the base for both values.
    auto pointAt = [&tree](int32 row)
    {
        const Rect r = tree.getRowRect(row);
        const Rect at = tree.getWindowRect();
        return Point{at.left + r.left + 60, at.top + (r.top + r.bottom) / 2};
    };
    auto dragOf = [&]
    {
        auto drag = makeShared<DragSession>();
        drag->addItem(static_cast<IUrl*>(makeShared<Url>(native(folder / "Elsewhere" / "take.wav")).get()));
        return drag;
    };
    // Casts to the base handler, so the tests can read the target folder and the target node alike
    // for accepted and refused drags.
    auto handlerOf = [](DragSession& drag)
    { return unknown_cast<FileDraghandlerBase>(drag.getDragHandler()); };

    // Over a file row: its folder, the position moved onto the folder's row.
    const int32 folderRow = tree.findRow(browserItemOf(notes->getParent()));
    // A row that is not shown would be -1, so these checks make sure that the rows exist before
    // the drag aims at them.
    ASSERT_GE(folderRow, 0);
    ASSERT_GT(tree.findRow(browserItemOf(notes)), folderRow);
    ASSERT_GT(tree.findRow(browserItemOf(loose)), 0);
    SharedPtr<DragSession> overFile = dragOf();
    overFile->dragTo(&tree, pointAt(tree.findRow(browserItemOf(notes))));
    ASSERT_TRUE(handlerOf(*overFile));
    EXPECT_TRUE(handlerOf(*overFile)->getTargetFolder().isEqualUrl(top, true));
    EXPECT_EQ(handlerOf(*overFile)->getTargetNode(), notes->getParent());
    EXPECT_EQ(overFile->getResult(), IDragSession::kDropMove) << "within the volume";
    // The pointer is over the file's row, but the row marked for the drop is that of its folder
    // further up.
    EXPECT_EQ(tree.getDropRow(), folderRow);
    EXPECT_EQ(tree.getDropHelper().getDropMode(), ItemDropModes::kDropOnItem);
    EXPECT_EQ(tree.getDropHelper().getFrame(), tree.getRowRect(folderRow));
    const std::string onRow = std::string(ZYK_BROWSER_PNG_DIR) + "/file-drop-on-folder.png";
    ASSERT_TRUE(window->renderToPng(onRow.c_str()));
    // Ends the drag without a drop, which must also clear the frame, or it would stay on the tree
    // for the next drag.
    overFile->dragTo(nullptr, {});
    EXPECT_EQ(tree.getDropHelper().getFrame(), Rect{}) << "the frame goes with the drag";

    // Over a file no folder holds: refused, nothing framed.
    SharedPtr<DragSession> overLoose = dragOf();
    overLoose->dragTo(&tree, pointAt(tree.findRow(browserItemOf(loose))));
    EXPECT_EQ(overLoose->getResult(), IDragSession::kDropNone);
    // The refusal still leaves a handler on the session. What shows it is the empty target folder,
    // with no row and no frame in the tree.
    ASSERT_TRUE(handlerOf(*overLoose));
    EXPECT_TRUE(handlerOf(*overLoose)->getTargetFolder().isEmpty());
    EXPECT_EQ(tree.getDropRow(), -1);
    EXPECT_EQ(tree.getDropHelper().getFrame(), Rect{});
    overLoose->dragTo(nullptr, {});

    // Below the rows of a shown folder: that folder, the whole view framed; the drop lands there.
    browser->setRootNode(notes->getParent());
    // The change of root may finish in the main loop, and the row positions are read only after
    // that.
    GetMainLoop().pump(0);
    const Rect at = tree.getWindowRect();
    // A point 20 below the last row's bottom edge, in window coordinates. The next check turns it
    // back into the tree's own coordinates by taking off the tree's top, and makes sure that no
    // row lies there.
    const Point below{at.left + 60, at.top + tree.getRowRect(tree.countRows() - 1).bottom + 20};
    ASSERT_EQ(tree.getRowAt({60, below.y - at.top}), -1);
    SharedPtr<DragSession> overEmpty = dragOf();
    overEmpty->dragTo(&tree, below);
    ASSERT_TRUE(handlerOf(*overEmpty));
    EXPECT_TRUE(handlerOf(*overEmpty)->getTargetFolder().isEqualUrl(top, true));
    EXPECT_EQ(overEmpty->getResult(), IDragSession::kDropMove);
    // With no row under the pointer the drop applies to the view as a whole, so the frame is the
    // tree's full rectangle.
    EXPECT_EQ(tree.getDropHelper().getDropMode(), ItemDropModes::kDropOnView);
    EXPECT_EQ(tree.getDropHelper().getFrame(), tree.getLocalRect());
    EXPECT_EQ(tree.getDropRow(), -1) << "no row is named";
    const std::string onView = std::string(ZYK_BROWSER_PNG_DIR) + "/file-drop-on-view.png";
    ASSERT_TRUE(window->renderToPng(onView.c_str()));
    // This drag is really dropped. The result is a move, so the file has to appear in the shown
    // folder and be gone from its old place.
    overEmpty->dropAt(&tree, below);
    EXPECT_TRUE(fs::exists(folder / "take.wav"));
    EXPECT_FALSE(fs::exists(folder / "Elsewhere" / "take.wav"));
    window->setContent(nullptr);
}

// The two packages differ in the member "packageicon.png", so a different icon can come only from
// the picture inside.
TEST_F(FileBrowserTest, AMountedPackageIsShownWithThePictureItBrings)
{
    std::ifstream png((std::string(ZYK_FRAMEWORK_THEME_DIR) + "/images/fileicons/package@2x.png").c_str(),
                      std::ios::binary);
    // Reads the file byte for byte. The braces keep the line from being taken for the declaration
    // of a function.
    const std::string picture{std::istreambuf_iterator<char>(png), std::istreambuf_iterator<char>()};
    // A picture that could not be opened reads as empty. Stopping here keeps that from looking
    // like a fault in the package frame.
    ASSERT_FALSE(picture.empty());
    writePackageBytes(folder / "Own.zip", {{"packageicon.png", picture}, {"a.txt", "x"}});
    writePackageBytes(folder / "Plain.zip", {{"a.txt", "x"}});
    struct Case
    {
        const char* file;
        bool ownPicture;
    };
    for (const Case& each : {Case{"Own.zip", true}, Case{"Plain.zip", false}})
    {
        const Url packageUrl = native(folder / each.file);
        auto package = makeShared<PackageNode>(&packageUrl);
        Url contents;
        // The frame is made for the contents URL and not for the zip file, as it is the package's
        // top folder that gets a package frame.
        ASSERT_TRUE(package->getContentsUrl(contents));
        auto info = SharedPtr<IFileInfo>::adopt(FileInfoRegistry::instance().createFileInfo(contents));
        auto* frame = unknown_cast<PackageVolumeInfo>(info.get());
        ASSERT_TRUE(frame) << each.file;
        UnknownPtr<IImage> icon{frame->getIcon()};
        // Two conditions in one value: there is an icon, and it is 32 wide. For "Plain.zip" a
        // missing icon and one of another width both count as not its own.
        EXPECT_EQ(icon && icon->getWidth() == 32, each.ownPicture) << each.file;
    }
}
