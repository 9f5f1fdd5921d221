/*
 * Shows a package file as a folder whose contents can be unfolded in place, and extracts it beside
 * itself. Whether contents are shown is kept as a list of URLs in the user settings, so nodes with
 * the same URL share one state. Listing asks getListedFolder, which mounts the package on demand
 * under a generated host name, or unmounts it when the contents are hidden. While mounted, the
 * node listens to the file system atom and lets the file go on "ReleaseFile". The factory makes
 * these nodes for files with the package extension and enables extraction on them.
 */
#include "framework/browser/nodes/packagenodes.h"

#include "framework/browser/browser.h"
#include "framework/browser/files/fileoperation.h"
#include "framework/browser/files/volumeinfo.h"
#include "framework/components/application/alert.h"
#include "framework/core/containers/objectarray.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/objects/uid.h"
#include "framework/core/settings/settings.h"
#include "framework/core/text/localstring.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zyksystem/ipackagefile.h"
#include "platform/zyksystem/ipackagehandler.h"
#include "platform/zyksystem/iplugininstance.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/iprogressnotify.h"
#include "platform/zyksystem/zyksystem.h"

#include <cstring>
#include <vector>

namespace Zyk
{

ZYK_BEGIN_LOCAL_STRINGS("Browser")
static LocalString kExtractHere("Extract Here");
static LocalString kShowPackageContents("Show Package Contents");
static LocalString kNotExtracted("Some files could not be extracted.");
ZYK_END_LOCAL_STRINGS

ZYK_DEFINE_CLASS(PackageNode, DirectoryNode)

namespace
{

// The framework's progress window for the extraction, begun; ended and released on leaving.
class ExtractProgress
{
public:
    // If no progress object can be created, progress stays null and the extraction is handed a
    // null pointer instead of a window.
    ExtractProgress()
    {
        void* object = nullptr;
        if (GetPlugInManager().createInstance(kProgressNotifyClassID, IProgressNotify::iid, &object) !=
            kResultOk)
            return;
        progress = static_cast<IProgressNotify*>(object);
        progress->setTitle(kExtractHere.getText());
        progress->beginProgress();
    }
    ~ExtractProgress() { end(); }
    ExtractProgress(const ExtractProgress&) = delete;
    ExtractProgress& operator=(const ExtractProgress&) = delete;

