#include "platform/zykgui/itemviews/listview.h"

#include "platform/base/iparameter.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/views/iusercontrol.h"
#include "platform/zykgui/views/viewimage.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <utility>

namespace Zyk
{

namespace
{

constexpr Color kDefaultFrame{110, 118, 126};
constexpr Color kDefaultText{230, 230, 230};
constexpr Color kDefaultSelect{64, 160, 255, 110};
constexpr Color kDefaultHeader{48, 54, 60};
constexpr float kDefaultRowHeight = 18.f;
constexpr float kDefaultHeaderHeight = 20.f;

} // namespace

ListView::ListView()
    : dropHelper(SharedPtr<ItemDropHelper>::adopt(
          new ItemDropHelper(*this,
                             [this](const ItemIndex& index)
                             {
                                 const int32 row = index.getRow();
                                 if (row < 0 || row >= countRows())
                                     return Rect{};
                                 const Rect cell = getCellRect(row, 0);
                                 return Rect{0, cell.top, getWidth(), cell.bottom};
                             })))
{
}

ListView::~ListView()
{
    dropHelper->viewGone();
    detachModel();
    GetSignalHandler().cancelSignals(this);
}

tresult ListView::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IItemView, iid, object)
    ZYK_QUERY_INTERFACE(ISubject, iid, object)
    ZYK_QUERY_INTERFACE(IObserver, iid, object)
    return Control::queryInterface(iid, object);
}

void ListView::setModel(IItemModel* newModel)
{
    if (newModel == model.get())
        return;
    detachModel();
    model = SharedPtr<IItemModel>(newModel);
    selected.clear();
    focusRow = -1;
    anchorRow = -1;
    scrollRow = 0;
    dropRow = -1;
    attachModel();
    invalidate();
}

void ListView::attachModel()
{
    if (!model)
        return;
    model->viewAttached(this);
    ISubject::addObserver(model.get(), this);
    if (UnknownPtr<IObserver> observer{model.get()})
        addObserver(observer.get());
    send(ItemViewMessages::kViewAttached);
}

bool ListView::onContextMenu(Point where)
{
    if (!model || !isEnabled())
        return false;
    ItemIndex index; // no item: the menu of the list itself
    const int32 row = where.y < getHeaderHeight() ? -1 : getRowAt(where);
    if (row >= 0)
    {
        index = ItemIndex::fromRow(row);
        if (!selected.count(row))
            moveFocus(row, 0);
    }
    // The model may have let the view go when it heard of the selection.
    return model && menu.open(*this, *model, *this, index, where);
}

void ListView::detachModel()
{
    menu.close();
    if (!model)
        return;
    // The model still reaches the view while it hears of the removal, so that it can remember
    // the selection.
    send(ItemViewMessages::kViewRemoved);
    if (UnknownPtr<IObserver> observer{model.get()})
        removeObserver(observer.get());
    ISubject::removeObserver(model.get(), this);
    model->viewDetached(this);
    model = nullptr;
}

void ListView::send(const char* id)
{
    ItemViewMessage message(id);
    signal(message);
}

void ListView::sendSortColumn(const char* columnID, bool descending)
{
    const String text(columnID);
    Variant flag;
    flag.assignBool(descending);
    ItemViewMessage message(ItemViewMessages::kSortColumnChanged, Variant(text), flag);
    signal(message);
}

int32 ListView::getRowHeight() const
{
    return std::max(1, int32(styleMetric("rowheight", kDefaultRowHeight) * zoom));
}

void ListView::setZoom(float factor)
{
    if (!(factor > 0.0f) || factor == zoom)
        return;
    zoom = factor;
    invalidate();
}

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

int32 ListView::countColumns() const
{
    IColumnHeaderList* columns = model ? model->getColumnHeaders() : nullptr;
    return columns && columns->countColumns() > 0 ? columns->countColumns() : 1;
}

int32 ListView::visibleRows() const
{
    return std::max(1, (getHeight() - getHeaderHeight()) / getRowHeight());
}

