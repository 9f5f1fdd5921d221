// IconDeleteHandler: the delete icon of a preset list's rows. A row is deleted only by a click
// on its icon after two clicks on the same row: the click that focuses a row, and any click
// before the next, never deletes, so a user who only meant to pick a preset loses nothing.
// The on-mixer list asks first ("Delete "<title>"?"); the local list lets the list's own delete
// ask. The delete itself is the list's ("Edit", "Delete").
//
// Owned by its list; main thread.
#pragma once

#include "platform/zykgui/itemviews/iitemview.h"
#include "platform/zykgui/views/graphics.h"

#include <map>

namespace Zyk
{
class ListViewModel;
class ListViewItem;
class String;
struct IVisualStyle;
} // namespace Zyk

namespace Vantorin::Quillon
{

class IconDeleteHandler
{
public:
    static constexpr Zyk::int32 kMaxClicks = 2;

    IconDeleteHandler(Zyk::ListViewModel& list, bool askFirst) : list(list), askFirst(askFirst) {}

    // The icon's place relative to its cell, from the style's "delete.left", "delete.top",
    // "delete.width" and "delete.height" (empty where the style gives none); the picture is the
    // style's "delete.image".
    void readIconRect(const Zyk::IVisualStyle& style);
    void setIconRect(const Zyk::Rect& rect) { iconRect = rect; }
    const Zyk::Rect& getIconRect() const { return iconRect; }
    // Where a row's cell was drawn last, in the view's coordinates: clicks are placed in it.
    void noteCell(Zyk::int32 row, const Zyk::Rect& cell) { cells[row] = cell; }
    void forgetCells() { cells.clear(); }
    // The icon cell of the row was drawn: the icon's place from the cell's style and the cell.
    void cellDrawn(Zyk::int32 row, const Zyk::ItemDrawInfo& info);
    // Draws the style's "delete.image" at the icon's place in the cell (nothing without either).
    void drawIcon(const Zyk::ItemDrawInfo& info) const;
    // The part of the cell left of the icon, where the title fits (the whole cell without one).
    Zyk::Rect titleRect(const Zyk::Rect& cell) const;

    // Another row took the focus: counting starts again.
    void focusChanged(Zyk::int32 row);
    // The view's focus moved (its selection changed).
    void viewFocusChanged(Zyk::IItemView* view);
    // A click on the row at where (view coordinates); true when it deleted the row.
    bool onClick(Zyk::int32 row, Zyk::Point where);
    // A list's column click: a mouse click goes to onClick; true when it deleted the row.
    bool onColumnClick(const Zyk::ItemIndex& index, const Zyk::ColumnClick& click);
    Zyk::int32 getClickCount() const { return clickCount; }

    // The question asked before an on-mixer preset is deleted.
    static Zyk::String deleteQuestion(const Zyk::String& title);

private:
    Zyk::ListViewModel& list;
    bool askFirst;
    Zyk::int32 clickCount = 0;
    Zyk::int32 countedRow = -1;
    Zyk::Rect iconRect;
    std::map<Zyk::int32, Zyk::Rect> cells;

    bool hasIcon() const;
};

} // namespace Vantorin::Quillon
