// ChannelGroupComponent: the mirrored node that holds a mixer's channels (ChannelComponents)
// as its children. It is the item model of the channel-strip views (one item per child), keeps
// the strips' scroll position in "channelScroll", and makes each channel's view by asking the
// channel.
//
// Owned by its tree; the item views it is attached to are not counted (each view holds its
// model). Main thread only.
#pragma once

#include "componenttree/client/remotecomponent.h"
#include "platform/zykgui/itemviews/iitemview.h"

#include <vector>

namespace Vantorin::QX
{

class ChannelGroupComponent : public RemoteComponent, public Zyk::IItemModel
{
    ZYK_DECLARE_CLASS(ChannelGroupComponent, RemoteComponent)

    explicit ChannelGroupComponent(const Zyk::String& name = Zyk::String(),
                                   const Zyk::String& title = Zyk::String());
    // The component with its children and parameters; no item views (they belong to the
    // original).
    ChannelGroupComponent(const ChannelGroupComponent& other);

    Object* clone() const override { return new ChannelGroupComponent(*this); }
    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(RemoteComponent)

    // Appends every child component, each with a reference of the list's.
    void collectItems(std::vector<Zyk::SharedPtr<Zyk::IUnknown>>& items) const;
    Zyk::int32 countItemViews() const { return Zyk::int32(itemViews.size()); }

    // "numChannels", then the component's.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;

    // IViewFactory: data holds the channel. A name with a "." names the channel's view by the
    // text after the first "." less its last four characters ("Mixer.StripView" is "Strip");
    // any other name its "Channel" view.
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;

    // IItemModel: a flat list of the children.
    void viewAttached(Zyk::IItemView* view) override;
    void viewDetached(Zyk::IItemView* view) override;
    Zyk::int32 countFlatItems() override { return countChildren(); }
    bool getItemTitle(Zyk::String& title, const Zyk::ItemIndex& index) override;
    bool isItemEnabled(const Zyk::ItemIndex& index) override;
    bool openItem(const Zyk::ItemIndex&) override { return false; }
    bool onColumnClick(const Zyk::ItemIndex&, Zyk::int32, const Zyk::ColumnClick&) override { return false; }
    bool drawCell(const Zyk::ItemIndex&, Zyk::int32, const Zyk::ItemDrawInfo&) override { return false; }
    Zyk::String getItemTooltip(const Zyk::ItemIndex& index) override;
    Zyk::IColumnHeaderList* getColumnHeaders() override { return nullptr; }
    bool getSortColumn(Zyk::MutableCString&, bool&) override { return false; }
    Zyk::IUnknown* getItemObject(const Zyk::ItemIndex& index) override;
    bool appendItemMenu(Zyk::IContextMenu&, const Zyk::ItemIndex&, Zyk::IItemView*) override { return false; }
    bool interpretCommand(const Zyk::CommandMsg&, const Zyk::ItemIndex&, Zyk::IItemView*) override
    {
        return false;
    }
    using RemoteComponent::interpretCommand;

private:
    std::vector<Zyk::IItemView*> itemViews;

    Zyk::ObjectNode* itemAt(const Zyk::ItemIndex& index) const;
};

} // namespace Vantorin::QX