void ListView::scrollToRow(int32 row)
{
    const int32 next = std::clamp(row, 0, std::max(0, countRows() - visibleRows()));
    if (next == scrollRow)
        return;
    scrollRow = next;
    invalidate();
}

Rect ListView::getCellRect(int32 row, int32 column) const
{
    const int32 top = getHeaderHeight() + (row - scrollRow) * getRowHeight();
    IColumnHeaderList* columns = model ? model->getColumnHeaders() : nullptr;
    if (!columns || columns->countColumns() == 0)
        return {0, top, getWidth(), top + getRowHeight()};
    int32 left = 0;
    for (int32 i = 0; i < column && i < columns->countColumns(); ++i)
        left += std::max(0, columns->getColumnWidth(i));
    return {left, top, left + std::max(0, columns->getColumnWidth(column)), top + getRowHeight()};
}

int32 ListView::getRowAt(Point where) const
{
    const int32 header = getHeaderHeight();
    if (where.y < header || where.y >= getHeight() || where.x < 0 || where.x >= getWidth())
        return -1;
    const int32 row = scrollRow + (where.y - header) / getRowHeight();
    return row < countRows() ? row : -1;
}

int32 ListView::getColumnAt(Point where) const
{
    IColumnHeaderList* columns = model ? model->getColumnHeaders() : nullptr;
    if (!columns || columns->countColumns() == 0)
        return where.x >= 0 && where.x < getWidth() ? 0 : -1;
    int32 left = 0;
    for (int32 i = 0; i < columns->countColumns(); ++i)
    {
        const int32 right = left + std::max(0, columns->getColumnWidth(i));
        if (where.x >= left && where.x < right)
            return i;
        left = right;
    }
    return -1;
}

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
    const int32 row = std::exchange(pressedRow, -1);
    if (row >= 0 && row < countRows())
        moveFocus(row, 0);
    return true;
}

bool ListView::onDragDetected(const MouseEvent& press)
{
    if (!model || !isEnabled() || press.where.y < getHeaderHeight())
        return false;
    const int32 row = getRowAt(press.where);
    if (row < 0)
        return false;
    pressedRow = -1; // the selection is dragged, not clicked
    std::vector<int32> rows{row};
    if (selected.count(row))
        rows.assign(selected.begin(), selected.end());
    auto session = makeShared<DragSession>();
    for (int32 each : rows)
        if (auto object = SharedPtr<IUnknown>::adopt(model->getItemObject(ItemIndex::fromRow(each))))
            session->addItem(object.get());
    if (session->countItems() == 0)
        return false;
    session->setSource(static_cast<IItemView*>(this));
    const Rect cell = getCellRect(row, 0);
    const Rect line{0, cell.top, getWidth(), cell.bottom};
    session->setDragImage(makeShared<ViewImage>(this, line).get(), {0, 0, line.getWidth(), line.getHeight()},
                          {press.where.x, press.where.y - line.top});
    return session->run() == kResultOk;
}

bool ListView::onDrag(const GUIDragEvent& event)
{
    if (!model || !event.session)
        return false;
    const int32 before = dropRow;
    bool accepted = false;
    if (event.type == GUIDragEvent::kDragLeave)
        dropRow = -1;
    else
    {
        const int32 row = getRowAt(event.where);
        ItemIndex index = row >= 0 ? ItemIndex::fromRow(row) : ItemIndex{};
        SharedPtr<IItemModel> held(model);
        SharedPtr<ItemDropHelper> helper(dropHelper);
        // The helper may move the place of the drop.
        accepted = held->canInsertData(index, *event.session, this) && helper->findTarget(index);
        if (event.type == GUIDragEvent::kDrop)
        {
            dropRow = -1;
            accepted = accepted && held->insertData(index, *event.session);
        }
        if (!accepted)
            event.session->setResult(IDragSession::kDropNone);
        else if (event.type != GUIDragEvent::kDrop)
            dropRow = helper->getDropMode() == ItemDropModes::kDropOnItem ? index.getRow() : -1;
    }
    if (event.type != GUIDragEvent::kDragOver && event.type != GUIDragEvent::kDragEnter)
        dropHelper->finish();
    if (dropRow != before)
        invalidate();
    return accepted;
}

