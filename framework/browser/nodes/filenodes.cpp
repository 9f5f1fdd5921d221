/*
 * Builds the browser's nodes for files and folders and carries out what users do with them: open,
 * reveal, rename, delete, search and create folders. A directory node lists its folder, sieves the
 * entries through its filter and the hidden-name test, and asks the registered factories for a
 * node before making a plain one. Menus offer commands by category and name, and interpretCommand
 * answers them, either as a mere check or for real. After a rename or a new folder the node has
 * the browser refresh the tree, which may replace nodes.
 */
#include "framework/browser/nodes/filenodes.h"

#include "framework/browser/browser.h"
#include "framework/browser/deletenodesoperation.h"
#include "framework/browser/files/filedraghandlerbase.h"
#include "framework/browser/files/fileicons.h"
#include "framework/browser/files/fileoperation.h"
#include "framework/browser/files/fileoperationtexts.h"
#include "framework/browser/files/renamer.h"
#include "framework/browser/files/volumeinfo.h"
#include "framework/browser/search/filesearcher.h"
#include "framework/browser/search/searchprovider.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/text/localstring.h"
#include "framework/module/tasks/filetask.h"
#include "framework/module/urlfilter.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/itemviews/treeview.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zyksystem/idesktopservices.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Zyk
{

ZYK_BEGIN_LOCAL_STRINGS("Browser")
// The command keeps its old name; on this desktop it opens the file manager.
static LocalString kShowInExplorer("Show in File Manager");
ZYK_END_LOCAL_STRINGS

ZYK_DEFINE_CLASS(FileNode, BrowserNode)
ZYK_DEFINE_CLASS(DirectoryNode, FileNode)

namespace
{

constexpr const char* kShowInExplorerCommand = "Show in Explorer/Finder";

bool isCommand(const CommandMsg& command, const char* category, const char* name)
{
    return std::strcmp(command.category.str(), category) == 0 && std::strcmp(command.name.str(), name) == 0;
}

// The folder that reveals url: url itself for a folder, its parent for a file; the native path
// (UTF-8), empty when url names no place on this computer.
MutableCString revealedPath(const IUrl& url)
{
    if (url.isEmpty())
        return MutableCString();
    Url folder(url);
    // For "/Music/a.wav" this ends at "/Music". A file URL that cannot ascend reveals nothing.
    if (folder.getType() != IUrl::kFolder && !folder.ascend())
        return MutableCString();
    if (!folder.isNativePath() && folder.getProtocol() != String("local"))
        return MutableCString();
    char path[4096];
    // A "local" URL is let through too, and resolved to its native path here.
    if (GetFileSystem().getNativePath(path, sizeof(path), NativeUrl(folder)) != kResultOk)
        return MutableCString();
    return MutableCString(path);
}

} // namespace

// The search below a directory node: the file system's search of its folder, with the node's
// title and icon (a folder's closed icon where it has none) and its filter on the hits.
class DirectorySearchProvider : public SearchProvider
{
public:
    void takeFrom(const DirectoryNode& node)
    {
        setTitle(node.getTitle());
        setSearchLocation(node.getUrlObject());
        Image* icon = node.getIcon();
        setIcon(icon ? icon : dynamic_cast<Image*>(FileIcons::instance().getFolderIcon(false)));
        // Takes a reference of its own, so the filter survives a later setFilter on the node.
        filter = SharedPtr<IUrlFilter>(node.getFilter());
    }

    ISearcher* createSearcher(ISearchDescription& description) override
    {
        return new FileSearcher(description);
    }
    IUrlFilter* getResultFilter() const override { return filter.get(); }
    // A folder's hit without an icon of its own shows the closed folder icon.
    Image* describeResult(IUnknown* resultNode, String&, IUnknown* result) override
    {
        UnknownPtr<IUrl> url{result};
        auto* node = unknown_cast<BrowserNode>(resultNode);
        // The icon is put on the node itself, hence the null answer in every case.
        if (url && url->getType() == IUrl::kFolder && node && !node->getIcon())
            node->setIcon(dynamic_cast<Image*>(FileIcons::instance().getFolderIcon(false)));
        return nullptr;
    }

private:
    SharedPtr<IUrlFilter> filter;
};

bool showInExplorer(const IUrl& url, bool checkOnly)
{
    const MutableCString path = revealedPath(url);
    if (path.isEmpty())
        return false;
    return checkOnly || GetSystemShell().openUrl(path.str());
}

//------------------------------------------------------------------------------------------------
// FileNode
//------------------------------------------------------------------------------------------------

FileNode::FileNode(const IUrl* url, BrowserNode* parent)
    : BrowserNode(String(), parent), flags(kCanShowInExplorer | kOpenWithMode4 | kCanRenameAndDelete)
{
    // A null url leaves the node without a place; opening, dragging and the menu then have nothing
    // to offer.
    if (url)
        setUrl(*url);
}

const String& FileNode::getShowInExplorerTitle()
{
    return kShowInExplorer;
}

void FileNode::setUrl(const IUrl& newUrl)
{
    url.assign(newUrl);
    String name;
    url.getName(name, true);
    // A URL without a name, such as a package's root, is titled by its host.
    setTitle(name.isEmpty() ? url.getHostName() : name);
    // The old icon belongs to the old URL: clearing it and iconLooked makes getIcon look again.
    setIcon(nullptr);
    iconLooked = false;
}

Image* FileNode::getIcon() const
{
    if (!iconLooked && !url.isEmpty())
    {
        // Set before the lookup, so a URL without an icon is looked up once and not at every call.
        iconLooked = true;
        auto image =
            SharedPtr<IUnknown>::adopt(FileIcons::instance().getUrlIcon(url, IFileIconProvider::kNoFallback));
        const_cast<FileNode*>(this)->setIcon(dynamic_cast<Image*>(image.get()));
    }
    return BrowserNode::getIcon();
}

bool FileNode::getProperty(Variant& value, const CString& name)
{
    if (name == "filePath")
    {
        // A copy, so that whoever reads the property cannot change the node's own URL.
        auto path = makeShared<Url>(url);
        value = Variant::heldObject(static_cast<IUrl*>(path.get()));
        return true;
    }
    return BrowserNode::getProperty(value, name);
}

bool FileNode::isNodeType(const char* typeName) const
{
    return std::strcmp(typeName, "IFileNode") == 0 || BrowserNode::isNodeType(typeName);
}

IUnknown* FileNode::createDragObject()
{
    return url.isEmpty() ? nullptr : static_cast<IUrl*>(new Url(url));
}

bool FileNode::openNode()
{
    if (url.isEmpty() || url.getType() != IUrl::kFile)
        return false;
    char path[4096];
    if (GetFileSystem().getNativePath(path, sizeof(path), NativeUrl(url)) != kResultOk)
        return false;
    return GetSystemShell().openUrl(path);
}

// Works on the operation's whole selection, not just this node. A check returns true at the first
// node that can be deleted. Otherwise the files go into one FileOperation, confirmed once. Of
// a.wav deleted, b.wav failed and a file node without kCanRenameAndDelete, a.wav alone is removed
// from the browser, but all three are marked handled and the answer is true.
bool FileNode::deleteNodes(DeleteNodesOperation& operation)
{
    // The browser removes the nodes after the current event, once the files are gone.
    operation.setAsynchronous(true);
    auto files = makeShared<FileOperation>(FileOperation::kDelete);
    std::vector<std::pair<FileTask*, BrowserNode*>> tasks;
    for (Object* each : operation.getSelectedNodes())
    {
        auto* node = static_cast<BrowserNode*>(each);
        // The kind test makes the cast below valid; handled nodes are passed over, so a repeated
        // call does not ask for them again.
        if (operation.isHandled(node) || !node->isKindOf(FileNode::kClass))
            continue;
        auto* file = static_cast<FileNode*>(node);
        if ((file->flags & kCanRenameAndDelete) != 0 && !file->url.isEmpty())
        {
            if (operation.isCheckOnly())
                return true;
            if (FileTask* task = files->addFile(file->url))
                tasks.emplace_back(task, node);
        }
        else if (!operation.isCheckOnly())
            operation.setHandled(node);
    }
    if (operation.isCheckOnly() || tasks.empty())
        return false;
    if (files->confirm())
    {
        files->reportResult(files->run(FileOperationTexts::deletingFiles()));
        for (const auto& [task, node] : tasks)
            if (task->getState() == FileTask::kSucceeded)
                operation.addNodeToRemove(node);
    }
    // Also done after a refusal in confirm(), so that the same files are not put to the user a
    // second time.
    for (const auto& each : tasks)
        operation.setHandled(each.second);
    return true;
}

bool FileNode::interpretCommand(const CommandMsg& command, Container* context)
{
    if (isCommand(command, "Browser", kShowInExplorerCommand))
    {
        if ((flags & kCanShowInExplorer) == 0 || (context && context->isEmpty()))
            return false;
        return showInExplorer(url, command.checkOnly());
    }
    if (isCommand(command, "Browser", "Rename File"))
    {
        if ((flags & kCanRenameAndDelete) == 0)
            return false;
        if (url.isEmpty())
            return true;
        if (command.checkOnly())
            return !isWriteProtected(url);
        renameFile();
        return true;
    }
    return false;
}

void FileNode::renameFile()
{
    const bool folder = url.getType() == IUrl::kFolder;
    SharedPtr<FileRenamer> renamer;
    // A browser can supply its own renamer, which is owned from here on; a null answer falls back
    // to the plain one with the extension switch.
    if (Browser* browser = getBrowser())
        renamer = SharedPtr<FileRenamer>::adopt(browser->createRenamer(*this));
    if (!renamer)
        renamer = makeShared<FileRenamer>(url, true);
    if (!renamer->runDialog(folder ? FileOperationTexts::renameFolder() : FileOperationTexts::renameFile()) ||
        !renamer->getResult())
        return;
    // Refreshing lists the parent anew, which may let this node go.
    SharedPtr<FileNode> keep(this);
    // Read before setUrl overwrites the old name.
    String oldExtension, newExtension;
    url.getExtension(oldExtension);
    setUrl(renamer->getNewUrl());
    url.getExtension(newExtension);
    Browser* browser = getBrowser();
    if (!browser)
        return;
    // "a.txt" to "a.mid" lists the parent again; "a.txt" to "b.txt" or "a.TXT" refreshes just this
    // node.
    if (getParent() && oldExtension.compare(newExtension, false) != 0)
    {
        // Another type may make another kind of node: the parent lists it again.
        MutableCString path;
        // Taken after setUrl and before the refresh: the path has to describe the renamed node
        // while this one still has its parent.
        browser->makeNodePath(path, this);
        browser->refreshNode(getParent(), true);
        if (BrowserNode* found = browser->findNode(path, true))
            browser->setFocusNode(found, false);
    }
    else
        browser->refreshNode(this, true);
}

tresult FileNode::appendContextMenu(IContextMenu& menu, Container* context)
{
    (void)context;
    if (url.isEmpty())
        return kResultOk;
    // The check runs first, so the entry appears only where there is a folder to show. It names
    // this node as its handler.
    if ((flags & kCanShowInExplorer) != 0 && showInExplorer(url, true))
        menu.addCommandItem(static_cast<const String&>(kShowInExplorer).getChars(), "Browser",
                            kShowInExplorerCommand, this);
    // The browser's own root is neither renamed nor deleted from its background menu.
    if (std::strcmp(menu.getContextId(), "TreeRoot") == 0 || (flags & kCanRenameAndDelete) == 0)
        return kResultOk;
    const bool folder = url.getType() == IUrl::kFolder;
    // Rename is added even for a write-protected item; the check in interpretCommand then answers
    // false. Delete is left out instead.
    menu.addCommandItem(
        (folder ? FileOperationTexts::renameFolderMenu() : FileOperationTexts::renameFileMenu()).getChars(),
        "Browser", "Rename File", nullptr);
    if (!isWriteProtected(url))
        menu.addCommandItem(
            (folder ? FileOperationTexts::deleteFolder() : FileOperationTexts::deleteFile()).getChars(),
            "Edit", "Delete", nullptr);
    return kResultOk;
}

//------------------------------------------------------------------------------------------------
// DirectoryNode
//------------------------------------------------------------------------------------------------

DirectoryNode::DirectoryNode(const IUrl* url, BrowserNode* parent, IUrlFilter* filter)
    : FileNode(url, parent), filter(filter)
{
    flags |= kCanCreateFolders;
    // A directory node owns one reference to its filter: taken here, in the copy and in setFilter,
    // given back in the destructor.
    if (filter)
        filter->retain();
}

DirectoryNode::DirectoryNode(const DirectoryNode& other)
    : FileNode(other), filter(other.filter), empty(other.empty)
{
    if (filter)
        filter->retain();
}

DirectoryNode::~DirectoryNode()
{
    if (filter)
        filter->release();
}

tresult DirectoryNode::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IDataTarget, iid, object)
    return FileNode::queryInterface(iid, object);
}

