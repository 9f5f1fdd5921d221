/*
 * Sets up the nodes for mounted packages, the content folder and volumes by giving the general
 * directory node a fixed place, title and flags. The package root and the content node also
 * register with an atom, whose change message ends in a browser refresh of that node. Entries of
 * the package and volume lists pass through createNodeForUrl, which wraps each one in a VolumeNode
 * and hands the list's filter on. A VolumeNode reads its volume's data once, in its constructor,
 * and serves its title, node name and icon choice from that.
 */
#include "framework/browser/nodes/locationnodes.h"

#include "framework/browser/browser.h"
#include "framework/browser/files/fileicons.h"
#include "framework/browser/files/volumeinfo.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/messaging/message.h"
#include "framework/core/text/localstring.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <string>

namespace Zyk
{

ZYK_BEGIN_LOCAL_STRINGS("Browser")
static LocalString kPackages("Packages");
static LocalString kContent("Content");
static LocalString kVolumes("Volumes");
ZYK_END_LOCAL_STRINGS

ZYK_DEFINE_CLASS(PackageRootNode, NamedDirectoryNode)
ZYK_DEFINE_CLASS(UserContentNode, NamedDirectoryNode)
ZYK_DEFINE_CLASS(VolumeListNode, NamedDirectoryNode)
ZYK_DEFINE_CLASS(VolumeNode, DirectoryNode)

namespace
{

constexpr int32 kSystemPathSize = 4096;

bool isMessage(IMessage& message, const char* id)
{
    return message.getID() == CString(id);
}

// The message a node sends to an atom: no arguments.
void signalAtom(const char* atom, const char* id)
{
    Message message(id);
    AtomSignal(atom).signal(message);
}

Image* asImage(IUnknown* image)
{
    // The cast gives null for a null pointer as well as for an object that is no Image, so callers
    // need only one test.
    return dynamic_cast<Image*>(image);
}

} // namespace

// PackageRootNode

PackageRootNode::PackageRootNode(IUrlFilter* filter)
{
    const Url packages(String("package:///"), IUrl::kFolder);
    // setUrl titles the node after the URL, so the localised title has to be set after this call.
    setUrl(packages);
    setFilter(filter);
    setLocalizedTitle(kPackages);
    flags = kCanShowInExplorer | kOpenWithMode4;
    observe();
}

// The observer is not taken from other: the copy gets its own from the member initialiser and must
// register it, or a clone would miss package changes.
PackageRootNode::PackageRootNode(const PackageRootNode& other) : NamedDirectoryNode(other)
{
    observe();
}

void PackageRootNode::observe()
{
    packageObserver.setObserver(this);
    packageObserver.enable(true);
}

BrowserNode* PackageRootNode::createNodeForUrl(const Url& entry)
{
    return new VolumeNode(&entry, nullptr, getFilter());
}

bool PackageRootNode::onRefresh()
{
    // The flag stays up while the handler is signalled, so a "PackagesChanged" sent back during
    // that call does not start a second refresh inside the running one.
    if (!refreshing)
    {
        refreshing = true;
        signalAtom(kPackageHandlerAtom, "RescanPackages");
        refreshing = false;
    }
    return true;
}

void PackageRootNode::notify(ISubject* subject, IMessage& message)
{
    if (isMessage(message, "PackagesChanged"))
    {
        // Here the flag works the other way round: should refreshNode call onRefresh, no further
        // rescan is signalled, which could report a change again and go round in circles.
        if (Browser* browser = getBrowser(); browser && !refreshing)
        {
            refreshing = true;
            browser->refreshNode(this, false);
            refreshing = false;
        }
        return;
    }
    NamedDirectoryNode::notify(subject, message);
}

// UserContentNode

UserContentNode::UserContentNode()
{
    flags = kCanShowInExplorer | kOpenWithMode4 | kCanCreateFolders;
    updateLocation();
    observe();
}

UserContentNode::UserContentNode(const UserContentNode& other) : NamedDirectoryNode(other)
{
    observe();
}

void UserContentNode::observe()
{
    contentObserver.setObserver(this);
    contentObserver.enable(true);
}

void UserContentNode::updateLocation()
{
    char path[kSystemPathSize];
    Url location;
    // When the system gives no folder, location stays empty and the node keeps its title over an
    // empty URL.
    if (GetSystem().getLocation(path, sizeof(path), ISystem::kContentFolder) == kResultOk)
        location.fromUtf8Path(path, IUrl::kFolder);
    setUrl(location);
    setLocalizedTitle(kContent);
}

void UserContentNode::notify(ISubject* subject, IMessage& message)
{
    if (isMessage(message, "ContentLocationChanged"))
    {
        // The URL has to move first, since the refresh lists whatever folder the node holds at
        // that moment.
        updateLocation();
        if (Browser* browser = getBrowser())
            browser->refreshNode(this, false);
        return;
    }
    NamedDirectoryNode::notify(subject, message);
}

// VolumeListNode

VolumeListNode::VolumeListNode(IUrlFilter* filter)
{
    const Url volumes(String("file:///"), IUrl::kFolder);
    setUrl(volumes);
    setFilter(filter);
    setLocalizedTitle(kVolumes);
    flags = kOpenWithMode4;
}

Image* VolumeListNode::getIcon() const
{
    // No flag records a failed lookup here, so the icon is asked for again on each call until one
    // is set.
    if (!BrowserNode::getIcon())
    {
        auto icon = SharedPtr<IUnknown>::adopt(
            FileIcons::instance().getVolumeIcon(IFileIconProvider::kVolumeList, 0));
        const_cast<VolumeListNode*>(this)->setIcon(asImage(icon.get()));
    }
    return BrowserNode::getIcon();
}

BrowserNode* VolumeListNode::createNodeForUrl(const Url& entry)
{
    return new VolumeNode(&entry, nullptr, getFilter());
}

// VolumeNode

VolumeNode::VolumeNode(const IUrl* url, BrowserNode* parent, IUrlFilter* filter)
    : DirectoryNode(url, parent, filter)
{
    flags = (kCanShowInExplorer | kOpenWithMode4 | kCanCreateFolders) & ~kCanRenameAndDelete;
    VolumeInfo info;
    const Url& place = getUrlObject();
    if (url && !place.isEmpty())
    {
        getVolumeInfo(info, place); // a place the desktop does not know keeps the defaults
        String title;
        volumeDisplayName(title, place, info);
        setTitle(title);
        volumeType = info.type;
        volumeName = info.name;
    }
    // The node name is the URL's name with "/" turned into "\", so "a/b" becomes "a\b". A URL
    // without a name falls back to its host, and one without a host to the display name.
    String name;
    if (!place.isEmpty())
        place.getName(name, true);
    if (!name.isEmpty())
    {
        std::string text = name.toUtf8();
        for (char& c : text)
            if (c == '/')
                c = '\\';
        nodeName = MutableCString(text.c_str());
    }
    else if (!place.getHostName().isEmpty())
        nodeName = MutableCString(place.getHostName().toUtf8().c_str());
    else
        volumeDisplayName(nodeName, place, info);
}

int32 VolumeNode::compare(const Object& other) const
{
    // Between two volumes only the path counts; titles play no part.
    if (other.isKindOf(VolumeNode::kClass))
        return getUrlObject().getPath().compare(
            static_cast<const VolumeNode&>(other).getUrlObject().getPath(), true);
    return DirectoryNode::compare(other);
}

Image* VolumeNode::getIcon() const
{
    if (!iconLooked)
    {
        // Set before the lookup, so a volume for which nothing is found is not looked up again.
        iconLooked = true;
        SharedPtr<IUnknown> icon;
        ITheme* theme = RuntimeEnvironment::instance().getTheme();
        // The theme's image is retained by the plain SharedPtr constructor, while the reference
        // from getVolumeIcon is adopted. A theme result that is no Image also leads to the icon
        // for the volume's kind.
        if (!volumeName.isEmpty() && theme)
            icon = SharedPtr<IUnknown>(theme->getImage(("VolumeIcon:" + volumeName.toUtf8()).c_str()));
        if (!asImage(icon.get()))
            icon = SharedPtr<IUnknown>::adopt(FileIcons::instance().getVolumeIcon(volumeType, 0));
        const_cast<VolumeNode*>(this)->setIcon(asImage(icon.get()));
    }
    return BrowserNode::getIcon();
}

bool VolumeNode::getNodeName(MutableCString& name) const
{
    name = nodeName;
    return !name.isEmpty();
}

} // namespace Zyk
