/*
 * Turns mouse and key input on a flat list into selection, focus and sort requests, and draws
 * header and cells. A row number is all the view knows of an item: rows, columns and sort order
 * are asked of the model anew each time, and onModelChanged cuts the kept numbers back to the new
 * row count. Clicks on rows and arrow keys end in moveFocus, which updates selection, focus and
 * scroll position before it signals the change.
 */
#include "platform/zykgui/itemviews/listview.h"

#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <utility>

namespace Zyk
{

namespace
{

constexpr Color kDefaultHeader{48, 54, 60};
constexpr float kDefaultHeaderHeight = 20.f;

} // namespace

// Has to happen here: once ~ItemView runs, the selection is destroyed and virtual calls no longer
// reach ListView.
ListView::~ListView()
{
    endView();
}

void ListView::forgetItems()
{
    selected.clear();
    focusRow = -1;
    anchorRow = -1;
}

ItemIndex ListView::itemAtRow(int32 row) const
{
    return row >= 0 && row < countRows() ? ItemIndex::fromRow(row) : ItemIndex{};
}

int32 ListView::rowOfItem(const ItemIndex& index) const
{
    const int32 row = index.getRow();
    return row >= 0 && row < countRows() ? row : -1;
}

// The message carries the column ID first and the direction second. It lives on the stack, so it
// is valid only during the signal call.
void ListView::sendSortColumn(const char* columnID, bool descending)
{
    const String text(columnID);
    Variant flag;
    flag.assignBool(descending);
    ItemViewMessage message(ItemViewMessages::kSortColumnChanged, Variant(text), flag);
    signal(message);
}

// Without a model or without columns the height is 0. drawItems then skips drawHeader, which uses
// the column list without a null check.
int32 ListView::getHeaderHeight() const
{
    IColumnHeaderList* columns = model ? model->getColumnHeaders() : nullptr;
    return columns && columns->countColumns() > 0
               ? std::max(0, int32(styleMetric("headerheight", kDefaultHeaderHeight)))
               : 0;
}

int32 ListView::countRows() const
{
    return model ? std::max(0, model->countFlatItems()) : 0;
}

// A model without columns still counts as one column, so drawItems asks it for cell 0, which
// getCellRect makes as wide as the row.
int32 ListView::countColumns() const
{
    IColumnHeaderList* columns = model ? model->getColumnHeaders() : nullptr;
    return columns && columns->countColumns() > 0 ? columns->countColumns() : 1;
}

Rect ListView::getCellRect(int32 row, int32 column) const
{
    const Rect line = getRowRect(row);
    IColumnHeaderList* columns = model ? model->getColumnHeaders() : nullptr;
    if (!columns || columns->countColumns() == 0)
        return line;
    int32 left = 0;
    // Negative widths count as 0, here and in getColumnAt, so both agree on the edges. With widths
    // 100, 50 and 80, column 2 spans x 150 to 230.
    for (int32 i = 0; i < column && i < columns->countColumns(); ++i)
        left += std::max(0, columns->getColumnWidth(i));
    return {left, line.top, left + std::max(0, columns->getColumnWidth(column)), line.bottom};
}

int32 ListView::getColumnAt(Point where) const
{
    IColumnHeaderList* columns = model ? model->getColumnHeaders() : nullptr;
    if (!columns || columns->countColumns() == 0)
        return where.x >= 0 && where.x < getWidth() ? 0 : -1;
    int32 left = 0;
    for (int32 i = 0; i < columns->countColumns(); ++i)
    {
        // The right edge belongs to the next column: with widths 100 and 50, x 99 is column 0, x
        // 100 is column 1 and x 150 is outside.
        const int32 right = left + std::max(0, columns->getColumnWidth(i));
        if (where.x >= left && where.x < right)
            return i;
        left = right;
    }
    return -1;
}

// The order decides who gets the press: header, empty space, the model's own cell handling,
// opening by double click, and selection last.
bool ListView::onMouseDown(const MouseEvent& event)
{
    pressedRow = -1;
    if (!model || !isEnabled())
        return false;
    if (event.where.y < getHeaderHeight())
    {
        const int32 column = getColumnAt(event.where);
        if (column >= 0)
            clickHeader(column);
        return true;
    }
    const int32 row = getRowAt(event.where);
    if (row < 0)
    {
        // Focus and anchor stay, so a later Shift click can still extend from the old anchor.
        // Observers hear of it only if something was selected.
        if (!selected.empty())
        {
            selected.clear();
            invalidate();
            send(ItemViewMessages::kSelectionChanged);
        }
        return true;
    }
    GUIMouseEvent click;
    click.type = GUIMouseEvent::kMouseDown;
    click.where = event.where;
    click.keys = event.modifiers;
    click.clickCount = event.clickCount;
    const ItemIndex index = ItemIndex::fromRow(row);
    const int32 column = getColumnAt(event.where);
    if (column >= 0 && model->onColumnClick(index, column, ColumnClick{&click}))
        return true;
    // The model may have changed its rows while it handled the click.
    if (row >= countRows())
        return true;
    if (event.clickCount >= 2)
    {
        model->openItem(index);
        return true;
    }
    // With rows 2, 3 and 4 selected, a plain press on 3 changes nothing yet. onMouseUp reduces the
    // selection to 3, unless onDragDetected has cleared pressedRow before.
    if (!(event.modifiers & (kShiftKey | kCommandKey)) && selected.size() > 1 && selected.count(row))
    {
        pressedRow = row;
        return true;
    }
    moveFocus(row, event.modifiers);
    return true;
}

bool ListView::onMouseUp(const MouseEvent&)
{
    // Taken and reset in one step, so one press acts once. The row is checked again because the
    // model may have lost rows since the press.
    const int32 row = std::exchange(pressedRow, -1);
    if (row >= 0 && row < countRows())
        moveFocus(row, 0);
    return true;
}

bool ListView::onDragDetected(const MouseEvent& press)
{
    pressedRow = -1; // the selection is dragged, not clicked
    return ItemView::onDragDetected(press);
}

// Shift wins over the command key while the anchor is a valid row; without one, the press counts
// as a toggle or a plain click. The row itself is not checked, so callers pass an existing one.
void ListView::moveFocus(int32 row, int32 modifiers)
{
    // Kept to compare at the end: clicking the only selected row again redraws but sends no
    // message.
    const std::set<int32> before = selected;
    if ((modifiers & kShiftKey) && anchorRow >= 0 && anchorRow < countRows())
    {
        // The range replaces the selection and leaves the anchor. With anchor 5, Shift on row 2
        // selects 2 to 5, and Shift on row 7 then selects 5 to 7.
        selected.clear();
        for (int32 i = std::min(anchorRow, row); i <= std::max(anchorRow, row); ++i)
            selected.insert(i);
    }
    else if (modifiers & kCommandKey)
    {
        // erase returns 0 when the row was not selected, and only then is it inserted.
        if (!selected.erase(row))
            selected.insert(row);
        anchorRow = row;
    }
    else
    {
        selected = {row};
        anchorRow = row;
    }
    focusRow = row;
    makeVisible(row);
    invalidate();
    if (selected != before)
        send(ItemViewMessages::kSelectionChanged);
}

// Sorts nothing itself: it signals the wanted order, and drawHeader shows whatever order the model
// reports. onMouseDown has already made sure that there is a model.
void ListView::clickHeader(int32 column)
{
    IColumnHeaderList* columns = model->getColumnHeaders();
    const char* id = columns ? columns->getColumnID(column) : nullptr;
    if (!id || !*id)
        return;
    MutableCString current;
    bool descending = false;
    const bool sorted = model->getSortColumn(current, descending);
    const bool same = sorted && current.str() && std::string_view(current.str()) == id;
    // A column sorted ascending is asked for descending and the other way round; a column that is
    // not the current one starts ascending.
    sendSortColumn(id, same ? !descending : false);
    invalidate();
}

bool ListView::onKey(const KeyEvent& event)
{
    if (event.type != KeyEvent::kKeyDown || !model || countRows() == 0)
        return false;
    if (event.key == KeyEvent::kKeyArrowUp || event.key == KeyEvent::kKeyArrowDown)
    {
        const int32 step = event.key == KeyEvent::kKeyArrowUp ? -1 : 1;
        // Without a focus either arrow goes to row 0. In a list of 10 rows, Down on row 9 stays on
        // 9. Only Shift is passed on, so the command key does not toggle here.
        moveFocus(std::clamp(focusRow < 0 ? 0 : focusRow + step, 0, countRows() - 1),
                  event.modifiers & kShiftKey);
        return true;
    }
    if (event.key == KeyEvent::kKeyReturn && focusRow >= 0)
        return model->openItem(ItemIndex::fromRow(focusRow));
    return false;
}

void ListView::clampToRows()
{
    const int32 rows = countRows();
    // Must be found out before the erase. The set is ordered, so its last element is the highest
    // row: with 5 rows left, {1, 4, 7} becomes {1, 4} and a focus on 7 moves to 4. With no rows
    // left the focus becomes -1.
    const bool dropped = !selected.empty() && *selected.rbegin() >= rows;
    selected.erase(selected.lower_bound(rows), selected.end());
    if (focusRow >= rows)
        focusRow = rows - 1;
    scrollToRow(scrollRow);
    if (dropped)
        send(ItemViewMessages::kSelectionChanged);
}

// n counts in ascending row order, not in the order of clicking: for {2, 5, 9}, n = 1 gives row 5.
bool ListView::getSelectedItem(ItemIndex& index, int32 n)
{
    if (n < 0 || n >= int32(selected.size()))
        return false;
    index = ItemIndex::fromRow(*std::next(selected.begin(), n));
    return true;
}

// Neither redraws nor signals; both are left to the caller.
void ListView::setRowSelected(int32 row, bool state)
{
    if (state)
        selected.insert(row);
    else
        selected.erase(row);
}

void ListView::selectAll(bool state)
{
    const std::set<int32> before = selected;
    selected.clear();
    if (state)
        for (int32 row = 0; row < countRows(); ++row)
            selected.insert(row);
    if (selected == before)
        return;
    invalidate();
    send(ItemViewMessages::kSelectionChanged);
}

void ListView::onModelChanged()
{
    clampToRows();
    invalidate();
}

// The model is used unchecked in the loop, which is sound because countRows is 0 without one.
void ListView::drawItems(Graphics& graphics, ItemDrawInfo& info)
{
    const int32 header = getHeaderHeight();
    if (header > 0)
        drawHeader(graphics, {0, 0, getWidth(), header});
    const Color selectColor = getSelectColor();
    const int32 rows = countRows();
    const int32 columns = countColumns();
    // Goes one row beyond visibleRows(): with scrollRow 10 and 8 visible rows, rows 10 to 18 are
    // drawn, as far as they exist.
    for (int32 row = scrollRow; row < rows && row <= scrollRow + visibleRows(); ++row)
    {
        // Filled before the cells, across the whole row, so that the model draws on top of it.
        if (selected.count(row))
            graphics.fillRect(getRowRect(row), SolidBrush{selectColor});
        for (int32 column = 0; column < columns; ++column)
        {
            info.rect = getCellRect(row, column);
            if (info.rect.getWidth() <= 0)
                continue;
            // Keeps the model's drawing inside its cell; restore lifts the clip again, which would
            // otherwise narrow the next cell.
            graphics.save();
            graphics.clipRect(info.rect);
            model->drawCell(ItemIndex::fromRow(row), column, info);
            graphics.restore();
        }
    }
}

void ListView::drawHeader(Graphics& graphics, const Rect& bounds)
{
    graphics.fillRect(bounds, SolidBrush{styleColor("headercolor", kDefaultHeader)});
    IColumnHeaderList* columns = model->getColumnHeaders();
    MutableCString sortID;
    bool descending = false;
    const bool sorted = model->getSortColumn(sortID, descending);
    const Pen line{getFrameColor(), 1.f};
    for (int32 column = 0; column < columns->countColumns(); ++column)
    {
        // Only left and right are taken from row 0; top and bottom come from the header, so
        // scrolling does not move the titles.
        Rect cell = getCellRect(0, column);
        cell.top = bounds.top;
        cell.bottom = bounds.bottom;
        std::string title = columns->getColumnTitle(column) ? columns->getColumnTitle(column) : "";
        const char* id = columns->getColumnID(column);
        if (sorted && id && sortID.str() && std::string_view(id) == sortID.str())
            title += descending ? " \u25BC" : " \u25B2";
        drawLabel(graphics, {cell.left + 3, cell.top, cell.right - 3, cell.bottom}, title);
        // Half a pixel inside the cell: for a right edge of 100 the line is centred on 99.5 and
        // covers the cell's last pixel column.
        graphics.drawLine(float(cell.right) - 0.5f, float(cell.top), float(cell.right) - 0.5f,
                          float(cell.bottom), line);
    }
}

} // namespace Zyk
