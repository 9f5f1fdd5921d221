// The entries a browser shows in its tree and list views. TreeViewNode and TreeViewFolderNode
// are plain tree items; BrowserNode adds the parent link, the owning browser, context-menu
// commands, the search provider and the sibling order; FolderNode holds children and RootNode
// is the browser's top.
//
// Ownership: a folder owns its children (one reference each in its array) and its children's
// link to it is not counted (a count would keep both alive for ever); a node taken out of a
// folder has its parent cleared before the folder's reference goes. A node that a listing makes
// anew on every request (a directory's entries, a preset's parts) belongs to whoever took it
// from the listing, and counts its parent: a view, a menu's selection or a posted command may
// keep it after the tree let its parent go, and its parent chain must stay valid as long as it.
// Every operation runs on the main thread; nodes take no locks.
#pragma once

#include "framework/components/gui/listviewmodel.h"
#include "framework/core/containers/objectarray.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/commands/icommandtable.h"

namespace Zyk
{

class Browser;
class DeleteNodesOperation;
struct IContextMenu;

// A node as other modules see it.
// {0460D9B4-A1BB-412E-A1BC-3A977A293770}
struct IBrowserNode : IUnknown
{
    // The node's class name as registered ("FolderNode", "PresetNode").
    virtual void getNodeType(String& type) const = 0;
    // True for "IBrowserNode" and for the name of the node's class or of one it derives from.
    virtual bool isNodeType(const char* typeName) const = 0;
    virtual const String& getTitle() const = 0;

    ZYK_DECLARE_IID(0x0460D9B4, 0xA1BB, 0x412E, 0xA1, 0xBC, 0x3A, 0x97, 0x7A, 0x29, 0x37, 0x70)
};

class TreeViewNode : public ListViewItem
{
    ZYK_DECLARE_CLASS(TreeViewNode, ListViewItem)

    // What getSubNodes collects.
    enum SubNodeFlags : int32
    {
        kFolders = 1 << 0,
        kLeaves = 1 << 1,
        kAllNodes = kFolders | kLeaves,
    };

    explicit TreeViewNode(const String& title = String()) : ListViewItem(title) {}
    TreeViewNode(const TreeViewNode& other) = default;

    virtual bool isFolder() const { return false; }
    virtual bool hasSubNodes() const { return isFolder(); }
    virtual bool canSelect() const { return true; }
    // Adds the children that flags select, in order, each with a reference of its own (the
    // container should own its elements); false when the node has none to give.
    virtual bool getSubNodes(Container& result, int32 flags);

    Object* clone() const override { return new TreeViewNode(*this); }
};

class TreeViewFolderNode : public TreeViewNode
{
    ZYK_DECLARE_CLASS(TreeViewFolderNode, TreeViewNode)

    explicit TreeViewFolderNode(const String& title = String());
    // Shares the children with the original.
    TreeViewFolderNode(const TreeViewFolderNode& other);

    // Takes over the caller's reference.
    void addChild(TreeViewNode* child) { children.add(child); }
    const ObjectArray& getChildren() const { return children; }

    bool isFolder() const override { return true; }
    bool hasSubNodes() const override { return !children.isEmpty(); }
    bool getSubNodes(Container& result, int32 flags) override;
    Object* clone() const override { return new TreeViewFolderNode(*this); }

private:
    ObjectArray children;
};

class BrowserNode : public TreeViewNode, public IBrowserNode, public ICommandHandler
{
    ZYK_DECLARE_CLASS(BrowserNode, TreeViewNode)

    explicit BrowserNode(const String& title = String(), BrowserNode* parent = nullptr);
    BrowserNode(const BrowserNode& other) = default;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(TreeViewNode)

    BrowserNode* getParent() const { return parent; }
    // The link to a parent that keeps the node among its own children: not counted.
    void setParent(BrowserNode* node)
    {
        parent = node;
        listingParent = nullptr;
    }
    // The link to the parent whose listing made the node: counted.
    void setListingParent(BrowserNode* node)
    {
        listingParent = SharedPtr<BrowserNode>(node);
        parent = node;
    }