bool DirectoryNode::canInsertData(IUnknown* data, IUnknown* session, IView* view, const DataTargetIndex&)
{
    UnknownPtr<IDragSession> drag{session};
    if (!drag || url.isEmpty() || isWriteProtected(url))
        return false;
    FileDraghandlerBase* handler = FileDraghandlerBase::attach(*drag.get(), data, view, getBrowser(), 0);
    // The handler gets this node as the target; insertData below inserts nothing itself.
    return handler && handler->setTarget(*this);
}

bool DirectoryNode::insertData(IUnknown*, IUnknown*, const DataTargetIndex&)
{
    return false;
}

bool DirectoryNode::isHiddenEntry(const IUrl& entry) const
{
    String name;
    entry.getName(name, true);
    const uchar16* chars = name.getChars();
    // ".cache" is hidden, "a.b" is not; an empty name counts as visible.
    return chars && chars[0] == u'.';
}

bool DirectoryNode::getUrl(Url& out) const
{
    out.assign(url);
    return !out.isEmpty();
}

BrowserNode* DirectoryNode::createNodeForUrl(const Url& entry)
{
    // Factories come first and get just the URL, so a directory node they make is given this
    // filter afterwards. The plain nodes are made without a parent; getSubNodes attaches them to
    // this node.
    if (BrowserNode* made = FileNodeFactoryList::instance().createNode(entry))
    {
        if (auto* directory = unknown_cast<DirectoryNode>(static_cast<IBrowserNode*>(made)))
            directory->setFilter(filter);
        return made;
    }
    if (entry.getType() == IUrl::kFolder)
        return new DirectoryNode(&entry, nullptr, filter);
    return new FileNode(&entry);
}

