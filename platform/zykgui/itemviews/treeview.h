// The tree view: the nodes of a tree model (iitemview.h) below the model's root item, one row per
// shown node, indented by depth, with an expander on nodes that have children, the model's icon
// (folder or item) and the node's title. The model owns the nodes; the view keeps, per node it
// has shown, a reference on the node object, whether it is expanded and whether it is selected,
// so that a node keeps its expansion while its parent is collapsed and across model changes.
//
// A click on the expander expands or collapses the node; a click on the row selects it (Shift:
// the range from the last row clicked without it, the command key toggles one row); a double
// click opens the node (when the model does not, it expands or collapses). Up and down move the
// focus (with Shift, the range), left collapses (or steps to the parent), right expands (or steps
// to the first child), Return opens; the wheel scrolls. Collapsing a node drops the selection
// below it. A row carried past the drag threshold is dragged (the model's getItemObject; a row
// without one is not dragged). The context menu and the drop on a node go to the model for that node, as in
// the list view; a drag session passing over the view asks the model about the node under the pointer, and
// the view's drop helper (itemdrophelper.h) frames where the drop lands.
//
// When the model signals "changed" the view asks again for the children of every node it has
// expanded before: nodes that the model no longer gives leave the rows, the selection and the
// focus at once, with everything below them. The model and its messages: itemview.h. Main
// thread only.
#pragma once

#include "platform/zykgui/itemviews/itemview.h"

#include <memory>
#include <vector>

namespace Zyk
{

class ZYKGUI_API TreeView final : public ItemView
{
public:
    TreeView();
    ~TreeView() override;

    // The indentation per level, which is also the expander's width.
    int32 getIndent() const;
    int32 countRows() const override { return int32(rows.size()); }
    // The node behind a row (kNode with its object; the kObject null index outside the rows),
    // and the row of a node (-1 when it is not shown).
    ItemIndex getRowItem(int32 row) const { return itemAtRow(row); }
    int32 findRow(IUnknown* node) const;
    // 0 for the root's children.
    int32 getRowDepth(int32 row) const;
    bool isRowExpanded(int32 row) const;
    // Expands or collapses the row's node; false when it has nothing to show or is there already.
    bool expandRow(int32 row, bool state);
    int32 getFocusRow() const override;
    bool isRowSelected(int32 row) const override;
    // The objects below a node the view holds, shown or not (the view's root object: its top
    // nodes), asking the model once when they were never asked for. They live while the view
    // keeps the node, which matters for models that make their objects anew on each request.
    // False when the view does not hold the node.
    bool getSubItems(IUnknown* node, std::vector<IUnknown*>& items);

    bool onMouseDown(const MouseEvent& event) override;
    bool onKey(const KeyEvent& event) override;

    // IItemView: indices are kNode (a kRow index names a shown row).
    bool getSelectedItem(ItemIndex& index, int32 n) override;
    void selectAll(bool state) override;

protected:
    void forgetItems() override;
    void loadItems() override;
    void onModelChanged() override;
    ItemIndex itemAtRow(int32 row) const override;
    int32 rowOfItem(const ItemIndex& index) const override { return rowOf(nodeAt(index)); }
    void moveFocus(int32 row, int32 modifiers) override;
    void setFocusRow(int32 row) override { focus = rows[size_t(row)]; }
    void setRowSelected(int32 row, bool state) override;
    bool canSelectRow(int32 row) const override;
    void drawItems(Graphics& graphics, ItemDrawInfo& info) override;

private:
    struct Node;
    std::unique_ptr<Node> root;
    std::vector<Node*> rows; // the shown nodes, top to bottom
    Node* focus = nullptr;
    Node* anchor = nullptr; // where a Shift range starts

    // Asks the model again for the children of node, keeping the nodes it still gives; true
    // when a selected node went.
    bool reload(Node& node);
    // Forgets focus and anchor when they lie in the subtree; true when a selected node is in it.
    bool forgetSubtree(const Node& node);
    // A node for the model's root item, loaded.
    void makeRoot(IUnknown* object);
    void rebuildRows();
    bool selectionOf(const Node& node, std::vector<Node*>& found) const;
    int32 rowOf(const Node* node) const;
    ItemIndex indexOf(const Node& node) const;
    Node* nodeAt(const ItemIndex& index) const;
    // Any node the view holds, shown or not.
    Node* findHeld(IUnknown* object) const;
    // The node's chevron: right pointing when collapsed, down when expanded.
    void drawExpander(Graphics& graphics, const Rect& box, bool expanded, Color color);
};

} // namespace Zyk