void ListView::moveFocus(int32 row, int32 modifiers)
{
    const std::set<int32> before = selected;
    if ((modifiers & kShiftKey) && anchorRow >= 0 && anchorRow < countRows())
    {
        selected.clear();
        for (int32 i = std::min(anchorRow, row); i <= std::max(anchorRow, row); ++i)
            selected.insert(i);
    }
    else if (modifiers & kCommandKey)
    {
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
    sendSortColumn(id, same ? !descending : false);
    invalidate();
}

void ListView::makeVisible(int32 row)
{
    if (row < scrollRow)
        scrollToRow(row);
    else if (row >= scrollRow + visibleRows())
        scrollToRow(row - visibleRows() + 1);
}

bool ListView::onWheel(const WheelEvent& event)
{
    const int32 before = scrollRow;
    scrollToRow(scrollRow - int32(event.delta * 3));
    return scrollRow != before;
}

bool ListView::onKey(const KeyEvent& event)
{
    if (event.type != KeyEvent::kKeyDown || !model || countRows() == 0)
        return false;
    if (event.key == KeyEvent::kKeyArrowUp || event.key == KeyEvent::kKeyArrowDown)
    {
        const int32 step = event.key == KeyEvent::kKeyArrowUp ? -1 : 1;
        moveFocus(std::clamp(focusRow < 0 ? 0 : focusRow + step, 0, countRows() - 1),
                  event.modifiers & kShiftKey);
        return true;
    }
    if (event.key == KeyEvent::kKeyReturn && focusRow >= 0)
        return model->openItem(ItemIndex::fromRow(focusRow));
    return false;
}

std::string ListView::getTooltipText() const
{
    return getTooltip();
}

void ListView::clampToRows()
{
    const int32 rows = countRows();
    const bool dropped = !selected.empty() && *selected.rbegin() >= rows;
    selected.erase(selected.lower_bound(rows), selected.end());
    if (focusRow >= rows)
        focusRow = rows - 1;
    scrollToRow(scrollRow);
    if (dropped)
        send(ItemViewMessages::kSelectionChanged);
}

bool ListView::getSelectedItem(ItemIndex& index, int32 n)
{
    if (n < 0 || n >= int32(selected.size()))
        return false;
    index = ItemIndex::fromRow(*std::next(selected.begin(), n));
    return true;
}

void ListView::selectItem(const ItemIndex& index, bool state)
{
    const int32 row = index.getRow();
    if (row < 0 || row >= countRows())
        return;
    const bool changed = state ? selected.insert(row).second : selected.erase(row) > 0;
    if (!changed)
        return;
    if (state)
        focusRow = row;
    invalidateItem(index);
    send(ItemViewMessages::kSelectionChanged);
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

bool ListView::getFocusItem(ItemIndex& index)
{
    if (focusRow < 0 || focusRow >= countRows())
        return false;
    index = ItemIndex::fromRow(focusRow);
    return true;
}

void ListView::setFocusItem(const ItemIndex& index, bool select)
{
    const int32 row = index.getRow();
    if (row < 0 || row >= countRows())
        return;
    if (select)
        moveFocus(row, 0);
    else
    {
        focusRow = row;
        makeVisible(row);
        invalidate();
    }
}

void ListView::invalidateItem(const ItemIndex& index)
{
    const int32 row = index.getRow();
    if (row < scrollRow || row >= scrollRow + visibleRows() + 1)
        return;
    Rect rect = getCellRect(row, 0);
    invalidate({0, rect.top, getWidth(), rect.bottom});
}

void ListView::setViewArgument(IUnknown* argument)
{
    viewArgument = SharedPtr<IUnknown>(argument);
}

IItemDropHelper* ListView::createDropHelper(int32 mode, IDropTargetFinder* finder)
{
    if (mode != ItemDropHelperModes::kFindTarget)
        return nullptr;
    dropHelper->setFinder(finder);
    dropHelper->retain();
    return dropHelper.get();
}

void ListView::addObserver(IObserver* observer)
{
    GetSignalHandler().addObserver(this, observer);
}

void ListView::removeObserver(IObserver* observer)
{
    GetSignalHandler().removeObserver(this, observer);
}

void ListView::signal(IMessage& message)
{
    // The model may let go of the view while it hears the message.
    SharedPtr<ListView> keep(this);
    GetSignalHandler().performSignal(this, message);
}

void ListView::deferSignal(IMessage* message)
{
    GetSignalHandler().queueSignal(this, message);
}

void ListView::notify(ISubject*, IMessage& message)
{
    const CString& id = message.getID();
    if (id.str() && std::string_view(id.str()) == "changed")
    {
        clampToRows();
        invalidate();
    }
}

void ListView::draw(Graphics& graphics)
{
    drawBackground(graphics);
    const Rect bounds = getLocalRect();
    if (model)
    {
        graphics.save();
        graphics.clipRect(bounds);
        const int32 header = getHeaderHeight();
        if (header > 0)
            drawHeader(graphics, {0, 0, bounds.right, header});
        ItemDrawInfo info;
        info.view = this;
        info.graphics = &graphics;
        info.style = getStyle();
        info.font = styleFont();
        info.textColor = styleColor("textcolor", kDefaultText);
        info.secondColor = styleColor("backcolor", Color{0, 0, 0, 0});
        const Color selectColor = styleColor("selectcolor", kDefaultSelect);
        const int32 rows = countRows();
        const int32 columns = countColumns();
        for (int32 row = scrollRow; row < rows && row <= scrollRow + visibleRows(); ++row)
        {
            const Rect line = getCellRect(row, 0);
            if (selected.count(row))
                graphics.fillRect({0, line.top, bounds.right, line.bottom}, SolidBrush{selectColor});
            for (int32 column = 0; column < columns; ++column)
            {
                info.rect = getCellRect(row, column);
                if (info.rect.getWidth() <= 0)
                    continue;
                graphics.save();
                graphics.clipRect(info.rect);
                model->drawCell(ItemIndex::fromRow(row), column, info);
                graphics.restore();
            }
        }
        graphics.restore();
    }
    graphics.drawRect(bounds, Pen{styleColor("framecolor", kDefaultFrame), 1.f});
    dropHelper->draw(graphics, styleColor("selectcolor", kDefaultSelect));
}

void ListView::drawHeader(Graphics& graphics, const Rect& bounds)
{
    graphics.fillRect(bounds, SolidBrush{styleColor("headercolor", kDefaultHeader)});
    IColumnHeaderList* columns = model->getColumnHeaders();
    MutableCString sortID;
    bool descending = false;
    const bool sorted = model->getSortColumn(sortID, descending);
    const Pen line{styleColor("framecolor", kDefaultFrame), 1.f};
    for (int32 column = 0; column < columns->countColumns(); ++column)
    {
        Rect cell = getCellRect(0, column);
        cell.top = bounds.top;
        cell.bottom = bounds.bottom;
        std::string title = columns->getColumnTitle(column) ? columns->getColumnTitle(column) : "";
        const char* id = columns->getColumnID(column);
        if (sorted && id && sortID.str() && std::string_view(id) == sortID.str())
            title += descending ? " \u25BC" : " \u25B2";
        drawLabel(graphics, {cell.left + 3, cell.top, cell.right - 3, cell.bottom}, title);
        graphics.drawLine(float(cell.right) - 0.5f, float(cell.top), float(cell.right) - 0.5f,
                          float(cell.bottom), line);
    }
}

} // namespace Zyk
