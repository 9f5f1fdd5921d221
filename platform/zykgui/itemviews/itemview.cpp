/*
 * Maps between row numbers and model items for a scrolling view of equally high rows, and passes
 * input, drags and messages between view and model. setModel attaches a model, and setModel or
 * endView detaches it; in between, each side can hear the other through the signal handler.
 * Scrolling, hit testing and repainting share scrollRow, the header height and the zoomed row
 * height, so they agree on where a row lies. Detaching belongs in endView and not in the
 * destructor, because signal takes a reference on the view while the model is told.
 */
#include "platform/zykgui/itemviews/itemview.h"

#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/views/viewimage.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace Zyk
{

namespace
{

constexpr Color kDefaultFrame{110, 118, 126};
constexpr Color kDefaultText{230, 230, 230};
constexpr Color kDefaultSelect{64, 160, 255, 110};
constexpr float kDefaultRowHeight = 18.f;
constexpr int32 kRowsPerWheelStep = 3;

} // namespace

// The lambda keeps a plain this although the helper may outlive the view: after viewGone,
// findTarget returns before it reaches itemRect.
ItemView::ItemView()
    : dropHelper(SharedPtr<ItemDropHelper>::adopt(new ItemDropHelper(*this,
                                                                     [this](const ItemIndex& index)
                                                                     {
                                                                         const int32 row = rowOfItem(index);
                                                                         return row >= 0 ? getRowRect(row)
                                                                                         : Rect{};
                                                                     })))
{
}

ItemView::~ItemView() = default;

void ItemView::endView()
{
    // The helper is cut off first, as a caller of createDropHelper may still hold it. Signals are
    // cancelled last, because detachModel still sends kViewRemoved.
    dropHelper->viewGone();
    detachModel();
    GetSignalHandler().cancelSignals(this);
}

tresult ItemView::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IItemView, iid, object)
    ZYK_QUERY_INTERFACE(ISubject, iid, object)
    ZYK_QUERY_INTERFACE(IObserver, iid, object)
    return Control::queryInterface(iid, object);
}

void ItemView::setModel(IItemModel* newModel)
{
    if (newModel == model.get())
        return;
    // The old model goes while the rows and the selection still describe it. Only then is the
    // state reset, so that attachModel loads the new items into a clean view.
    detachModel();
    model = SharedPtr<IItemModel>(newModel);
    forgetItems();
    scrollRow = 0;
    dropRow = -1;
    attachModel();
    invalidate();
}

void ItemView::attachModel()
{
    if (!model)
        return;
    model->viewAttached(this);
    // The view observes the model to hear of changes; a model that is itself an observer also
    // hears the view's messages.
    ISubject::addObserver(model.get(), this);
    if (UnknownPtr<IObserver> observer{model.get()})
        addObserver(observer.get());
    loadItems();
    // Sent after loadItems, so that whoever hears it finds the rows in place.
    send(ItemViewMessages::kViewAttached);
}

void ItemView::detachModel()
{
    // The menu was opened on this model and view, so it closes before they part.
    menu.close();
    if (!model)
        return;
    // The model still reaches the view while it hears of the removal, so that it can remember
    // the selection.
    send(ItemViewMessages::kViewRemoved);
    // Undoes attachModel in reverse order.
    if (UnknownPtr<IObserver> observer{model.get()})
        removeObserver(observer.get());
    ISubject::removeObserver(model.get(), this);
    model->viewDetached(this);
    model = nullptr;
}

void ItemView::send(const char* id)
{
    ItemViewMessage message(id);
    signal(message);
}

int32 ItemView::getRowHeight() const
{
    // The cast drops the fraction: a metric of 18 at zoom 1.25 gives 22, not 22.5. At least 1,
    // because visibleRows and getRowAt divide by it.
    return std::max(1, int32(styleMetric("rowheight", kDefaultRowHeight) * zoom));
}

void ItemView::setZoom(float factor)
{
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (!(factor > 0.0f) || factor == zoom)
        return;
    zoom = factor;
    invalidate();
}

int32 ItemView::visibleRows() const
{
    // Whole rows only: a height of 190 with a header of 20 and rows of 18 gives 9, and the strip
    // left at the bottom is not counted.
    return std::max(1, (getHeight() - getHeaderHeight()) / getRowHeight());
}

