// The list view: rows and columns of an item model (iitemview.h), which owns the data; the view
// keeps only the selection, the focus row and the scroll position. A click
// into a cell goes to the model first (a check column toggles there); what the model leaves,
// the view turns into selection: a plain click selects the row alone, Shift selects the range
// from the last row clicked without it, the command key toggles one row; a double click opens
// the row; a click into the header sorts by that column (again: the other direction). Up and
// down move the focus (with Shift, the range), the wheel scrolls. A context menu asked for on a
// row (which becomes the selection unless it is selected already) is filled by the model
// (appendItemMenu) and its commands go back to the model for that row and the selection; when
// the model goes (setModel, the view's end) while the menu is open, the menu closes.
//
// A press on a row that the pointer carries past the drag threshold drags the row, or the
// selection when the row is in it (a plain press on a row of a larger selection selects that row
// alone only at its release, so that the selection can be dragged): the session carries each row's object
// (getItemObject; rows without one stay behind, and without any nothing is dragged), its source is the view,
// and its image shows the pressed row as drawn. A drag session passing over the view asks the
// model about the row under the pointer (over no row: a kObject index with a null object), and
// the row that would take the drop is framed by the view's drop helper (itemdrophelper.h), whose
// finder may move the drop elsewhere.
//
// The view holds its model and is an IItemView to it; the model observes the view for
// "viewAttached", "viewRemoved", "selectionChanged" and "sortColumnChanged", and the view
// observes the model for "changed". Main thread only.
#pragma once

#include "platform/base/iparameter.h" // Control holds its parameter
#include "platform/base/observer.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/itemviews/iitemview.h"
#include "platform/zykgui/itemviews/itemdrophelper.h"
#include "platform/zykgui/itemviews/itemviewmenu.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/idraghandler.h"

#include <set>

namespace Zyk
{

class ZYKGUI_API ListView final : public Control, public IItemView, public ISubject, public IObserver
{
public:
    ListView();
    ~ListView() override;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Control)

    // Attaches the model (counted); null detaches.
    void setModel(IItemModel* model);
    IItemModel* getModel() const { return model.get(); }

    // The style's row height times the zoom.
    int32 getRowHeight() const;
    // Larger rows for a user who wants them (1: as the style says); redraws.
    void setZoom(float factor);
    float getZoom() const { return zoom; }
    int32 getHeaderHeight() const;
    int32 getScrollRow() const { return scrollRow; }
    void scrollToRow(int32 row);
    // The row and the column at a point of the view; -1 outside rows or columns.
    int32 getRowAt(Point where) const;
    int32 getColumnAt(Point where) const;
    Rect getCellRect(int32 row, int32 column) const;
    int32 countColumns() const;
    int32 countRows() const;
    int32 getFocusRow() const { return focusRow; }
    const std::set<int32>& getSelectedRows() const { return selected; }
    IUnknown* getViewArgument() const { return viewArgument.get(); }

    bool wantsFocus() const override { return true; }
    bool onMouseDown(const MouseEvent& event) override;
    bool onMouseUp(const MouseEvent& event) override;
    bool onWheel(const WheelEvent& event) override;
    bool onKey(const KeyEvent& event) override;
    bool onContextMenu(Point where) override;
    bool onDragDetected(const MouseEvent& press) override;
    // A step of a drag session over the view: the model decides about the row under the point.
    bool onDrag(const GUIDragEvent& event);
    // The row a drag is over now (drawn framed), -1 when none.
    int32 getDropRow() const { return dropRow; }
    std::string getTooltipText() const override;
    // The context menu opened last, while its model is attached; null otherwise.
    IMenu* getOpenMenu() const { return menu.getMenu(); }

    // IItemView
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
    SharedPtr<IItemModel> model;
    SharedPtr<IUnknown> viewArgument;
    ItemViewMenu menu;
    std::set<int32> selected;
    int32 focusRow = -1;
    int32 anchorRow = -1;  // where a Shift range starts: the last row clicked without Shift
    int32 pressedRow = -1; // a row of the selection pressed: selected alone at the release
    int32 dropRow = -1;
    SharedPtr<ItemDropHelper> dropHelper;
    int32 scrollRow = 0;
    float zoom = 1.0f;

    void attachModel();
    void detachModel();
    void send(const char* id);
    void sendSortColumn(const char* columnID, bool descending);
    // Drops what lies past the model's rows.
    void clampToRows();
    void selectOnly(int32 row);
    void moveFocus(int32 row, int32 modifiers);
    void clickHeader(int32 column);
    void makeVisible(int32 row);
    int32 visibleRows() const;
    void drawHeader(Graphics& graphics, const Rect& bounds);
};

} // namespace Zyk
