/*
 * Keeps two views of the same items: the children, which own them, and the visible list of plain
 * pointers, which turns a view's row into an item. Asking for the item count rebuilds the visible
 * list, and the row calls then read that snapshot, so a child added since has no row until the
 * next count. Removal is the exception and takes effect in both at once. Calls that run an item's
 * own code hold a reference to it meanwhile, because that code may take the item off the list.
 */
#include "componenttree/client/networkitemcollection.h"

#include "componenttree/client/networkitem.h"
#include "framework/components/application/iobjectfilter.h"
#include "framework/core/messaging/message.h"
#include "platform/zykgui/views/iusercontrol.h"

#include <algorithm>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(NetworkItemCollection, Component)

NetworkItemCollection::NetworkItemCollection(const String& name) : Component(name) {}

NetworkItemCollection::NetworkItemCollection(const NetworkItemCollection& other) : Component(other) {}

NetworkItemCollection::~NetworkItemCollection()
{
    // The filter is shared and can outlive the collection; it must not keep an observer that is
    // gone.
    observeFilter(false);
}

tresult NetworkItemCollection::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IItemModel, iid, object)
    return Component::queryInterface(iid, object);
}

void NetworkItemCollection::observeFilter(bool on)
{
    UnknownPtr<ISubject> subject{filter.get()};
    // A filter that is no ISubject still selects items, but its later changes are not noticed
    // here.
    if (!subject)
        return;
    if (on)
        subject->addObserver(this);
    else
        subject->removeObserver(this);
}

void NetworkItemCollection::setFilter(IObjectFilter* newFilter)
{
    // The old filter has to be left while the member still names it. After the assignment nothing
    // here could reach it, and it would go on reporting to this collection.
    observeFilter(false);
    filter = SharedPtr<IObjectFilter>(newFilter);
    observeFilter(true);
    signalChangedNow();
}

void NetworkItemCollection::signalChangedNow()
{
    Message message("changed");
    signal(message);
}

void NetworkItemCollection::notify(ISubject* subject, IMessage& message)
{
    // Both sides are compared as ISubject pointers, since the filter's own pointer may have
    // another address within the same object. A message from any other subject is dropped.
    UnknownPtr<ISubject> current{filter.get()};
    if (current && subject == current.get() && isMessage(message, "changed"))
        signalChangedNow();
}

NetworkItem* NetworkItemCollection::getItem(int32 index) const
{
    ObjectNode* child = getChild(index);
    // The class check makes the cast valid; a child of another class gives null, so callers that
    // loop over the children must skip null entries.
    return child && child->isKindOf(NetworkItem::kClass) ? static_cast<NetworkItem*>(child) : nullptr;
}

NetworkItem* NetworkItemCollection::findByServerId(int32 serverId) const
{
    const int32 count = countChildren();
    for (int32 i = 0; i < count; ++i)
    {
        auto* item = getItem(i);
        // Items made without a description are passed over, whatever id is asked for.
        if (item && item->getDescription() && item->getDescription()->getServerId() == serverId)
            return item;
    }
    return nullptr;
}

void NetworkItemCollection::idleItems()
{
    // The count is read again after each call: an item's idle work may change the list.
    for (int32 i = 0; i < countChildren(); ++i)
    {
        auto* item = getItem(i);
        if (!item)
            continue;
        // Without this reference an item that leaves the list during its idle work could be
        // destroyed while its method still runs.
        SharedPtr<NetworkItem> keep(item);
        item->onIdle();
    }
}

void NetworkItemCollection::removeAll()
{
    while (countChildren() > 0)
    {
        ObjectNode* first = getChild(0);
        // The removed child's reference passes to this loop, which releases it last, so the object
        // still exists while the observers of "changed" run.
        removeChild(first);
        signalChangedNow();
        first->release();
    }
}

bool NetworkItemCollection::removeChild(ObjectNode* child)
{
    // The visible list holds uncounted pointers, so the entry goes before the child can be
    // released. The remaining rows close up: removing row 0 of three turns rows 1 and 2 into 0 and
    // 1.
    std::erase_if(visibleItems,
                  [child](NetworkItem* item) { return static_cast<ObjectNode*>(item) == child; });
    return Component::removeChild(child);
}

int32 NetworkItemCollection::listItems()
{
    visibleItems.clear();
    const int32 count = countChildren();
    for (int32 i = 0; i < count; ++i)
    {
        auto* item = getItem(i);
        // With children A, B and C and a filter that refuses B, the list becomes A, C: row 1 is C,
        // although its child index is 2. Rows and child indexes must therefore not be mixed.
        if (item && (!filter || filter->accept(static_cast<IObject*>(item))))
            visibleItems.push_back(item);
    }
    return int32(visibleItems.size());
}

NetworkItem* NetworkItemCollection::getVisibleItem(const ItemIndex& index) const
{
    const int32 row = index.getRow();
    // A view may still hold a row from before a removal. With two visible items rows 0 and 1 are
    // valid, while -1 and 2 give null.
    return row >= 0 && row < int32(visibleItems.size()) ? visibleItems[size_t(row)] : nullptr;
}

IUnknown* NetworkItemCollection::getItemIcon(const ItemIndex& index) const
{
    NetworkItem* item = getVisibleItem(index);
    return item ? item->getIcon() : nullptr;
}

void NetworkItemCollection::viewDetached(IItemView* view)
{
    if (itemView == view)
        itemView = nullptr;
}

bool NetworkItemCollection::getItemTitle(String& title, const ItemIndex& index)
{
    NetworkItem* item = getVisibleItem(index);
    if (!item || !item->getDescription())
        return false;
    title = item->getDescription()->getTitle();
    return true;
}

bool NetworkItemCollection::openItem(const ItemIndex& index)
{
    NetworkItem* item = getVisibleItem(index);
    if (!item)
        return false;
    // Opening runs overridable code that may remove the item, so it is kept until the call
    // returns.
    SharedPtr<NetworkItem> keep(item);
    item->open();
    return true;
}

bool NetworkItemCollection::onColumnClick(const ItemIndex& index, int32, const ColumnClick& click)
{
    NetworkItem* item = getVisibleItem(index);
    if (!item)
        return false;
    int32 modifiers = 0;
    // The category check has to come before the cast, as only a mouse event has the keys field
    // read here. A click without one is passed on with modifiers 0.
    if (click.event && click.event->category == GUIEvent::kMouseEvent)
        modifiers = static_cast<const GUIMouseEvent*>(click.event)->keys;
    SharedPtr<NetworkItem> keep(item);
    item->onClick(modifiers);
    return true;
}

String NetworkItemCollection::getItemTooltip(const ItemIndex&)
{
    return String();
}

IUnknown* NetworkItemCollection::getItemObject(const ItemIndex& index)
{
    NetworkItem* item = getVisibleItem(index);
    if (!item || !item->hasItemObject())
        return nullptr;
    item->retain();
    return static_cast<IObject*>(item);
}

} // namespace Vantorin::QX
