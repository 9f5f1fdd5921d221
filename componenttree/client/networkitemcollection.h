// NetworkItemCollection: the component that holds the listed servers' NetworkItems as its
// children, in the order they were added, and serves them to list views as an item model. A
// view addresses an item by its row in the visible list, which listItems rebuilds from the
// children that the optional object filter accepts. "changed" is signalled at once whenever
// the children change (the owner signals it after adding) and whenever the filter changes.
//
// Made once by its owner (the network presentation manager names it "NetworkList"). Main
// thread only.
#pragma once

#include "framework/components/component.h"
#include "platform/zykgui/itemviews/iitemview.h"

#include <vector>

namespace Zyk
{
struct IObjectFilter;
}

namespace Vantorin::QX
{

class NetworkItem;

class NetworkItemCollection : public Zyk::Component, public Zyk::IItemModel
{
    ZYK_DECLARE_CLASS(NetworkItemCollection, Zyk::Component)

    explicit NetworkItemCollection(const Zyk::String& name = Zyk::String());
    // The children are cloned; the filter and the views stay the original's.
    NetworkItemCollection(const NetworkItemCollection& other);
    ~NetworkItemCollection() override;

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Zyk::Component)
    Object* clone() const override { return new NetworkItemCollection(*this); }

    // Retained and observed; null shows every item. Signals "changed".
    void setFilter(Zyk::IObjectFilter* filter);
    Zyk::IObjectFilter* getFilter() const { return filter.get(); }

    // The child at the index when it is a NetworkItem, else null.
    NetworkItem* getItem(Zyk::int32 index) const;
    // The first item whose server has the id, or null.
    NetworkItem* findByServerId(Zyk::int32 serverId) const;
    // NetworkItem::onIdle of every item, in order.
    void idleItems();
    // Removes the children one by one from the front, signalling "changed" after each.
    void removeAll() override;
    // Also drops the child from the visible list, so no row names a removed item.
    bool removeChild(Zyk::ObjectNode* child) override;
    // Signals "changed" now, so views rebuild their rows before the next event.
    void signalChangedNow();

    // Rebuilds the visible list from the children the filter accepts; returns its length.
    Zyk::int32 listItems();
    // The item in a row of the visible list, or null.
    NetworkItem* getVisibleItem(const Zyk::ItemIndex& index) const;
    // The icon of the item in a row; null when there is none.
    Zyk::IUnknown* getItemIcon(const Zyk::ItemIndex& index) const;

    // IObserver: the filter's "changed" becomes the collection's.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

    // IItemModel
    void viewAttached(Zyk::IItemView* view) override { itemView = view; }
    void viewDetached(Zyk::IItemView* view) override;
    Zyk::int32 countFlatItems() override { return listItems(); }
    // The item's "name" (the server's title).
    bool getItemTitle(Zyk::String& title, const Zyk::ItemIndex& index) override;
    bool isItemEnabled(const Zyk::ItemIndex& index) override { return getVisibleItem(index) != nullptr; }
    // NetworkItem::open; false when the row holds no item.
    bool openItem(const Zyk::ItemIndex& index) override;
    // NetworkItem::onClick with the click's modifier keys; false when the row holds no item.
    bool onColumnClick(const Zyk::ItemIndex& index, Zyk::int32 column,
                       const Zyk::ColumnClick& click) override;
    bool drawCell(const Zyk::ItemIndex&, Zyk::int32, const Zyk::ItemDrawInfo&) override { return false; }
    Zyk::String getItemTooltip(const Zyk::ItemIndex& index) override;
    Zyk::IColumnHeaderList* getColumnHeaders() override { return nullptr; }
    bool getSortColumn(Zyk::MutableCString&, bool&) override { return false; }
    // The item's object (a new reference) when the item offers it.
    Zyk::IUnknown* getItemObject(const Zyk::ItemIndex& index) override;
    bool appendItemMenu(Zyk::IContextMenu&, const Zyk::ItemIndex&, Zyk::IItemView*) override { return false; }
    bool interpretCommand(const Zyk::CommandMsg&, const Zyk::ItemIndex&, Zyk::IItemView*) override
    {
        return false;
    }
    using Zyk::Component::interpretCommand;

private:
    Zyk::SharedPtr<Zyk::IObjectFilter> filter;
    std::vector<NetworkItem*> visibleItems; // not counted: the children own them
    Zyk::IItemView* itemView = nullptr;     // not counted: the view holds the model

    void observeFilter(bool on);
};

} // namespace Vantorin::QX