void DirectoryNode::setFilter(IUrlFilter* newFilter)
{
    // Retained before the old one is released: with the same filter passed in, the other order
    // could destroy it in between.
    if (newFilter)
        newFilter->retain();
    if (filter)
        filter->release();
    filter = newFilter;
}

IUnknown* DirectoryNode::getSearchProvider() const
{
    // Made once and kept by the node; later calls refresh this same object, so a caller still
    // holding it sees the new title, place and filter.
    if (!searchProvider)
        searchProvider =
            SharedPtr<IUnknown>::adopt(static_cast<ISearchProvider*>(new DirectorySearchProvider));
    // Title, place and filter as the node has them now.
    static_cast<DirectorySearchProvider*>(static_cast<ISearchProvider*>(searchProvider.get()))
        ->takeFrom(*this);
    return searchProvider.get();
}

// The caller gets the iterator's reference and must release it, as getSubNodes does. Null stands
// for a node that is no folder or a folder that cannot be listed.
IFileIterator* DirectoryNode::createIterator() const
{
    if (url.isEmpty() || url.getType() != IUrl::kFolder)
        return nullptr;
    IFileIterator* iterator = nullptr;
    if (GetFileSystem().newIterator(iterator, NativeUrl(url)) != kResultOk)
        return nullptr;
    return iterator;
}

