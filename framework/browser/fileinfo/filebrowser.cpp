/*
 * Maps between URLs and browser nodes in both directions. findNodeBelow turns a URL into a node
 * and serves the tab drop target, findNodeForUrl and the file-system signals; a focus change goes
 * the other way and turns a node into the location the preview shows. The signals arrive through
 * the observer switched on in the constructor and search without expanding, whereas a lookup by
 * URL may list folders on its way. Other messages, object names and drops are left to Browser.
 */
#include "framework/browser/fileinfo/filebrowser.h"

#include "framework/browser/fileinfo/filepreview.h"
#include "framework/browser/files/filedraghandlerbase.h"
#include "framework/browser/files/volumeinfo.h"
#include "framework/browser/nodes/filenodes.h"
#include "framework/browser/search/searchresultlist.h"
#include "framework/browser/tabsdroptarget.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "platform/zykgui/views/idraghandler.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <vector>

namespace Zyk
{

ZYK_DEFINE_CLASS(FileBrowser, Browser)

namespace
{

// The first dropped object: the session's first item, or the data itself.
IUnknown* firstObject(IUnknown* data)
{
    // A session without items gives null, not the session itself.
    if (UnknownPtr<IDragSession> session{data})
        return session->countItems() > 0 ? session->getItem(0) : nullptr;
    return data;
}

// A folder dropped onto the tabs opens in a new tab, as its node.
class FolderTabsDropTarget final : public TabsDropTarget
{
public:
    explicit FolderTabsDropTarget(FileBrowser* browser) : TabsDropTarget(browser) {}

