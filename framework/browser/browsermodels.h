// The item models of a browser's two views. BrowserTreeModel presents the nodes below the
// browser's current root (folders only, or folders and leaves with kShowLeavesInTree);
// BrowserListModel the shown children of the focused folder. Both answer titles and icons
// through the list-view model base and pass opening, drops, column clicks, context menus and
// commands to the browser and its nodes. The browser owns both; the views hold them. Main
// thread only.
#pragma once

#include "framework/components/gui/itemmodel.h"
#include "framework/core/containers/objectarray.h"

#include <vector>

namespace Zyk
{

class Browser;
class BrowserNode;

// What both models share: the node behind an item, and the context menus and commands of the
// browser's views.
class BrowserItemModel : public ListViewModelBase
{
    ZYK_DECLARE_CLASS(BrowserItemModel, ListViewModelBase)

    explicit BrowserItemModel(Browser* browser = nullptr) : browser(browser) {}

    // The BrowserNode behind an item; null for anything else.
    virtual BrowserNode* nodeOf(const ItemIndex& index) = 0;
    ListViewItem* resolveItem(const ItemIndex& index) override;
    // The selected nodes of the view (the given node alone when it is not selected there).
    void collectSelection(Container& result, BrowserNode* node, IItemView* view);
    // The browser is gone: the model answers nothing any more.
    void forgetBrowser() { browser = nullptr; }

    // IItemModel
    void viewAttached(IItemView* view) override;
    void viewDetached(IItemView* view) override;
    bool isItemEnabled(const ItemIndex& index) override;
    bool openItem(const ItemIndex& index) override;
    bool onColumnClick(const ItemIndex& index, int32 column, const ColumnClick& click) override;
    // The node's icon; a folder without one of its own shows the theme's folder icon.
    Image* getItemIcon(const ItemIndex& index) override;
    // A list (not the tree) without columns shows each row's icon before its title.
    bool drawCell(const ItemIndex& index, int32 column, const ItemDrawInfo& info) override;
    // The node's overlay (a preset list still loading).
    bool drawIconOverlay(const ItemIndex& index, const ItemDrawInfo& info) override;
    bool appendItemMenu(IContextMenu& menu, const ItemIndex& index, IItemView* selection) override;
    bool interpretCommand(const CommandMsg& command, const ItemIndex& index, IItemView* selection) override;
    bool canInsertData(const ItemIndex& index, IDragSession& session, IItemView* view) override;
    bool insertData(const ItemIndex& index, IDragSession& session) override;

protected:
    Browser* browser; // not counted: the browser owns the model
};

class BrowserTreeModel final : public BrowserItemModel
{
    ZYK_DECLARE_CLASS(BrowserTreeModel, BrowserItemModel)

    explicit BrowserTreeModel(Browser* browser = nullptr) : BrowserItemModel(browser) {}

    // Tells the attached view that the root or the nodes changed ("newRootItem" or "itemAdded"
    // with the index for observers, "changed" for the view).
    void signalNewRoot();
    void signalItemAdded(int32 index);
    // "changed" at once: the view asks again for the children of every node it expanded.
    void signalNodesChanged();

    BrowserNode* nodeOf(const ItemIndex& index) override;
    bool getRootItem(ItemIndex& index) override;
    bool canExpandItem(const ItemIndex& index) override;
    bool canSelectItem(const ItemIndex& index) override;
    bool getSubItems(std::vector<SharedPtr<IUnknown>>& items, const ItemIndex& parent) override;
    bool appendItemMenu(IContextMenu& menu, const ItemIndex& index, IItemView* selection) override;
    bool interpretCommand(const CommandMsg& command, const ItemIndex& index, IItemView* selection) override;
    // "selectionChanged" of the tree view: the list follows the focused node.
    void notify(ISubject* subject, IMessage& message) override;
    Object* clone() const override { return nullptr; }
};

class BrowserListModel final : public BrowserItemModel
{
    ZYK_DECLARE_CLASS(BrowserListModel, BrowserItemModel)

    explicit BrowserListModel(Browser* browser = nullptr);
    ~BrowserListModel() override;

    BrowserNode* getFolder() const { return folder.get(); }
    // Shows the nodes (or, without them, every child of the folder); nothing when the folder
    // is shown already. Signals "changed".
    void setFolder(BrowserNode* node, Container* nodes = nullptr);
    void clear();
    // Inserts at index (-1: at the end), with a reference of its own.
    void insertNode(BrowserNode* node, int32 index);
    bool removeNode(BrowserNode* node);
    int32 indexOf(BrowserNode* node) const;
    int32 countNodes() const { return nodes.count(); }
    BrowserNode* getNodeAt(int32 index) const;
    // Flags 3: all; 1: folders; 2: leaves; each with a reference for the container.
    void getNodes(Container& result, int32 flags) const;

    BrowserNode* nodeOf(const ItemIndex& index) override;
    int32 countFlatItems() override { return nodes.count(); }
    // "selectionChanged" of the list: a focused leaf becomes the browser's focus node; other
    // messages go to the browser.
    void notify(ISubject* subject, IMessage& message) override;
    Object* clone() const override { return nullptr; }

private:
    SharedPtr<BrowserNode> folder;
    // The folder's parents, counted: the tree may let them go (a package shown or hidden
    // lists its folder anew) while the list still shows the folder and asks for its ancestors.
    std::vector<SharedPtr<BrowserNode>> folderParents;
    ObjectArray nodes; // owning
};

} // namespace Zyk
