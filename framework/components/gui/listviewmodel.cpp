/*
 * Holds the rows of a flat list, sorts them, draws them, answers clicks and named calls, and turns
 * rows into clipboard text. The order of items is the order shown: sorting rearranges the deque
 * itself, and indices from the view are positions in it. Adding or removing rows sends no signal,
 * so the caller announces the change afterwards, while sorting, opening and checking signal by
 * themselves. Pointers to rows are mostly handed out uncounted, so code that runs listeners first
 * takes its own reference. The clipboard converter is separate from the model and is registered
 * through the kernel's start-up and shut-down hooks.
 */
#include "framework/components/gui/listviewmodel.h"

#include "framework/core/containers/iunknowniterator.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/containers/objectarray.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/objects/metaclass.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/iusercontrol.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <string_view>

namespace Zyk
{

ZYK_DEFINE_CLASS(ListViewItem, Object)
ZYK_DEFINE_CLASS(ListViewSorter, Object)
ZYK_DEFINE_CLASS(ListViewModel, ListViewModelBase)
ZYK_DEFINE_CLASS(ListViewItemConverter, Object)

namespace
{

constexpr int32 kStreamFirstBlock = 1024;

bool isID(const CString& id, const char* text)
{
    return std::string_view(id.str()) == text;
}

// The argument as a position: an integer as it is, a float truncated, anything else 0.
int32 positionOf(const Variant& value)
{
    return value.asInt();
}

ListViewItem* rowOf(const Variant& value)
{
    // Null when the value holds no row; rowFor and removeItem rely on this to tell rows from other
    // arguments.
    return unknown_cast<ListViewItem>(value.getObject());
}

} // namespace

//------------------------------------------------------------------------------------------------
// ListViewItem

ListViewItem::ListViewItem(const String& title) : title(title) {}

// The details are shared, not duplicated: if the source already has them, a detail changed through
// one row shows in the other. If it has none yet, each row later creates its own.
ListViewItem::ListViewItem(const ListViewItem& other)
    : Object(other), title(other.title), thumbnail(other.thumbnail), enabled(other.enabled),
      checked(other.checked), icon(other.icon), details(other.details)
{
}

Attributes& ListViewItem::getDetails()
{
    // Created on first request, so rows without details carry no attribute object.
    if (!details)
        details = SharedPtr<Attributes>::adopt(new Attributes);
    return *details;
}

bool ListViewItem::getDetail(Variant& value, const CString& columnID) const
{
    // Looks without creating, unlike getDetails; a row that has no details simply answers false.
    return details && details->getAttribute(value, columnID);
}

bool ListViewItem::drawDetail(const ItemDrawInfo& info, const CString& columnID)
{
    Variant value;
    // False means the row has no such detail. A detail whose text is empty draws nothing but still
    // returns true.
    if (!getDetail(value, columnID))
        return false;
    String text;
    if (IUnknown* object = value.getObject())
    {
        // An object that is not a framework object leaves the text empty.
        if (Object* framework = Object::castFrom(object))
            framework->toString(text, 0);
    }
    else
        value.toString(text);
    if (!text.isEmpty())
        ItemModelPainter::drawTitle(info, text, enabled);
    return true;
}

bool ListViewItem::editDetail(IUnknown*, const CString&)
{
    return false;
}

IUnknown* ListViewItem::createDragObject()
{
    // The extra reference belongs to the caller, so the row survives a drag even if the list drops
    // it meanwhile.
    retain();
    return static_cast<IObject*>(this);
}

int32 ListViewItem::compare(const Object& other) const
{
    // The kind test makes the cast below valid; objects of other classes fall back to the base
    // comparison. This is the order used when no sorter or compare function is set.
    if (other.isKindOf(kClass))
        return title.compare(static_cast<const ListViewItem&>(other).title, false);
    return Object::compare(other);
}

bool ListViewItem::toString(String& text, int32) const
{
    text = title;
    return true;
}

bool ListViewItem::getProperty(Variant& value, const CString& name)
{
    if (isID(name, "title"))
    {
        value = Variant::held(title);
        return true;
    }
    if (isID(name, "details"))
    {
        // Reading this property creates the details if there are none, and what the caller changes
        // in them changes the row.
        value = Variant::heldObject(static_cast<IObject*>(&getDetails()));
        return true;
    }
    return Object::getProperty(value, name);
}

bool ListViewItem::setProperty(const CString& name, const Variant& value)
{
    if (isID(name, "title"))
    {
        // Changes the title only: nothing is repainted or sorted again here.
        title = value.asString();
        return true;
    }
    return Object::setProperty(name, value);
}

//------------------------------------------------------------------------------------------------
// ListViewSorter

ListViewSorter::ListViewSorter(const String& columnID, const String& title, CompareFunction compare)
    : columnID(columnID, kEncodingASCII), title(title), compareFunction(compare)
{
}

void ListViewSorter::sort(std::deque<SharedPtr<ListViewItem>>& items) const
{
    // The stable sort keeps rows that compare equal in their previous order, so sorting by one
    // column and then another leaves the first as the tie-breaker. The rows are dereferenced
    // unchecked, which relies on addItem and insertItem refusing null.
    if (compareFunction)
        std::stable_sort(items.begin(), items.end(),
                         [this](const auto& a, const auto& b) { return compareFunction(*a, *b) < 0; });
    else
        std::stable_sort(items.begin(), items.end(),
                         [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
    // Reversing the finished order also turns equal rows round: A1, B, A2 sorts to A1, A2, B and
    // becomes B, A2, A1.
    if (reverse)
        std::reverse(items.begin(), items.end());
}

bool ListViewSorter::toString(String& text, int32) const
{
    text = title;
    return true;
}

//------------------------------------------------------------------------------------------------
// ListViewModel

ListViewModel::ListViewModel() = default;

// The copy gets its own list but the same row and sorter objects, so a check or a sort direction
// changed through one model is seen by the other.
ListViewModel::ListViewModel(const ListViewModel& other)
    : ListViewModelBase(other), viewArgument(other.viewArgument), restoreSelection(other.restoreSelection),
      items(other.items), sorters(other.sorters), currentSorter(other.currentSorter),
      rememberedRow(other.rememberedRow)
{
    // A copy starts without a view, whichever one the source is attached to.
    itemView = nullptr;
}

ListViewModel::~ListViewModel() = default;

ListViewItem* ListViewModel::resolveItem(const ItemIndex& index)
{
    // Every index handled by the base class passes through here; one outside the list gives null,
    // which callers treat as "no row".
    return getItemAt(index.getRow());
}

bool ListViewModel::removeItems(const ItemIndex&, IItemView*)
{
    // Declines, so Edit/Delete, which interpretCommand sends here, goes unhandled in this class.
    return false;
}

void ListViewModel::addItem(ListViewItem* row)
{
    // Null is refused so that items holds real rows only; sorting depends on that. The list takes
    // its own reference, and the row goes to the end whatever the current sorter.
    if (row)
        items.emplace_back(row);
}

void ListViewModel::insertItem(int32 position, ListViewItem* row)
{
    if (!row)
        return;
    // Any position outside the list means the end: with three rows, both -1 and 7 become 3.
    if (position < 0 || position > countItems())
        position = countItems();
    items.insert(items.begin() + position, SharedPtr<ListViewItem>(row));
}

bool ListViewModel::removeItem(ListViewItem* row)
{
    // Matches the object itself, not its title. If the same row was added twice, the first entry
    // goes.
    auto found =
        std::find_if(items.begin(), items.end(), [row](const auto& item) { return item.get() == row; });
    if (found == items.end())
        return false;
    // This drops the list's reference and may destroy the row, so a caller that still needs it
    // must hold one.
    items.erase(found);
    return true;
}

void ListViewModel::removeFirstItems(int32 count)
{
    if (count <= 0)
        return;
    // The count is capped at the size: asking for 5 of 3 rows removes 3 and never moves past the
    // end.
    items.erase(items.begin(), items.begin() + std::min<std::ptrdiff_t>(count, std::ptrdiff_t(items.size())));
}

void ListViewModel::removeAll()
{
    // Sorters, the current sorter and the remembered row are left as they are.
    items.clear();
}

ListViewItem* ListViewModel::getItemAt(int32 position) const
{
    // The range is tested before the cast, because a negative position would turn into a huge
    // size_t.
    return position >= 0 && position < countItems() ? items[size_t(position)].get() : nullptr;
}

bool ListViewModel::getItemIndex(ItemIndex& index, const ListViewItem* row) const
{
    // On failure the caller's index is left untouched.
    const int32 position = getIndex(row);
    if (position < 0)
        return false;
    index = ItemIndex::fromRow(position);
    return true;
}

int32 ListViewModel::getIndex(const ListViewItem* row) const
{
    // Linear search by object identity, so the cost grows with the list.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == row)
            return int32(i);
    return -1;
}

ListViewItem* ListViewModel::getFocusItem()
{
    ItemIndex index;
    return itemView && itemView->getFocusItem(index) ? resolveItem(index) : nullptr;
}

ListViewItem* ListViewModel::getFirstSelectedItem()
{
    if (!itemView)
        return nullptr;
    ItemIndex index;
    // The view numbers its selection from 0 and answers false past the end. Entries that no longer
    // resolve to a row are skipped.
    for (int32 n = 0; itemView->getSelectedItem(index, n); ++n)
        if (ListViewItem* row = resolveItem(index))
            return row;
    return nullptr;
}

int32 ListViewModel::getFirstSelectedIndex()
{
    ItemIndex index;
    // Takes the view's first entry as it stands; unlike getFirstSelectedItem, it does not check
    // that a row exists there.
    if (!itemView || !itemView->getSelectedItem(index, 0))
        return -1;
    return index.getRow();
}

void ListViewModel::getSelectedItems(Container& result)
{
    if (!itemView)
        return;
    ItemIndex index;
    for (int32 n = 0; itemView->getSelectedItem(index, n); ++n)
        if (ListViewItem* row = resolveItem(index))
        {
            // A container that owns its objects will release them later, so each row needs a
            // reference of its own first. Others just borrow the pointers.
            if (result.ownsObjects())
                row->retain();
            result.add(row);
        }
}

void ListViewModel::addSorter(ListViewSorter* sorter)
{
    if (sorter)
        sorters.emplace_back(sorter);
}

ListViewSorter* ListViewModel::findSorter(const CString& columnID) const
{
    // If two sorters share a column id, the one added first is found.
    for (const auto& sorter : sorters)
        if (std::string_view(sorter->getColumnID().str()) == columnID.str())
            return sorter.get();
    return nullptr;
}

void ListViewModel::sortBy(const CString& columnID, bool descending)
{
    ListViewSorter* sorter = findSorter(columnID);
    if (!sorter)
        return;
    // A request for the order already in force ends here without sorting or signalling, so a
    // repeated sortColumnChanged message starts no new round. Rows added since the last sort are
    // therefore not moved into place by it.
    if (sorter != currentSorter.get() || sorter->isReverse() != descending)
    {
        // The direction has to be set first, since setSorter sorts at once and sort reads it.
        sorter->setReverse(descending);
        setSorter(sorter);
    }
}

void ListViewModel::setSorter(ListViewSorter* sorter)
{
    // Sorts even if the sorter is already current. Null clears the current sorter, puts the rows
    // in their natural order and makes getSortColumn answer false.
    currentSorter = SharedPtr<ListViewSorter>(sorter);
    if (sorter)
        sorter->sort(items);
    else
        std::stable_sort(items.begin(), items.end(),
                         [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
    // Both at once and in this order: a view redraws the new order before it shows the
    // sort column.
    Message changed("changed");
    signal(changed);
    Message sorted(kSortColumnChanged);
    signal(sorted);
}

void ListViewModel::signalWithRow(const char* id, ListViewItem* row)
{
    // The message only borrows the row, so the caller has to keep it alive until signal returns.
    Message message(id, Variant::borrowedObject(row ? static_cast<IObject*>(row) : nullptr));
    signal(message);
}

bool ListViewModel::openItem(const ItemIndex& index)
{
    ListViewItem* row = resolveItem(index);
    if (!row)
        return false;
    // A listener may remove the row from the list; this reference keeps it valid until the signal
    // is over.
    SharedPtr<ListViewItem> keep(row);
    signalWithRow(kItemOpened, row);
    return true;
}

void ListViewModel::signalItemChecked(ListViewItem* row)
{
    signalWithRow(kItemChecked, row);
}

bool ListViewModel::onColumnClick(const ItemIndex& index, int32 column, const ColumnClick& click)
{
    MutableCString columnID;
    const int32 type = getColumnType(columnID, column);
    ListViewItem* row = resolveItem(index);
    if (type == kCheckColumn)
    {
        // Clicks on a missing or disabled row's check box are reported as not handled.
        if (!row || !row->isEnabled())
            return false;
        SharedPtr<ListViewItem> keep(row);
        const GUIEvent* event = click.event;
        // The cast is valid only for mouse events; with any other event, or none, no modifier
        // counts and the click is a plain toggle.
        const int32 keys = event && event->category == GUIEvent::kMouseEvent
                               ? static_cast<const GUIMouseEvent*>(event)->keys
                               : 0;
        // Tested before Shift, so Command wins when both are held. The opposite of the clicked
        // row's state goes to all enabled rows: clicking an unchecked row checks them all.
        if (keys & kCommandKey)
        {
            checkAll(!row->isChecked(), true);
            return true;
        }
        if (keys & kShiftKey)
        {
            // Shift leaves the clicked row as the only checked one among the enabled rows. If it
            // was checked already, the wanted state is false and they all end up unchecked.
            setExclusiveChecked(index.getRow(), !row->isChecked(), true);
            if (itemView)
                itemView->setFocusItem(index, true);
            return true;
        }
        // The state changes before the repaint request and the signal, so listeners read the new
        // value.
        row->setChecked(!row->isChecked());
        invalidateRow(index.getRow());
        signalItemChecked(row);
        return true;
    }
    // The edit column uses the checked flag to pick its picture in drawCell. Flipping it sends no
    // item-checked signal, and the click is still answered with false.
    if (type == kEditColumn && row)
    {
        row->setChecked(!row->isChecked());
        invalidateRow(index.getRow());
    }
    return false;
}

bool ListViewModel::drawCell(const ItemIndex& index, int32 column, const ItemDrawInfo& info)
{
    ListViewItem* row = resolveItem(index);
    if (!row)
        return false;
    MutableCString columnID;
    // getColumnType also fills columnID, which the default case needs to find the detail.
    switch (getColumnType(columnID, column))
    {
    case kIconColumn:
        ItemModelPainter::drawIcon(info, row->getIcon(), row->isEnabled());
        break;
    case kTitleColumn:
        ItemModelPainter::drawTitle(info, row->getTitle(), row->isEnabled());
        break;
    case kCheckColumn:
        ItemModelPainter::drawCheckBox(info, row->isChecked(), row->isEnabled());
        break;
    case kEditColumn:
    {
        // The fallback is fully transparent, so without a style colour the background is left
        // unpainted.
        const Color back =
            info.style ? info.style->getColor("itemSelectBackColor", Color{0, 0, 0, 0}) : Color{0, 0, 0, 0};
        if (back.alpha != 0 && info.graphics)
            info.graphics->fillRect(info.rect, SolidBrush{back});
        if (info.style && info.graphics)
            if (SharedPtr<Image> image = info.style->getImage("itemSelectIcon", 1.f))
            {
                const int32 width = image->getWidth();
                // The height of one frame is used, since the image may hold several.
                const int32 height = image->getFrameHeight();
                // Centres the image with each half truncated by itself: a cell at 10, 20 wide,
                // with an image 15 wide gives 10 + 10 - 7 = 13.
                const int32 left = info.rect.left + info.rect.getWidth() / 2 - width / 2;
                const int32 top = info.rect.top + info.rect.getHeight() / 2 - height / 2;
                // A checked row shows frame 1 if the image has one; a single-frame image looks the
                // same in both states.
                info.graphics->drawImage(*image, {left, top, left + width, top + height}, 1.f,
                                         row->isChecked() && image->getFrameCount() > 1 ? 1 : 0);
            }
        break;
    }
    default:
        // The result is ignored: a row without this detail leaves the cell empty, yet the cell
        // counts as drawn.
        row->drawDetail(info, columnID);
        break;
    }
    return true;
}

bool ListViewModel::getSortColumn(MutableCString& columnID, bool& descending)
{
    if (!currentSorter)
        return false;
    columnID = currentSorter->getColumnID();
    descending = currentSorter->isReverse();
    return true;
}

bool ListViewModel::interpretCommand(const char* category, const char* name, bool checkOnly,
                                     const ItemIndex& index)
{
    // The null tests come before the string views, which must not be built from null. A check-only
    // request stops here as well, so it can never remove rows.
    if (checkOnly || !category || !name || std::string_view(category) != "Edit" ||
        std::string_view(name) != "Delete")
        return false;
    return removeItems(index, itemView);
}

bool ListViewModel::interpretCommand(const CommandMsg& command, const ItemIndex& index, IItemView*)
{
    // The view passed in is not used; the short form hands the attached view to removeItems.
    return interpretCommand(command.category.str(), command.name.str(), command.checkOnly(), index);
}

void ListViewModel::notify(ISubject* subject, IMessage& message)
{
    const CString& id = message.getID();
    if (isID(id, "selectionChanged"))
        onSelectionChanged();
    else if (isID(id, "columnRectsChanged"))
        onColumnRectsChanged();
    else if (isID(id, "sortColumnChanged"))
    {
        // Argument 0 is the column id and argument 1 the direction, where any value but 0 means
        // descending.
        MutableCString columnID(message.getArg(0).asString(), kEncodingASCII);
        sortBy(columnID, message.getArg(1).asInt() != 0);
    }
    else if (isID(id, "viewAttached") || isID(id, "viewRemoved"))
    {
        const bool attached = isID(id, "viewAttached");
        // Null if the sender is not an item view, which is why the uses below test it.
        UnknownPtr<IItemView> view{subject};
        // Runs before the view argument is set and the selection restored.
        onViewAttached(attached);
        if (attached && viewArgument && view)
            view->setViewArgument(viewArgument.get());
        if (!restoreSelection)
            return;
        // Removal stores the first selected row and the next attachment selects it again, if it is
        // still in the list. The selection is read through itemView, so viewRemoved has to arrive
        // while the view is still attached. The row is stored instead of its position, so sorting
        // in between does no harm.
        if (attached)
        {
            ItemIndex index;
            if (rememberedRow && view && getItemIndex(index, rememberedRow.get()))
                view->selectItem(index, true);
            // Let go in either case, so a row deleted meanwhile is not kept alive any longer.
            rememberedRow = nullptr;
        }
        else
            rememberedRow = SharedPtr<ListViewItem>(getFirstSelectedItem());
    }
    else
        ListViewModelBase::notify(subject, message);
}

bool ListViewModel::getProperty(Variant& value, const CString& name)
{
    if (isID(name, "itemCount"))
    {
        value = Variant(countItems());
        return true;
    }
    if (isID(name, "columns"))
    {
        // Reading this property makes the column list if it does not exist yet.
        value = Variant::borrowedObject(getColumns());
        return true;
    }
    if (isID(name, "itemView"))
    {
        value = Variant::borrowedObject(itemView);
        return true;
    }
    return ListViewModelBase::getProperty(value, name);
}

bool ListViewModel::invokeMethod(Variant& result, IMessage& call)
{
    const CString& id = call.getID();
    const Variant& arg0 = call.getArg(0);
    // A row made for a title argument.
    auto rowFor = [](const Variant& value) -> SharedPtr<ListViewItem>
    {
        // An argument that is a row is used as it is; anything else becomes the title of a new
        // row. The shared pointer keeps that new row alive until the list has taken its own
        // reference.
        if (ListViewItem* row = rowOf(value))
            return SharedPtr<ListViewItem>(row);
        return SharedPtr<ListViewItem>::adopt(new ListViewItem(value.asString()));
    };
    if (isID(id, "newItem"))
    {
        auto row = SharedPtr<ListViewItem>::adopt(
            new ListViewItem(call.getArgCount() > 0 ? arg0.asString() : String()));
        // The result has to hold the row, because the local reference ends on return.
        result = Variant::heldObject(static_cast<IObject*>(row.get()));
        return true;
    }
    if (isID(id, "getItem"))
    {
        ListViewItem* row = getItemAt(positionOf(arg0));
        result = Variant::borrowedObject(row ? static_cast<IObject*>(row) : nullptr);
        return true;
    }
    if (isID(id, "removeAll"))
    {
        removeAll();
        return true;
    }
    if (isID(id, "addItem"))
    {
        addItem(rowFor(arg0).get());
        return true;
    }
    if (isID(id, "insertItem"))
    {
        insertItem(positionOf(arg0), rowFor(call.getArg(1)).get());
        return true;
    }
    if (isID(id, "removeItem"))
    {
        // An integer is a position and anything else is tried as a row object. If neither leads to
        // a row, nothing is removed, but the call still counts as handled.
        const int32 type = arg0.getType();
        ListViewItem* row = type == Variant::kInt ? getItemAt(positionOf(arg0)) : rowOf(arg0);
        if (row)
            removeItem(row);
        return true;
    }
    if (isID(id, "getIndex"))
    {
        // Gives -1 for an argument that is no row or a row of another list.
        result = Variant(getIndex(rowOf(arg0)));
        return true;
    }
    if (isID(id, "changed"))
    {
        // Callers use this to announce rows they added or removed, since those calls send nothing
        // themselves.
        signalChanged();
        return true;
    }
    if (isID(id, "getFocusItem"))
    {
        ListViewItem* row = getFocusItem();
        result = Variant::borrowedObject(row ? static_cast<IObject*>(row) : nullptr);
        return true;
    }
    if (isID(id, "getSelectedItems"))
    {
        auto array = SharedPtr<ObjectArray>::adopt(new ObjectArray);
        // Must come before getSelectedItems, which retains the rows only for a container that
        // already owns its objects.
        array->setOwnsObjects(true);
        getSelectedItems(*array);
        result = Variant::heldObject(static_cast<IObject*>(array.get()));
        return true;
    }
    if (isID(id, "invalidate"))
    {
        invalidate();
        return true;
    }
    return ListViewModelBase::invokeMethod(result, call);
}

//------------------------------------------------------------------------------------------------
// ListViewItemConverter

namespace
{

// Calls visit with each row of a container, in order, until it answers false.
template <class Visit>
void forEachRow(IUnknown* data, Visit&& visit)
{
    // Data that is not a container visits nothing, so canConvert answers false and convert gives
    // an empty stream.
    UnknownPtr<IContainer> container{data};
    if (!container)
        return;
    auto iterator = SharedPtr<IUnknownIterator>::adopt(container->createIterator());
    while (iterator && !iterator->done())
    {
        IUnknown* element = iterator->nextUnknown();
        // Elements of other classes are passed over, so a mixed container still works.
        if (ListViewItem* row = unknown_cast<ListViewItem>(element))
            if (!visit(*row))
                return;
    }
}

} // namespace

tresult ListViewItemConverter::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IClipboardConverter, iid, object)
    return Object::queryInterface(iid, object);
}

bool ListViewItemConverter::canConvert(IUnknown* data, const UIDBytes& format)
{
    if (format != kClipboardTextFormat)
        return false;
    bool titled = false;
    forEachRow(data,
               [&titled](ListViewItem& row)
               {
                   // The first row alone decides: the visitor returns false and ends the walk, so
                   // long lists cost no more than short ones.
                   titled = !row.getTitle().isEmpty();
                   return false;
               });
    return titled;
}

IUnknown* ListViewItemConverter::convert(IUnknown* data, const UIDBytes& format)
{
    if (format != kClipboardTextFormat)
        return nullptr;
    auto stream = SharedPtr<MemoryStream>::adopt(new MemoryStream(kStreamFirstBlock));
    bool first = true;
    auto write = [&stream](const String& text)
    {
        for (int32 i = 0; i < text.length(); ++i)
        {
            const uchar16 unit = text.charAt(i);
            // Each UTF-16 unit is written low byte first, whatever the machine's byte order:
            // 0x20AC becomes AC 20. Characters outside the basic plane go out as their two
            // surrogate units.
            const uint8 bytes[2] = {uint8(unit & 0xFF), uint8(unit >> 8)};
            stream->write(bytes, 2);
        }
    };
    forEachRow(data,
               [&](ListViewItem& row)
               {
                   if (row.getTitle().isEmpty())
                       return true;
                   // The line end goes between titles, not after the last one. Rows A, an untitled
                   // one and B give A, line end, B.
                   if (!first)
                       write(String::getLineEnd(0));
                   first = false;
                   write(row.getTitle());
                   return true;
               });
    // Writing left the position at the end; the reader has to start at the first byte.
    stream->seek(0, IStream::kSeekSet);
    IStream* result = stream.get();
    // The local pointer gives up its reference on return, so this one passes to the caller.
    result->retain();
    return result;
}

//------------------------------------------------------------------------------------------------
// The one converter of the module, on the clipboard from start-up to shut-down.

namespace
{

SharedPtr<ListViewItemConverter>& converter()
{
    // Built on the first call, so it does not depend on the order in which static objects of
    // different files are set up.
    static SharedPtr<ListViewItemConverter> instance;
    return instance;
}

bool registerConverter()
{
    converter() = SharedPtr<ListViewItemConverter>::adopt(new ListViewItemConverter);
    // A failed registration is reported to the kernel, but the converter object is kept until
    // shut-down.
    return GetClipboard().registerConverter(converter().get()) == kResultOk;
}

void unregisterConverter()
{
    // Taken off the clipboard while the object still exists, and only then released. The test
    // covers a shut-down without a converter.
    if (converter())
        GetClipboard().unregisterConverter(converter().get());
    converter() = nullptr;
}

// These two static objects hand the functions to the kernel; nothing else in the code calls them.
const KernelInitializer listViewItemInitializer(&registerConverter, 100, "ListViewItem");
const KernelTerminator listViewItemTerminator(&unregisterConverter, 100);

} // namespace

} // namespace Zyk