void ItemView::scrollToRow(int32 row)
{
    // The furthest start puts the last row at the bottom: 50 rows with 10 visible stop at 40. The
    // inner max keeps the upper bound from falling below 0 when all rows fit, as std::clamp
    // requires.
    const int32 next = std::clamp(row, 0, std::max(0, countRows() - visibleRows()));
    if (next == scrollRow)
        return;
    scrollRow = next;
    invalidate();
}

void ItemView::makeVisible(int32 row)
{
    // Scrolls no further than needed. With scrollRow 5 and 10 visible rows, row 20 scrolls to 11
    // and becomes the last whole row.
    if (row < scrollRow)
        scrollToRow(row);
    else if (row >= scrollRow + visibleRows())
        scrollToRow(row - visibleRows() + 1);
}

Rect ItemView::getRowRect(int32 row) const
{
    const int32 top = getHeaderHeight() + (row - scrollRow) * getRowHeight();
    return {0, top, getWidth(), top + getRowHeight()};
}

int32 ItemView::getRowAt(Point where) const
{
    const int32 header = getHeaderHeight();
    // The header is ruled out before the division, which rounds toward zero: a point 5 pixels
    // above the rows would otherwise hit the first one.
    if (where.y < header || where.y >= getHeight() || where.x < 0 || where.x >= getWidth())
        return -1;
    const int32 row = scrollRow + (where.y - header) / getRowHeight();
    return row < countRows() ? row : -1;
}

bool ItemView::onWheel(const WheelEvent& event)
{
    const int32 before = scrollRow;
    // A positive delta moves toward the top. Fractions are cut off: a delta of 0.5 makes 1.5 rows
    // and moves one.
    scrollToRow(scrollRow - int32(event.delta * kRowsPerWheelStep));
    return scrollRow != before;
}

bool ItemView::onContextMenu(Point where)
{
    if (!model || !isEnabled())
        return false;
    ItemIndex index; // no item: the menu of the view itself
    const int32 row = getRowAt(where);
    if (row >= 0)
    {
        index = itemAtRow(row);
        // An unselected row becomes the selection first, so that the menu acts on it; a row within
        // a selection leaves that selection whole.
        if (!isRowSelected(row))
            moveFocus(row, 0);
    }
    // The model may have let the view go when it heard of the selection.
    return model && menu.open(*this, *model, *this, index, where);
}

bool ItemView::onDragDetected(const MouseEvent& press)
{
    if (!model || !isEnabled())
        return false;
    const int32 row = getRowAt(press.where);
    if (row < 0)
        return false;
    std::vector<ItemIndex> dragged;
    // A press on a selected row drags the whole selection in row order, any other press just its
    // own row.
    if (isRowSelected(row))
        for (int32 each = 0; each < countRows(); ++each)
            if (isRowSelected(each))
                dragged.push_back(itemAtRow(each));
    if (dragged.empty())
        dragged.push_back(itemAtRow(row));
    auto session = makeShared<DragSession>();
    // getItemObject hands over a reference, hence adopt. Rows without an object are left out, and
    // with none left no drag starts.
    for (const ItemIndex& index : dragged)
        if (auto object = SharedPtr<IUnknown>::adopt(model->getItemObject(index)))
            session->addItem(object.get());
    if (session->countItems() == 0)
        return false;
    session->setSource(static_cast<IItemView*>(this));
    const Rect line = getRowRect(row);
    // The image shows just the pressed row, however many are dragged, held at the pointer's offset
    // within it.
    session->setDragImage(makeShared<ViewImage>(this, line).get(), {0, 0, line.getWidth(), line.getHeight()},
                          {press.where.x - line.left, press.where.y - line.top});
    return session->run() == kResultOk;
}

bool ItemView::onDrag(const GUIDragEvent& event)
{
    if (!model || !event.session)
        return false;
    const int32 before = dropRow;
    bool accepted = false;
    if (event.type == GUIDragEvent::kDragLeave)
        dropRow = -1;
    else
    {
        ItemIndex index = itemAtRow(getRowAt(event.where));
        // Local references keep the model and the helper alive should the model's code detach them
        // from the view during the step.
        SharedPtr<IItemModel> held(model);
        SharedPtr<ItemDropHelper> helper(dropHelper);
        // The helper may move the place of the drop (onto a folder above the row, say).
        accepted = held->canInsertData(index, *event.session, this) && helper->findTarget(index);
        if (event.type == GUIDragEvent::kDrop)
        {
            dropRow = -1;
            accepted = accepted && held->insertData(index, *event.session);
        }
        else
            dropRow = accepted && helper->getDropMode() == ItemDropModes::kDropOnItem ? rowOfItem(index) : -1;
        // A drop the model did not take is no move or copy for the source either.
        if (!accepted)
            event.session->setResult(IDragSession::kDropNone);
    }
    // Runs after the drop has been handled, since findTarget still needs the finder for that last
    // step.
    if (event.type != GUIDragEvent::kDragOver && event.type != GUIDragEvent::kDragEnter)
        dropHelper->finish();
    if (dropRow != before)
        invalidate();
    return accepted;
}