    // The parent's browser, null without a parent.
    virtual Browser* getBrowser() const;
    // Named nodes take the translation as title and keep the untranslated text as their name.
    virtual void setLocalizedTitle(const String& text) { (void)text; }
    // The name in node paths and saved tab states: the title as UTF-8; false when it is empty.
    virtual bool getNodeName(MutableCString& name) const;
    virtual bool drawOverlay(const ItemDrawInfo& info)
    {
        (void)info;
        return false;
    }
    // True when the browser may rebuild the node's sub-items.
    virtual bool onRefresh() { return true; }
    virtual void removeChild(BrowserNode* node) { (void)node; }
    // True when the node handled the opening itself.
    virtual bool openNode() { return false; }
    // A node that takes part marks itself handled in the operation; true when it would act.
    virtual bool deleteNodes(DeleteNodesOperation& operation)
    {
        (void)operation;
        return false;
    }
    // A command for this node; context holds the selected nodes (may be null).
    virtual bool interpretCommand(const CommandMsg& command, Container* context)
    {
        (void)command;
        (void)context;
        return false;
    }
    virtual tresult appendContextMenu(IContextMenu& menu, Container* context)
    {
        (void)menu;
        (void)context;
        return kNotImplemented;
    }
    // The search provider that applies here: the parent's, null without a parent.
    virtual IUnknown* getSearchProvider() const;
    // Whether "Set as Root" may make this node the browser's root.
    virtual bool canBeRoot() const { return isFolder(); }

    // True when node lies on the parent chain (the node itself does not count).
    bool hasAncestor(const BrowserNode* node) const;
    // The nearest node up the parent chain that is of the class or derived from it.
    BrowserNode* findAncestor(const MetaClass& metaClass) const;

    // Folders (exactly FolderNode) first, then by title ignoring case.
    int32 compare(const Object& other) const override;
    Object* clone() const override { return new BrowserNode(*this); }
    // "nodeType" besides the list item's properties.
    bool getProperty(Variant& value, const CString& name) override;
    // "title" and "icon" redraw the node's rows.
    bool setProperty(const CString& name, const Variant& value) override;
    // "isNodeType" (the type name): 1 or 0.
    bool invokeMethod(Variant& result, IMessage& call) override;

    // IBrowserNode
    void getNodeType(String& type) const override;
    bool isNodeType(const char* typeName) const override;
    const String& getTitle() const override { return ListViewItem::getTitle(); }

    // ICommandHandler: every category; the command without a context.
    bool checkCommandCategory(const CommandMsg&) override { return true; }
    bool interpretCommand(const CommandMsg& command) override { return interpretCommand(command, nullptr); }

private:
    BrowserNode* parent;
    SharedPtr<BrowserNode> listingParent; // the parent again, for a node a listing made
};

class FolderNode : public BrowserNode
{
    ZYK_DECLARE_CLASS(FolderNode, BrowserNode)

    explicit FolderNode(const String& title = String(), BrowserNode* parent = nullptr);
    // Shares the children with the original.
    FolderNode(const FolderNode& other);
    // Clears the parent link of every child before the children go.
    ~FolderNode() override;

    // Sets the node's parent and appends it, unsorted and unseen by the browser; takes over the
    // caller's reference.
    void addNode(BrowserNode* node);
    // The first child that is a folder with that title, ignoring case; null when none.
    FolderNode* findSubFolder(const String& name) const;
    ObjectArray& getChildren() { return children; }
    const ObjectArray& getChildren() const { return children; }

    bool isFolder() const override { return true; }
    bool getSubNodes(Container& result, int32 flags) override;
    // Takes the node out and releases it with its parent cleared.
    void removeChild(BrowserNode* node) override;
    Object* clone() const override { return new FolderNode(*this); }

protected:
    ObjectArray children;
};

class RootNode : public FolderNode
{
    ZYK_DECLARE_CLASS(RootNode, FolderNode)

    explicit RootNode(Browser* browser = nullptr, const String& title = String());
    RootNode(const RootNode& other) = default;

    Browser* getBrowser() const override { return browser; }
    // The browser lets its root know when it goes; a view may hold the root longer.
    void setBrowser(Browser* owner) { browser = owner; }
    // "root", always.
    bool getNodeName(MutableCString& name) const override;
    Object* clone() const override { return new RootNode(*this); }

private:
    Browser* browser; // not counted: the browser owns its root
};

} // namespace Zyk
