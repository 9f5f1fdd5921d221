/*
 * Hides a network entry (interface type 0) while the launcher holds a local entry with the same
 * identifier, searching the current list on each call.
 */
#include "app/launcher/devicefilter.h"

#include "app/launcher/controlpanelmanager.h"
#include "componenttree/client/networkitem.h"
#include "componenttree/client/networkitemcollection.h"
#include "componenttree/client/serverdescription.h"

namespace Vantorin::QX
{

using namespace Zyk;

DeviceFilter::DeviceFilter(ControlPanelManager* launcher) : Component(String(kName)), launcher(launcher) {}

tresult DeviceFilter::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IObjectFilter, iid, object)
    return Component::queryInterface(iid, object);
}

bool DeviceFilter::accept(IUnknown* object)
{
    auto* item = unknown_cast<NetworkItem>(object);
    ServerDescription* description = item ? item->getDescription() : nullptr;
    // Local entries leave here, before the search, so they cannot be hidden by themselves or by
    // one another. Objects that are no network item, or have no description, are accepted too.
    if (!description || description->getInterfaceType() != 0 || description->getIdentifier().isEmpty())
        return true;
    if (!launcher)
        return true;
    const NetworkItemCollection& items = launcher->getItems();
    for (int32 i = 0; i < items.countChildren(); ++i)
    {
        NetworkItem* other = items.getItem(i);
        ServerDescription* local = other ? other->getDescription() : nullptr;
        if (local && local->getInterfaceType() != 0 && local->getIdentifier() == description->getIdentifier())
            return false;
    }
    return true;
}

} // namespace Vantorin::QX
