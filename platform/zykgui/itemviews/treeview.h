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
// without one is not dragged). The context menu and the drop on a node go to the model for that node, as in the list
// view; a drag session passing over the view asks the model about the node under the pointer,
// and the view's drop helper (itemdrophelper.h) frames where the drop lands.
//
// When the model signals "changed" the view asks again for the children of every node it has
// expanded before: nodes that the model no longer gives leave the rows, the selection and the
// focus at once, with everything below them. Main thread only.
#pragma once

#include "platform/base/iparameter.h"
#include "platform/base/observer.h"
#include "platform/zykgui/itemviews/iitemview.h"
#include "platform/zykgui/itemviews/itemdrophelper.h"
#include "platform/zykgui/itemviews/itemviewmenu.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/idraghandler.h"

#include <memory>
#include <vector>

namespace Zyk
{

class ZYKGUI_API TreeView final : public Control, public IItemView, public ISubject, public IObserver
{
public:
    TreeView();
    ~TreeView() override;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Control)

    // Attaches the model (counted); null detaches. The expansion of the old model's nodes goes.
    void setModel(IItemModel* model);
    IItemModel* getModel() const { return model.get(); }

    // The style's row height times the zoom.
    int32 getRowHeight() const;
    // Larger rows for a user who wants them (1: as the style says); redraws.
    void setZoom(float factor);
    float getZoom() const { return zoom; }
    // The indentation per level, which is also the expander's width.
    int32 getIndent() const;
    int32 countRows() const { return int32(rows.size()); }
    int32 getScrollRow() const { return scrollRow; }
    void scrollToRow(int32 row);
    // The row at a point of the view; -1 outside rows.
    int32 getRowAt(Point where) const;
    Rect getRowRect(int32 row) const;
    // The node behind a row (kNode with its object; the kObject null index outside the rows),
    // and the row of a node (-1 when it is not shown).
    ItemIndex getRowItem(int32 row) const;
    int32 findRow(IUnknown* node) const;
    // 0 for the root's children.
    int32 getRowDepth(int32 row) const;
    bool isRowExpanded(int32 row) const;
    // Expands or collapses the row's node; false when it has nothing to show or is there already.
    bool expandRow(int32 row, bool state);
    int32 getFocusRow() const;
    bool isRowSelected(int32 row) const;
    // The objects below a node the view holds, shown or not (the view's root object: its top
    // nodes), asking the model once when they were never asked for. They live while the view
    // keeps the node, which matters for models that make their objects anew on each request.
    // False when the view does not hold the node.
    bool getSubItems(IUnknown* node, std::vector<IUnknown*>& items);

    bool wantsFocus() const override { return true; }
    bool onMouseDown(const MouseEvent& event) override;
    bool onWheel(const WheelEvent& event) override;
    bool onKey(const KeyEvent& event) override;
    bool onContextMenu(Point where) override;
    // A press carried past the drag threshold drags the pressed row's object (the selection's
    // objects when the row is selected among others), as the list view does.
    bool onDragDetected(const MouseEvent& press) override;
    // A step of a drag session over the view: the model decides about the node under the point.
    bool onDrag(const GUIDragEvent& event);
    // The node a drag is over now (drawn framed), -1 when none.
    int32 getDropRow() const { return dropRow; }
    std::string getTooltipText() const override;
    // The context menu opened last, while its model is attached; null otherwise.
    IMenu* getOpenMenu() const { return menu.getMenu(); }

    // IItemView: indices are kNode (a kRow index names a shown row).
    bool getSelectedItem(ItemIndex& index, int32 n) override;
    void selectItem(const ItemIndex& index, bool state) override;
    void selectAll(bool state) override;
    bool getFocusItem(ItemIndex& index) override;
    void setFocusItem(const ItemIndex& index, bool select) override;
    void invalidateItem(const ItemIndex& index) override;
    void invalidateView() override { invalidate(); }
    void setViewArgument(IUnknown* argument) override;
    IItemDropHelper* createDropHelper(int32 mode, IDropTargetFinder* finder) override;
    const ItemDropHelper& getDropHelper() const { return *dropHelper; }

    // ISubject: observers through the system library's signal handler.
    void addObserver(IObserver* observer) override;
    void removeObserver(IObserver* observer) override;
    void signal(IMessage& message) override;
    void deferSignal(IMessage* message) override;

    // IObserver: "changed" of the model.
    void notify(ISubject* subject, IMessage& message) override;

protected:
    void draw(Graphics& graphics) override;

private:
    struct Node;
    SharedPtr<IItemModel> model;
    SharedPtr<IUnknown> viewArgument;
    ItemViewMenu menu;
    std::unique_ptr<Node> root;
    std::vector<Node*> rows; // the shown nodes, top to bottom
    Node* focus = nullptr;
    Node* anchor = nullptr; // where a Shift range starts
    int32 scrollRow = 0;
    float zoom = 1.0f;
    int32 dropRow = -1;
    SharedPtr<ItemDropHelper> dropHelper;

    void attachModel();
    void detachModel();
    void send(const char* id);
    // Asks the model again for the children of node, keeping the nodes it still gives; true
    // when a selected node went.
    bool reload(Node& node);
    // Forgets focus and anchor when they lie in the subtree; true when a selected node is in it.
    bool forgetSubtree(const Node& node);
    void rebuildRows();
    bool selectionOf(const Node& node, std::vector<Node*>& found) const;
    int32 rowOf(const Node* node) const;
    ItemIndex indexOf(const Node& node) const;
    Node* nodeAt(const ItemIndex& index) const;
    // Any node the view holds, shown or not.
    Node* findHeld(IUnknown* object) const;
    void moveFocus(int32 row, int32 modifiers);
    void makeVisible(int32 row);
    int32 visibleRows() const;
    // The node's chevron: right pointing when collapsed, down when expanded.
    void drawExpander(Graphics& graphics, const Rect& box, bool expanded, Color color);
};

} // namespace Zyk
