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
// The view holds its model and is an IItemView to it (itemview.h); the model observes the view
// for "sortColumnChanged" too. Main thread only.
#pragma once

#include "platform/zykgui/itemviews/itemview.h"

#include <set>

namespace Zyk
{

class ZYKGUI_API ListView final : public ItemView
{
public:
    ListView() = default;
    ~ListView() override;

    // The header shows while the model has columns.
    int32 getHeaderHeight() const override;
    // The column at a point of the view; -1 outside columns.
    int32 getColumnAt(Point where) const;
    Rect getCellRect(int32 row, int32 column) const;
    int32 countColumns() const;
    int32 countRows() const override;
    bool isRowSelected(int32 row) const override { return selected.count(row) > 0; }
    int32 getFocusRow() const override { return focusRow; }
    const std::set<int32>& getSelectedRows() const { return selected; }
    // IItemView: indices are kRow.
    bool getSelectedItem(ItemIndex& index, int32 n) override;
    void selectAll(bool state) override;

    bool onMouseDown(const MouseEvent& event) override;
    bool onMouseUp(const MouseEvent& event) override;
    bool onKey(const KeyEvent& event) override;
    bool onDragDetected(const MouseEvent& press) override;

protected:
    void forgetItems() override;
    void onModelChanged() override;
    ItemIndex itemAtRow(int32 row) const override;
    int32 rowOfItem(const ItemIndex& index) const override;
    void moveFocus(int32 row, int32 modifiers) override;
    void setFocusRow(int32 row) override { focusRow = row; }
    void setRowSelected(int32 row, bool state) override;
    void drawItems(Graphics& graphics, ItemDrawInfo& info) override;

private:
    std::set<int32> selected;
    int32 focusRow = -1;
    int32 anchorRow = -1;  // where a Shift range starts: the last row clicked without Shift
    int32 pressedRow = -1; // a row of the selection pressed: selected alone at the release

    void sendSortColumn(const char* columnID, bool descending);
    // Drops what lies past the model's rows.
    void clampToRows();
    void clickHeader(int32 column);
    void drawHeader(Graphics& graphics, const Rect& bounds);
};

} // namespace Zyk
