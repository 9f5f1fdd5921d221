/*
 * Supplies the fallback answers of item models, the row operations that flat lists share and the
 * drawing of their cells. ListViewModelBase turns an index into a row through the derived class's
 * resolveItem and lets the row answer. Bulk changes run through forEachRow, which repaints just
 * the rows that changed, and the check operations then signal once. The painter keeps no state and
 * works from the ItemDrawInfo it is given. The attached view is a plain pointer, so it has to be
 * detached before it is destroyed.
 */
#include "framework/components/gui/itemmodel.h"

#include "framework/components/gui/listviewmodel.h"
#include "framework/core/objects/metaclass.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/view.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

#include <algorithm>
#include <cstring>

namespace Zyk
{

ZYK_DEFINE_CLASS(ItemModel, Object)
ZYK_DEFINE_CLASS_ABSTRACT(ListViewModelBase, ItemModel)

namespace
{

constexpr Color kOpaqueBlack{0, 0, 0, 255};
constexpr float kDefaultCheckBoxSize = 12.f;

} // namespace

//------------------------------------------------------------------------------------------------
// ItemModel

tresult ItemModel::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IItemModel, iid, object)
    return Object::queryInterface(iid, object);
}

void ItemModel::invalidate()
{
    if (itemView)
        itemView->invalidateView();
}

void ItemModel::viewDetached(IItemView* view)
{
    // A view that detaches late, after another has been attached, must not clear the newer view's
    // pointer.
    if (itemView == view)
        itemView = nullptr;
}

String ItemModel::getItemTooltip(const ItemIndex&)
{
    return String();
}

IUnknown* ItemModel::getItemObject(const ItemIndex& index)
{
    if (index.kind == ItemIndex::kObject && index.object)
    {
        // The caller receives a counted reference and has to release it.
        index.object->retain();
        return index.object;
    }
    return nullptr;
}

//------------------------------------------------------------------------------------------------
// ListViewModelBase

ListViewModelBase::ListViewModelBase(const ListViewModelBase& other)
    : ItemModel(other), columns(other.columns)
{
}

ListViewModelBase::~ListViewModelBase() = default;

IColumnHeaderList* ListViewModelBase::getColumns()
{
    // The list is kept once made; after a failure the member stays null and the next call tries
    // again. getColumnHeaders returns the member as it is, so it answers null until this method
    // has succeeded.
    if (!columns)
    {
        void* object = nullptr;
        if (GetPlugInManager().createInstance(kColumnHeaderListClassID, IColumnHeaderList::iid, &object) ==
                kResultOk &&
            object)
            columns = SharedPtr<IColumnHeaderList>::adopt(static_cast<IColumnHeaderList*>(object));
    }
    return columns.get();
}

int32 ListViewModelBase::getColumnType(MutableCString& columnID, int32 column)
{
    // Tests the member instead of calling getColumns, so asking for a type does not create the
    // list.
    if (!columns)
    {
        columnID = MutableCString("");
        return column == 0 ? kTitleColumn : kDetailColumn;
    }
    const char* id = columns->getColumnID(column);
    columnID = MutableCString(id ? id : "");
    // This view borrows columnID's characters, so columnID must stay unchanged during the
    // comparisons.
    const std::string_view text = columnID.str();
    if (text == "icon")
        return kIconColumn;
    if (text == "title")
        return kTitleColumn;
    if (text == "check")
        return kCheckColumn;
    if (text == "edit")
        return kEditColumn;
    return kDetailColumn;
}

void ListViewModelBase::invalidateRow(int32 row)
{
    if (itemView)
        itemView->invalidateItem(ItemIndex::fromRow(row));
}

// The setter returns true when it changed the row, and that alone triggers the repaint. The
// template's body is in this source file, so its callers have to be here too.
template <class Setter>
bool ListViewModelBase::forEachRow(bool enabledOnly, Setter&& setter)
{
    bool changed = false;
    for (int32 row = 0; row < countFlatItems(); ++row)
    {
        ListViewItem* item = resolveItem(ItemIndex::fromRow(row));
        // A row that does not resolve is skipped and does not end the walk.
        if (!item || (enabledOnly && !item->isEnabled()))
            continue;
        if (setter(*item, row))
        {
            changed = true;
            invalidateRow(row);
        }
    }
    return changed;
}

void ListViewModelBase::checkAll(bool state, bool enabledOnly)
{
    const bool changed = forEachRow(enabledOnly,
                                    [state](ListViewItem& item, int32)
                                    {
                                        // Rows already in the wanted state report no change. With
                                        // states on, off, on and a state of true, one row is
                                        // repainted and one signal follows; a second call does
                                        // nothing.
                                        if (item.isChecked() == state)
                                            return false;
                                        item.setChecked(state);
                                        return true;
                                    });
    if (changed)
        signalItemChecked(nullptr);
}

