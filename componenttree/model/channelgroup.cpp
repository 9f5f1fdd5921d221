/*
 * Presents a node's children to item views as a flat list and hands the making of views on to the
 * channel concerned. Titles, tooltips, enabled states and item objects go through itemAt, which
 * turns a row or an object into a child of this group, or null when there is none. The attached
 * views are bare pointers, so a view has to be detached before it goes away.
 */
#include "componenttree/model/channelgroup.h"

#include "componenttree/model/channelcomponent.h"
#include "framework/components/intparam.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <cstring>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(ChannelGroupComponent, RemoteComponent)

namespace
{

constexpr int32 kChannelScrollTag = int32(FourCC("Scrl"));
// What a strip view's name ends in and the channel's form name does not ("StripView").
constexpr int32 kViewSuffixChars = 4;

// The channel's view name in a name asked of the group ("Mixer.StripView" gives "Strip").
MutableCString channelViewName(const CString& name)
{
    const char* text = name.str();
    const char* dot = std::strchr(text, '.');
    if (!dot)
        return MutableCString("Channel");
    MutableCString rest(dot + 1);
    // "StripView" has 9 characters and is cut to 5, giving "Strip". The maximum with 0 keeps the
    // length from going negative when fewer than four characters follow the dot.
    rest.truncate(std::max(0, rest.length() - kViewSuffixChars));
    return rest;
}

} // namespace

ChannelGroupComponent::ChannelGroupComponent(const String& name, const String& title)
    : RemoteComponent(name, title)
{
    getParams().add(SharedPtr<IParameter>(makeShared<ScrollParam>(100, "channelScroll")), kChannelScrollTag);
}

ChannelGroupComponent::ChannelGroupComponent(const ChannelGroupComponent& other)
    : RemoteComponent(other), IItemModel()
{
}

tresult ChannelGroupComponent::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IItemModel, iid, object)
    return RemoteComponent::queryInterface(iid, object);
}

void ChannelGroupComponent::collectItems(std::vector<SharedPtr<IUnknown>>& items) const
{
    // Children that are not Components are passed over here but counted by countFlatItems, so the
    // two numbers can differ.
    const int32 count = countChildren();
    for (int32 i = 0; i < count; ++i)
        if (ObjectNode* child = getChild(i); child && child->isKindOf(Component::kClass))
            items.emplace_back(static_cast<IObjectNode*>(child));
}

bool ChannelGroupComponent::getProperty(Variant& value, const CString& name)
{
    if (name == "numChannels")
    {
        value = Variant(countChildren());
        return true;
    }
    return RemoteComponent::getProperty(value, name);
}

IView* ChannelGroupComponent::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    // The channel comes from data alone, not from the name, so data without a ChannelComponent
    // gives no view.
    auto* channel = unknown_cast<ChannelComponent>(data.getObject());
    if (!channel)
        return nullptr;
    const MutableCString viewName = channelViewName(name);
    return channel->createView(viewName, data, bounds);
}

void ChannelGroupComponent::viewAttached(IItemView* view)
{
    // Attaching the same view again adds nothing, so countItemViews counts distinct views.
    if (view && std::find(itemViews.begin(), itemViews.end(), view) == itemViews.end())
        itemViews.push_back(view);
}

void ChannelGroupComponent::viewDetached(IItemView* view)
{
    itemViews.erase(std::remove(itemViews.begin(), itemViews.end(), view), itemViews.end());
}

ObjectNode* ChannelGroupComponent::itemAt(const ItemIndex& index) const
{
    if (index.kind == ItemIndex::kRow)
        return getChild(index.position);
    Object* object = Object::castFrom(index.object);
    if (!object || !object->isKindOf(ObjectNode::kClass))
        return nullptr;
    auto* node = static_cast<ObjectNode*>(object);
    // Only a direct child counts as an item; a node of another group, or one deeper in the tree,
    // is refused.
    return node->getParent() == this ? node : nullptr;
}

bool ChannelGroupComponent::getItemTitle(String& title, const ItemIndex& index)
{
    ObjectNode* item = itemAt(index);
    return item && item->toString(title, 0);
}

bool ChannelGroupComponent::isItemEnabled(const ItemIndex& index)
{
    return itemAt(index) != nullptr;
}

String ChannelGroupComponent::getItemTooltip(const ItemIndex& index)
{
    // When the index names no item, getItemTitle leaves this string as it is, and the tooltip is
    // empty.
    String title;
    getItemTitle(title, index);
    return title;
}

IUnknown* ChannelGroupComponent::getItemObject(const ItemIndex& index)
{
    ObjectNode* item = itemAt(index);
    // detach gives up the temporary's reference without releasing it, so the caller receives a
    // counted pointer and has to release it.
    return item ? SharedPtr<IUnknown>(static_cast<IObjectNode*>(item)).detach() : nullptr;
}

} // namespace Vantorin::QX