// Collects folders and files apart, sorts both and hands them to result, folders first. The return
// value speaks of the kinds asked for: a folder holding just files, listed with kFolders alone,
// gives false.
bool DirectoryNode::getSubNodes(Container& result, int32 nodeFlags)
{
    ObjectArray folders;
    ObjectArray files;
    folders.setOwnsObjects(true);
    files.setOwnsObjects(true);

    if (IFileIterator* iterator = createIterator())
    {
        const Url listed = getListedFolder();
        const bool wantFolders = (nodeFlags & kFolders) != 0;
        const bool wantFiles = (nodeFlags & kLeaves) != 0;
        const char* name = nullptr;
        int32 type = 0;
        // A listing that breaks off keeps what it read.
        while (iterator->next(name, type) == kResultOk)
        {
            const bool folder = type == IFileIterator::kFolderEntry;
            if (folder ? !wantFolders : !wantFiles)
                continue;
            // Copied afresh for each entry, as descend changes the URL: "/Music" and "Takes"
            // become "/Music/Takes".
            Url entry(listed);
            entry.descend(String::fromUTF8(name), folder ? IUrl::kFolder : IUrl::kFile);
            // The filter judges folders too, so one that rejects a folder also keeps what lies
            // below it out of the tree.
            if ((filter && !filter->matches(&entry)) || isHiddenEntry(entry))
                continue;
            BrowserNode* node = createNodeForUrl(entry);
            if (!node)
                continue;
            node->setListingParent(this);
            (folder ? folders : files).add(node);
        }
        iterator->release();
    }
    // Sorted once at the end: inserting each entry in place costs a scan per entry, which a
    // folder of thousands of files feels.
    folders.sortByCompare();
    files.sortByCompare();

    empty = folders.isEmpty() && files.isEmpty();
    for (const ObjectArray* list : {&folders, &files})
        for (Object* node : *list)
        {
            // A second reference for result, since the arrays give theirs up on return; taken back
            // if result refuses the node.
            node->retain();
            if (!result.add(node))
                node->release();
        }
    return !empty;
}