void ListViewModelBase::setExclusiveChecked(int32 row, bool state, bool enabledOnly)
{
    const bool changed = forEachRow(enabledOnly,
                                    [row, state](ListViewItem& item, int32 position)
                                    {
                                        // Disabled rows are passed over with enabledOnly, so a
                                        // checked one keeps its check. A row number outside the
                                        // list matches no position and clears every row visited.
                                        const bool wanted = position == row ? state : false;
                                        if (item.isChecked() == wanted)
                                            return false;
                                        item.setChecked(wanted);
                                        return true;
                                    });
    if (changed)
        signalItemChecked(nullptr);
}

void ListViewModelBase::setAllEnabled(bool state)
{
    // Passes false for enabledOnly, since enabling has to reach the disabled rows. Changed rows
    // are repainted, but no signal is sent.
    forEachRow(false,
               [state](ListViewItem& item, int32)
               {
                   if (item.isEnabled() == state)
                       return false;
                   item.setEnabled(state);
                   return true;
               });
}

// Does nothing at this level; ListViewModel overrides it to send the message.
void ListViewModelBase::signalItemChecked(ListViewItem*) {}

bool ListViewModelBase::getItemTitle(String& title, const ItemIndex& index)
{
    ListViewItem* item = resolveItem(index);
    if (!item)
        return false;
    title = item->getTitle();
    return true;
}

bool ListViewModelBase::isItemEnabled(const ItemIndex& index)
{
    ListViewItem* item = resolveItem(index);
    return item && item->isEnabled();
}

String ListViewModelBase::getItemTooltip(const ItemIndex& index)
{
    ListViewItem* item = resolveItem(index);
    return item ? item->getTooltip() : String();
}

Image* ListViewModelBase::getItemIcon(const ItemIndex& index)
{
    ListViewItem* row = resolveItem(index);
    return row ? row->getIcon() : nullptr;
}

IUnknown* ListViewModelBase::getItemObject(const ItemIndex& index)
{
    ListViewItem* item = resolveItem(index);
    // Ownership follows createDragObject, whose ListViewItem version returns a counted reference.
    return item ? item->createDragObject() : nullptr;
}

//------------------------------------------------------------------------------------------------
// ItemModelPainter

Color ItemModelPainter::getTextColor(const ItemDrawInfo& info, bool enabled)
{
    // An alpha of 0 counts as "no colour given" and falls back to opaque black.
    const Color text = info.textColor.alpha != 0 ? info.textColor : kOpaqueBlack;
    if (enabled)
        return text;
    const Color second = info.secondColor.alpha != 0 ? info.secondColor : kOpaqueBlack;
    // The second colour at half opacity over the text colour.
    constexpr int32 kOverlayAlpha = 127; // 0.5 * 255, truncated
    // About 0.502 of the text colour stays and half of the second colour is added: red 100 under
    // red 200 gives 50.2 + 100, truncated to 150. The second colour's own alpha matters only for
    // the fallback above.
    constexpr float kKeep = 1.f - kOverlayAlpha / 255.f;
    auto blend = [](uint8 channel, float overlay)
    { return uint8(std::clamp(int32(float(channel) * kKeep + overlay), 0, 255)); };
    return Color(blend(text.red, second.red * 0.5f), blend(text.green, second.green * 0.5f),
                 blend(text.blue, second.blue * 0.5f), blend(text.alpha, float(kOverlayAlpha)));
}

void ItemModelPainter::drawTitle(const ItemDrawInfo& info, const String& text, bool enabled)
{
    if (!info.graphics || text.isEmpty())
        return;
    MutableCString utf8(text, kEncodingUTF8);
    info.graphics->drawText(info.rect, utf8.str(), info.font, SolidBrush{getTextColor(info, enabled)},
                            kAlignLeft | kAlignVCenter, true);
}

void ItemModelPainter::drawCheckBox(const ItemDrawInfo& info, bool checked, bool enabled)
{
    if (!info.graphics)
        return;
    const int32 side = info.style ? info.style->getIntMetric("checkboxsize", int32(kDefaultCheckBoxSize))
                                  : int32(kDefaultCheckBoxSize);
    // Centres the box: a cell at 10 with width 20 and a side of 12 puts left at 10 + 8 / 2 = 14.
    // In a cell narrower than the box the difference is negative and the box sticks out on both
    // sides.
    const int32 left = info.rect.left + (info.rect.getWidth() - side) / 2;
    const int32 top = info.rect.top + (info.rect.getHeight() - side) / 2;
    const Rect box{left, top, left + side, top + side};
    const Color color = getTextColor(info, enabled);
    info.graphics->drawRect(box, Pen{color, 1.f});
    // The mark is a filled square 3 units inside the frame, 6 by 6 for a side of 12. A side of 6
    // or less leaves no area to fill.
    if (checked)
        info.graphics->fillRect({box.left + 3, box.top + 3, box.right - 3, box.bottom - 3},
                                SolidBrush{color});
}

void ItemModelPainter::drawIcon(const ItemDrawInfo& info, Image* image, bool enabled)
{
    if (info.graphics && image)
        info.graphics->drawImage(*image, info.rect, enabled ? 1.f : 0.5f);
}

} // namespace Zyk
