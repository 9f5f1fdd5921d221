// The file browser's view of the file system: a FileNode for every file and a DirectoryNode for
// every folder. A directory lists its folder anew each time the browser asks for its sub-nodes
// (folders first, each list in the browser's order, dot-files left out), takes files dropped on
// it, searches below itself and makes new folders; file nodes open, reveal, rename and delete
// their files through the browser's commands. Factories registered with the module's
// FileNodeFactoryList turn particular files into nodes of their own kind inside listings.
//
// Ownership: nodes hold their URL and filter (counted); listed nodes belong to the container
// that asked for them; the factory list owns its factories and lives until the kernel ends.
// Main thread only.
#pragma once

#include "framework/browser/browsernode.h"
#include "framework/core/files/url.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/idatatarget.h"

#include <vector>

namespace Zyk
{

class LocalString;
struct IFileIterator;
struct IUrlFilter;

class FileNode : public BrowserNode
{
    ZYK_DECLARE_CLASS(FileNode, BrowserNode)

    enum Flags : int32
    {
        kCanShowInExplorer = 1 << 0,
        kOpenWithMode4 = 1 << 1, // the shell's open mode 4 instead of 6
        kCanRenameAndDelete = 1 << 2,
        kCanCreateFolders = 1 << 3,
        kCanExtractPackage = 1 << 4,
    };

    explicit FileNode(const IUrl* url = nullptr, BrowserNode* parent = nullptr);
    FileNode(const FileNode& other) = default;

    int32 getFlags() const { return flags; }
    void setFlags(int32 value) { flags = value; }

    // The title becomes the URL's name with extension (the host when the name is empty).
    void setUrl(const IUrl& url);
    const Url& getUrlObject() const { return url; }

    // The module's icon for the URL without a generic fallback (an ordinary folder has none),
    // looked up once per URL.
    Image* getIcon() const override;
    // A drag of the node's row carries its URL (a new reference), so that folders and files
    // are copied or moved where they are dropped; null without a URL.
    IUnknown* createDragObject() override;
    // True when the node has a file URL and the system shell took it.
    bool openNode() override;
    // Moves the files of every selected file node that may be deleted to the trash under one
    // progress window; the nodes whose files went leave the browser afterwards.
    bool deleteNodes(DeleteNodesOperation& operation) override;
    bool interpretCommand(const CommandMsg& command, Container* context) override;
    tresult appendContextMenu(IContextMenu& menu, Container* context) override;
    bool isNodeType(const char* typeName) const override;
    Object* clone() const override { return new FileNode(*this); }

    // "Show in File Manager", the title of the command "Browser"/"Show in Explorer/Finder"
    // wherever it is offered.
    static const String& getShowInExplorerTitle();

    // Script: the read-only property "filePath", the node's Url.
    bool getProperty(Variant& value, const CString& name) override;

protected:
    int32 flags;
    Url url;

    // "Rename File": the rename dialog over the file; a new name takes the node along, and a
    // new type has the parent list it again, focused under its new name.
    void renameFile();

private:
    mutable bool iconLooked = false;
};

class DirectoryNode : public FileNode, public IDataTarget
{
    ZYK_DECLARE_CLASS(DirectoryNode, FileNode)

    // filter (retained, may be null) decides which entries are listed and goes on to the
    // sub-folders' nodes.
    explicit DirectoryNode(const IUrl* url = nullptr, BrowserNode* parent = nullptr,
                           IUrlFilter* filter = nullptr);
    DirectoryNode(const DirectoryNode& other);
    ~DirectoryNode() override;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(FileNode)

    IUrlFilter* getFilter() const { return filter; }
    // Retained; null lists every entry.
    void setFilter(IUrlFilter* newFilter);
    // The last listing found nothing (or the folder could not be read).
    bool isEmpty() const { return empty; }

    bool isFolder() const override { return true; }
    bool hasSubNodes() const override { return true; }
    // Searches the folder below itself (not counted; the node keeps it).
    IUnknown* getSearchProvider() const override;
    // Lists the folder: its sub-folders first, then its files, each in the browser's order.
    bool getSubNodes(Container& result, int32 flags) override;
    // "Browser"/"New Folder" before the file node's commands.
    bool interpretCommand(const CommandMsg& command, Container* context) override;
    tresult appendContextMenu(IContextMenu& menu, Container* context) override;
    Object* clone() const override { return new DirectoryNode(*this); }

    // A drag of files over the folder: the session's file drag handler (made when the drag
    // has none) takes this folder as its target, and does the copy or move on the drop.
    bool canInsertData(IUnknown* data, IUnknown* session, IView* view, const DataTargetIndex& index) override;
    bool insertData(IUnknown* data, IUnknown* session, const DataTargetIndex& index) override;

    // Entries whose name starts with "." stay out of listings.
    virtual bool isHiddenEntry(const IUrl& entry) const;
    // Copies the node's URL into out; false when it is empty.
    virtual bool getUrl(Url& out) const;
    // The node of a listed entry (a new reference, no parent yet).
    virtual BrowserNode* createNodeForUrl(const Url& entry);
    // An iterator over the folder's entries (a new reference), null when the URL is no folder
    // or the folder cannot be read.
    virtual IFileIterator* createIterator() const;
    // The folder whose entries createIterator lists (the entries' URLs are made below it): the
    // node's URL, unless the node shows another place's contents.
    virtual Url getListedFolder() const { return url; }

private:
    IUrlFilter* filter;
    mutable SharedPtr<IUnknown> searchProvider;
    // Lists this folder again and gives the new sub-folder the browser's focus.
    void focusCreatedFolder(const Url& folder);

    bool empty = false;
};

// A directory whose node path uses a name of its own: the untranslated text of a localised
// title (the location nodes' "Desktop", "Documents"...).
class NamedDirectoryNode : public DirectoryNode
{
public:
    using DirectoryNode::DirectoryNode;
    NamedDirectoryNode(const NamedDirectoryNode& other) = default;
    Object* clone() const override { return new NamedDirectoryNode(*this); }

    // The title becomes the text's translation, the node name its untranslated key.
    void setLocalizedTitle(const LocalString& text);
    // The node name, or the title without one; every "/" becomes "\\".
    bool getNodeName(MutableCString& name) const override;

private:
    MutableCString nodeName;
};

// Makes nodes of its own kind for particular files (presets...) inside directory listings.
class FileNodeFactory : public Object
{
public:
    virtual bool canCreateNode(const IUrl& url) = 0;
    // A new node (one reference for the caller), or null.
    virtual BrowserNode* createNode(const IUrl& url) = 0;
    Object* clone() const override { return nullptr; }
};

// The module's factories, asked in the order they were added.
class FileNodeFactoryList : public Object
{
public:
    // Made on first use; the kernel releases it at termination.
    static FileNodeFactoryList& instance();

    // Takes over the caller's reference.
    void addFactory(FileNodeFactory* factory);
    bool canCreateNode(const IUrl& url);
    // The first node a factory that can makes (one reference for the caller), or null.
    BrowserNode* createNode(const IUrl& url);
    Object* clone() const override { return nullptr; }

private:
    std::vector<SharedPtr<FileNodeFactory>> factories;
};

// Opens the folder that holds url (a folder URL: the folder itself) in the desktop's file
// manager; checkOnly only asks whether that can be done. URLs that name no native location
// are refused.
bool showInExplorer(const IUrl& url, bool checkOnly);

} // namespace Zyk