bool DirectoryNode::interpretCommand(const CommandMsg& command, Container* context)
{
    // When one of these tests fails the command goes to FileNode, which does not know it and
    // answers false.
    if (isCommand(command, "Browser", "New Folder") && !url.isEmpty() && (flags & kCanCreateFolders) != 0 &&
        !isWriteProtected(url))
    {
        Url created;
        // The answer is true even if no folder was made; then nothing is focused.
        if (!command.checkOnly() && createNewFolder(url, &created))
            focusCreatedFolder(created);
        return true;
    }
    return FileNode::interpretCommand(command, context);
}

void DirectoryNode::focusCreatedFolder(const Url& folder)
{
    Browser* browser = getBrowser();
    if (!browser)
        return;
    // Refresh first, so the new folder is known, then expand, so it has a row to be found in.
    browser->refreshNode(this, true);
    browser->expandNode(this);
    // The listing is made anew for the tree, so the new node is looked for among its rows.
    TreeView* tree = browser->getTreeView();
    for (int32 row = 0; tree && row < tree->countRows(); ++row)
    {
        BrowserNode* node = browser->nodeForViewItem(tree, tree->getRowItem(row));
        // The parent test keeps to direct children; the kind test comes before the cast that needs
        // it.
        if (node && node->getParent() == this && node->isKindOf(FileNode::kClass) &&
            static_cast<FileNode*>(node)->getUrlObject().isEqualUrl(folder, false))
        {
            browser->setFocusNode(node, false);
            return;
        }
    }
}

tresult DirectoryNode::appendContextMenu(IContextMenu& menu, Container* context)
{
    // Added even for a write-protected folder, where interpretCommand answers false.
    if (!url.isEmpty() && (flags & kCanCreateFolders) != 0)
        menu.addCommandItem(FileOperationTexts::newFolderMenu().getChars(), "Browser", "New Folder", nullptr);
    return FileNode::appendContextMenu(menu, context);
}

//------------------------------------------------------------------------------------------------
// NamedDirectoryNode
//------------------------------------------------------------------------------------------------

void NamedDirectoryNode::setLocalizedTitle(const LocalString& text)
{
    setTitle(text.getText());
    // The key does not change with the language, so neither does the node's path.
    nodeName = MutableCString(text.getKey());
}

bool NamedDirectoryNode::getNodeName(MutableCString& name) const
{
    if (nodeName.isEmpty())
        DirectoryNode::getNodeName(name);
    else
        name = nodeName;
    // A "/" would split the node's path.
    std::string text(name.str() ? name.str() : "");
    // "CD/DVD Drive" becomes "CD\DVD Drive".
    for (char& each : text)
        if (each == '/')
            each = '\\';
    name = MutableCString(text.c_str());
    return !text.empty();
}

//------------------------------------------------------------------------------------------------
// FileNodeFactoryList
//------------------------------------------------------------------------------------------------

FileNodeFactoryList& FileNodeFactoryList::instance()
{
    // Built on first use and registered with the kernel; the static is a mere pointer, so no
    // static destructor deletes the list.
    static FileNodeFactoryList* list = []
    {
        auto* made = new FileNodeFactoryList;
        Kernel::instance().addObject(made);
        return made;
    }();
    return *list;
}

void FileNodeFactoryList::addFactory(FileNodeFactory* factory)
{
    // The list takes over the caller's reference. Order counts: createNode asks the factories in
    // the order they were added.
    if (factory)
        factories.push_back(SharedPtr<FileNodeFactory>::adopt(factory));
}

bool FileNodeFactoryList::canCreateNode(const IUrl& url)
{
    for (const auto& factory : factories)
        if (factory->canCreateNode(url))
            return true;
    return false;
}

BrowserNode* FileNodeFactoryList::createNode(const IUrl& url)
{
    // A factory that accepts the URL but returns null is passed over for the next; a final null
    // makes createNodeForUrl build a plain node.
    for (const auto& factory : factories)
        if (factory->canCreateNode(url))
            if (BrowserNode* node = factory->createNode(url))
                return node;
    return nullptr;
}

} // namespace Zyk