    IProgressNotify* get() const { return progress; }
    // May be called early and again by the destructor: the pointer is cleared, so the second call
    // does nothing.
    void end()
    {
        if (!progress)
            return;
        progress->endProgress();
        GetPlugInManager().releaseInstance(progress);
        progress = nullptr;
    }

private:
    IProgressNotify* progress = nullptr;
};

} // namespace

namespace
{

constexpr const char* kFileSystemAtom = "Zyk.FileSystem";
constexpr const char* kPackageProtocol = "package";

bool isCommand(const CommandMsg& command, const char* name)
{
    return std::strcmp(command.category.str(), "Browser") == 0 && std::strcmp(command.name.str(), name) == 0;
}

// Returns the index of the first equal URL, or -1; entries that are null or of another class are
// skipped.
int32 findRemembered(const ObjectArray& paths, const Url& url)
{
    for (int32 i = 0; i < paths.count(); ++i)
        if (Object* each = paths.at(i);
            each && each->isKindOf(Url::kClass) && static_cast<Url*>(each)->isEqualUrl(url, true))
            return i;
    return -1;
}

} // namespace

ObjectArray& PackageNode::getRememberedPaths()
{
    Attributes& section = XmlSettings::getUserSettings().getSectionAttributes(String(kSettingsSection));
    if (Object* paths = section.getObject(kSettingsPaths); paths && paths->isKindOf(ObjectArray::kClass))
        return static_cast<ObjectArray&>(*paths);
    // Reached when the setting is missing or holds something other than an array. The local
    // reference ends on return, so the returned array lives on through the section's share in it.
    auto paths = makeShared<ObjectArray>(0, 10);
    paths->setOwnsObjects(true);
    section.setObject(kSettingsPaths, paths.get(), IAttributes::kShare);
    return *paths;
}

PackageNode::PackageNode(const IUrl* url, BrowserNode* parent, IUrlFilter* filter)
    : DirectoryNode(url, parent, filter)
{
    flags = kCanShowInExplorer | kOpenWithMode4 | kCanRenameAndDelete;
}

// Copies the directory part only. The mount name, open package and observer are not taken over, so
// a copy mounts for itself and its destructor cannot unmount the original's package.
PackageNode::PackageNode(const PackageNode& other) : DirectoryNode(other) {}

bool PackageNode::isContentsShown() const
{
    return !url.isEmpty() && findRemembered(getRememberedPaths(), url) >= 0;
}

PackageNode::~PackageNode()
{
    unmount();
}

bool PackageNode::mount()
{
    // The name is made once and outlives unmount, so a package shown again gets the same contents
    // URL as before.
    if (mountName.isEmpty())
        mountName = UID::createString();
    if (package)
        return true;
    if (url.isEmpty())
        return false;
    IPackageHandler& handler = GetPackageHandler();
    IPackageFile* opened = nullptr;
    if (handler.openPackage(&opened, NativeUrl(url)) != kResultOk || !opened)
        return false;
    // Adopting releases the opened file if mounting fails; on success detach hands that one
    // reference to the member, and unmount gives it back.
    auto file = SharedPtr<IPackageFile>::adopt(opened);
    MutableCString name(mountName);
    if (handler.mountPackage(file.get(), name.str(), IPackageHandler::kMountForUser) != kResultOk)
        return false;
    package = file.detach();
    // The observer exists only while the package is mounted, which is when this node holds the
    // file open.
    fileObserver = std::make_unique<AtomObserver>(kFileSystemAtom);
    fileObserver->setObserver(this);
    fileObserver->enable(true);
    return true;
}

void PackageNode::unmount()
{
    if (!package)
        return;
    GetPackageHandler().unmountPackage(package);
    package->close();
    package->release();
    package = nullptr;
    fileObserver.reset();
}

bool PackageNode::getContentsUrl(Url& contents)
{
    if (!mount())
        return false;
    // Gives a folder URL with the package protocol, the mount name as host and an empty path,
    // which is the root of this mount. On a failed mount, contents is left untouched.
    contents = Url();
    contents.setProtocol(String(kPackageProtocol));
    contents.setHostName(mountName);
    contents.setPath(String(), IUrl::kFolder);
    return true;
}

Url PackageNode::getListedFolder() const
{
    // Stays empty when the contents are hidden or the mount fails, and createIterator takes that
    // as nothing to list.
    Url contents;
    if (isContentsShown())
        const_cast<PackageNode*>(this)->getContentsUrl(contents);
    else
        const_cast<PackageNode*>(this)->unmount(); // hidden through another node of the package
    return contents;
}

IFileIterator* PackageNode::createIterator() const
{
    const Url contents = getListedFolder();
    IFileIterator* iterator = nullptr;
    if (contents.isEmpty() || GetFileSystem().newIterator(iterator, NativeUrl(contents)) != kResultOk)
        return nullptr;
    return iterator;
}

IUnknown* PackageNode::getSearchProvider() const
{
    // The search is left to the nearest directory node above. If that is a package too, its own
    // version of this method climbs further; without such an ancestor the result is null.
    for (BrowserNode* above = getParent(); above; above = above->getParent())
        if (auto* folder = unknown_cast<DirectoryNode>(static_cast<IBrowserNode*>(above)))
            return folder->getSearchProvider();
    return nullptr;
}

void PackageNode::setContentsShown(bool state)
{
    if (url.isEmpty())
        return;
    // Hiding closes the package at once rather than at the next listing, so the file is free even
    // when no browser is there to refresh.
    if (!state)
        unmount();
    ObjectArray& paths = getRememberedPaths();
    const int32 index = findRemembered(paths, url);
    // The list changes only when the state does, so a URL is not added twice. The array owns the
    // new Url.
    if (state && index < 0)
        paths.add(new Url(url));
    else if (!state && index >= 0)
    {
        SharedPtr<Object> gone = SharedPtr<Object>::adopt(paths.at(index)); // taken out unreleased
        paths.removeAt(index);
    }
    // Comes last because the refresh may let this node go; it also needs the updated list to
    // decide what to show.
    if (Browser* browser = getBrowser())
        browser->refreshNode(this, false);
}

void PackageNode::notify(ISubject* subject, IMessage& message)
{
    if (message.getID() == CString("ReleaseFile"))
    {
        // An argument that is no URL, or names another file, is ignored.
        UnknownPtr<IUrl> released{message.getArg(0).getObject()};
        if (released && url.isEqualUrl(*released.get(), true))
        {
            SharedPtr<PackageNode> keep(this); // a refresh may let the node go
            setContentsShown(false);
        }
        return;
    }
    DirectoryNode::notify(subject, message);
}

bool PackageNode::openNode()
{
    // extractHere returns true once it has taken the request, even if the extraction failed, so
    // the file is passed to the shell only when extraction is not on offer.
    return extractHere(false) || FileNode::openNode();
}

bool PackageNode::interpretCommand(const CommandMsg& command, Container* context)
{
    if (isCommand(command, "Show Package Contents"))
    {
        // A check changes nothing; it only puts the tick on the menu item according to the present
        // state.
        if (command.checkOnly())
        {
            if (UnknownPtr<IMenuItem> item{command.invoker})
                item->setItemProperty(IMenuItem::kChecked, Variant(int32(isContentsShown())));
            return true;
        }
        // Every selected package follows the one whose menu was used.
        std::vector<SharedPtr<PackageNode>> packages{SharedPtr<PackageNode>(this)};
        for (int32 i = 0; context && i < context->count(); ++i)
            if (Object* each = context->at(i); each && each != this && each->isKindOf(PackageNode::kClass))
                packages.emplace_back(static_cast<PackageNode*>(each));
        // The new state is read once, before any node changes. With this package hidden and
        // another selected one shown, both end up shown rather than swapped. The references in the
        // vector keep the nodes alive through the refreshes each call sets off.
        const bool state = !isContentsShown();
        for (const SharedPtr<PackageNode>& node : packages)
            node->setContentsShown(state);
        return true;
    }
    if (isCommand(command, "Extract Here"))
        return extractHere(command.checkOnly());
    return DirectoryNode::interpretCommand(command, context);
}

tresult PackageNode::appendContextMenu(IContextMenu& menu, Container* context)
{
    menu.addCommandItem(static_cast<const String&>(kShowPackageContents).getChars(), "Browser",
                        "Show Package Contents", nullptr);
    if (flags & kCanExtractPackage)
        menu.addCommandItem(static_cast<const String&>(kExtractHere).getChars(), "Browser", "Extract Here",
                            nullptr);
    menu.addSeparator();
    return DirectoryNode::appendContextMenu(menu, context);
}

bool PackageNode::extractHere(bool checkOnly)
{
    // The tests up to checkOnly decide whether the command is available: the node must allow
    // extraction, and the file needs a parent folder that can be written to. From there on the
    // result is true, whatever becomes of the extraction.
    if ((flags & kCanExtractPackage) == 0 || url.isEmpty())
        return false;
    Url parentFolder(url);
    if (!parentFolder.ascend())
        return false;
    if (isWriteProtected(parentFolder))
        return false;
    if (checkOnly)
        return true;

    // Members whose names would leave the package are set aside by the package layer, so the
    // rest can still be extracted; they are named below.
    IPackageFile* opened = nullptr;
    if (OpenPackageFile(&opened, NativeUrl(url), IPackageFile::kExtract, nullptr) != kResultOk || !opened)
        return true;
    auto package = SharedPtr<IPackageFile>::adopt(opened);

    // The new folder takes the file's name without extension, made legal as a file name.
    // makeUnique then settles a clash with an existing entry, so the contents do not land in a
    // folder already there.
    String name;
    url.getName(name, false);
    Url target(parentFolder);
    target.descend(LegalFileName(name), IUrl::kFolder);
    if (!target.makeUnique())
        return true;

    ExtractProgress progress;
    const int32 written = package->extractContents(NativeUrl(target), progress.get());
    // Ended by hand so that the progress window is gone before the alert below may open.
    progress.end();
    // Nothing is announced when no file was written.
    if (written > 0)
        signalFileSystem("FileCreated", target);

    // Each refused name goes on a line of its own below the message; names the package cannot
    // supply are left out.
    if (const int32 count = package->countRefusedMembers(); count > 0)
    {
        String message(kNotExtracted.getText());
        std::vector<char> buffer(4096);
        for (int32 i = 0; i < count; ++i)
            if (package->getRefusedMemberName(i, buffer.data(), int32(buffer.size())))
                message.append(String("\n")).append(String::fromUTF8(buffer.data()));
        Alert::error(message);
    }
    return true;
}

bool PackageNodeFactory::canCreateNode(const IUrl& url)
{
    if (url.getType() == IUrl::kFolder)
        return false;
    String name;
    url.getName(name, true);
    const String extension = String(".").append(String(kExtension));
    // The comparison ignores case. The name must be longer than the extension with its dot, so a
    // file called just "." plus the extension does not count as a package.
    return name.length() > extension.length() &&
           name.subString(name.length() - extension.length()).compare(extension, false) == 0;
}

BrowserNode* PackageNodeFactory::createNode(const IUrl& url)
{
    if (!canCreateNode(url))
        return nullptr;
    // The constructor does not grant extraction; the flag is added here, so a PackageNode made
    // directly offers no "Extract Here" until its flags are set.
    auto* node = new PackageNode(&url);
    node->setFlags(node->getFlags() | FileNode::kCanExtractPackage);
    return node;
}

} // namespace Zyk