std::string ItemView::getTooltipText() const
{
    return getTooltip();
}

void ItemView::selectItem(const ItemIndex& index, bool state)
{
    const int32 row = rowOfItem(index);
    // A call that changes nothing sends nothing, so a model repeating the selection it just heard
    // of starts no endless round.
    if (row < 0 || isRowSelected(row) == state || (state && !canSelectRow(row)))
        return;
    setRowSelected(row, state);
    if (state)
        setFocusRow(row);
    invalidateItem(index);
    send(ItemViewMessages::kSelectionChanged);
}

bool ItemView::getFocusItem(ItemIndex& index)
{
    const int32 row = getFocusRow();
    if (row < 0 || row >= countRows())
        return false;
    index = itemAtRow(row);
    return true;
}

void ItemView::setFocusItem(const ItemIndex& index, bool select)
{
    const int32 row = rowOfItem(index);
    if (row < 0)
        return;
    if (select)
        moveFocus(row, 0);
    else
    {
        setFocusRow(row);
        makeVisible(row);
        invalidate();
    }
}

void ItemView::invalidateItem(const ItemIndex& index)
{
    const int32 row = rowOfItem(index);
    // The extra row is the partly shown one at the bottom. A missing item, -1, fails the first
    // test, as scrollToRow keeps scrollRow at 0 or above.
    if (row < scrollRow || row >= scrollRow + visibleRows() + 1)
        return;
    invalidate(getRowRect(row));
}

void ItemView::setViewArgument(IUnknown* argument)
{
    viewArgument = SharedPtr<IUnknown>(argument);
}

IItemDropHelper* ItemView::createDropHelper(int32 mode, IDropTargetFinder* finder)
{
    if (mode != ItemDropHelperModes::kFindTarget)
        return nullptr;
    // One helper serves all callers, so a new finder replaces the previous one. The reference
    // taken next belongs to the caller.
    dropHelper->setFinder(finder);
    dropHelper->retain();
    return dropHelper.get();
}

void ItemView::addObserver(IObserver* observer)
{
    GetSignalHandler().addObserver(this, observer);
}

void ItemView::removeObserver(IObserver* observer)
{
    GetSignalHandler().removeObserver(this, observer);
}

void ItemView::signal(IMessage& message)
{
    // The model may let go of the view while it hears the message.
    SharedPtr<ItemView> keep(this);
    GetSignalHandler().performSignal(this, message);
}

void ItemView::deferSignal(IMessage* message)
{
    GetSignalHandler().queueSignal(this, message);
}

void ItemView::notify(ISubject*, IMessage& message)
{
    const CString& id = message.getID();
    // The null test comes first because a string_view cannot be built from a null pointer.
    if (model && id.str() && std::string_view(id.str()) == "changed")
        onModelChanged();
}

Color ItemView::getSelectColor() const
{
    return styleColor("selectcolor", kDefaultSelect);
}

Color ItemView::getFrameColor() const
{
    return styleColor("framecolor", kDefaultFrame);
}

void ItemView::draw(Graphics& graphics)
{
    drawBackground(graphics);
    const Rect bounds = getLocalRect();
    if (model)
    {
        // The clip is undone by restore, so it holds for the items alone and not for the border.
        graphics.save();
        graphics.clipRect(bounds);
        ItemDrawInfo info;
        info.view = this;
        info.graphics = &graphics;
        info.style = getStyle();
        info.font = styleFont();
        info.textColor = styleColor("textcolor", kDefaultText);
        info.secondColor = styleColor("backcolor", Color{0, 0, 0, 0});
        drawItems(graphics, info);
        graphics.restore();
    }
    graphics.drawRect(bounds, Pen{getFrameColor(), 1.f});
    // Last, so that the drop frame lies over the rows.
    dropHelper->draw(graphics, getSelectColor());
}

} // namespace Zyk