    bool acceptsData(Browser&, IUnknown* data) override
    {
        UnknownPtr<IUrl> url{firstObject(data)};
        // Files are refused, and so is a folder URL whose folder does not exist.
        return url && url->getType() == IUrl::kFolder && GetFileSystem().fileExists(NativeUrl(*url.get()));
    }
    BrowserNode* createNodeForData(Browser& owner, IUnknown* data) override
    {
        BrowserNode* found = owner.findNodeForUrl(firstObject(data));
        // findNodeForUrl hands out a plain pointer into the tree; the retain gives the caller a
        // reference of its own.
        if (found)
            found->retain();
        return found;
    }
};

} // namespace

FileBrowser::FileBrowser(const String& name, const String& title, FilePreviewComponent* givenPreview)
    : Browser(name, title),
      preview(givenPreview ? givenPreview : new FilePreviewComponent(String(kPreviewName)))
{
    setFormName(kFormName);
    addChild(preview);
    addChild(new FolderTabsDropTarget(this));
    // Signals are switched on last, when the preview and the drop target are in place.
    fileSystem.setObserver(this);
    fileSystem.enable(true);
}

FileBrowser::~FileBrowser()
{
    // Stops the signals before the base class and its children are torn down.
    fileSystem.enable(false);
}

IUnknown* FileBrowser::getObject(const CString& name)
{
    if (name == kPreviewName)
        return static_cast<IController*>(preview);
    return Browser::getObject(name);
}

// Looks for target from start downwards. A directory node with a URL decides alone: it is the
// target, or it hands the remaining path to Browser::findNode in one step, or the answer is null.
// Other folder nodes have their children searched in turn, and the first hit wins. With start at
// /data and target /data/a/b.txt the rest is a/b.txt, so findNode gets the node path of start
// followed by /a/b.txt.
BrowserNode* FileBrowser::findNodeBelow(BrowserNode* start, const Url& target, bool expand)
{
    if (!start)
        return nullptr;
    auto* directory = unknown_cast<DirectoryNode>(static_cast<IBrowserNode*>(start));
    Url folder;
    if (directory && directory->getUrl(folder))
    {
        if (folder.isEqualUrl(target, false))
            return start;
        Url relative(target);
        // A relative path that is empty or "." names the folder itself, so there is nothing below
        // it to look for.
        if (folder.getType() == IUrl::kFolder && relative.makeRelative(folder) &&
            !relative.getPath().isEmpty() && relative.getPath() != String("."))
        {
            String rest = relative.getPath();
            // "./a/b" becomes "a/b", so that the joined path has no "." step in it.
            if (rest.index(String("./")) == 0)
                rest.remove(0, 2);
            MutableCString path;
            makeNodePath(path, start);
            path.append("/");
            path.append(rest);
            BrowserNode* found = Browser::findNode(path, expand);
            // A node of another kind found at that path does not count as the file.
            return found && found->isKindOf(FileNode::kClass) ? found : nullptr;
        }
        return nullptr;
    }
    // Other folders (the root, location lists): their children in order.
    if (FolderNode* holder = asFolderNode(start))
    {
        // Copied with references, because the search below may list folders and so change the
        // children while they are walked.
        std::vector<SharedPtr<BrowserNode>> children;
        for (Object* child : holder->getChildren())
            if (child->isKindOf(BrowserNode::kClass))
                children.emplace_back(static_cast<BrowserNode*>(child));
        for (const SharedPtr<BrowserNode>& child : children)
            if (BrowserNode* found = findNodeBelow(child.get(), target, expand))
                return found;
    }
    return nullptr;
}

BrowserNode* FileBrowser::findNodeForUrl(const IUnknown* url)
{
    // The query for IUrl takes a non-const object, hence the cast. An object that is no URL gives
    // null as the result.
    UnknownPtr<IUrl> target{const_cast<IUnknown*>(url)};
    return target ? findNodeBelow(getCurrentRoot(), Url(*target.get()), true) : nullptr;
}

void FileBrowser::onFocusNodeChanged(BrowserNode* node)
{
    Url location;
    if (auto* file = node ? unknown_cast<FileNode>(static_cast<IBrowserNode*>(node)) : nullptr)
        location.assign(file->getUrlObject());
    else if (node && node->isKindOf(SearchResultNode::kClass))
        location.assign(static_cast<SearchResultNode*>(node)->getUrl()); // a search's hit
    // A volume list is treated like a node without a file and gets a virtual location below.
    if (!location.isEmpty() && isVolumeList(location))
        location = Url();
    if (node && location.isEmpty())
    {
        // A node without a file: the titles from below the root down to it.
        std::vector<String> titles;
        // Titles are collected upwards and joined in reverse: a node B inside A, with A right
        // below the root, gives "A/B". The root's own title is left out, so the root itself gives
        // an empty path.
        for (BrowserNode* each = node; each && each != getTopRoot(); each = each->getParent())
            titles.push_back(each->getTitle());
        String path;
        for (auto title = titles.rbegin(); title != titles.rend(); ++title)
            path.append(path.isEmpty() ? *title : String("/").append(*title));
        location.setProtocol(String("virtual"));
        location.setPath(path, IUrl::kFolder);
    }
    // Focus on a node with the same location does not set the preview again.
    if (!preview->getFile().isEqualUrl(location, true))
        preview->setFile(location, node ? static_cast<IUnknown*>(node->getIcon()) : nullptr,
                         node ? node->getTitle() : String());
    Browser::onFocusNodeChanged(node);
}

void FileBrowser::notify(ISubject* subject, IMessage& message)
{
    const CString& id = message.getID();
    if (id == CString("FileCreated") || id == CString("FileRemoved"))
    {
        UnknownPtr<IUrl> url{message.getArg(0).getObject()};
        if (!url)
            return;
        Url item(*url.get());
        if (id == CString("FileRemoved"))
        {
            // Looked up without expanding: there is no point in listing a folder just to remove
            // one of its nodes.
            if (BrowserNode* found = findNodeBelow(getCurrentRoot(), item, false))
                removeNode(found);
            return;
        }
        // The folder that holds the new item lists again, when the browser shows its contents.
        Url parent(item);
        // A URL with nothing above it has no folder to refresh.
        if (!parent.ascend())
            return;
        // Sets the same path again with the folder type, since what holds the item is a folder
        // whatever the item is.
        parent.setPath(parent.getPath(), IUrl::kFolder);
        BrowserNode* found = findNodeBelow(getCurrentRoot(), parent, false);
        // A collapsed folder that is not the listed one shows no contents, so it is left alone.
        if (found && found->isKindOf(DirectoryNode::kClass) &&
            (isNodeExpanded(found) || found == getListFolder()))
            refreshNode(found, true);
        return;
    }
    Browser::notify(subject, message);
}

bool FileBrowser::canInsertData(BrowserNode* node, IUnknown* data, IDragSession* drag, IItemView* view)
{
    // The base class answers first. The file handler is a fallback and needs a drag session, so
    // without one the data is refused.
    if (Browser::canInsertData(node, data, drag, view))
        return true;
    // Files and exportable objects: the handler finds the folder to drop into, above a file row
    // or the shown folder below the rows, through the view's drop helper.
    return drag && FileDraghandlerBase::attach(*drag, data, UnknownPtr<IView>{view}.get(), this,
                                               FileDraghandlerBase::kTryAncestors);
}

} // namespace Zyk
