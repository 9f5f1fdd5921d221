/*
 * Turns the launcher's item messages into measurement servers, one for each item that qualifies.
 * An added item must have no server yet and pass the model check before one is made; a removed
 * item is looked up the same way and its server torn down. The list of children is the only record
 * of the servers, so lookup and shutdown both walk it.
 */
#include "app/launcher/sonalyxservermanager.h"

#include "app/launcher/networkpresentationmanager.h"
#include "app/measurement/sonalyxservercomponent.h"
#include "componenttree/client/networkitem.h"
#include "framework/core/messaging/message.h"

#include <cstring>

namespace Vantorin::QX
{

using namespace Zyk;

SonalyxServerManager::SonalyxServerManager() : Component(String(kName)) {}

SonalyxServerManager::~SonalyxServerManager() = default;

bool SonalyxServerManager::isServed(NetworkItem& item)
{
    const ServerDescription* description = item.getDescription();
    if (!description || description->getState() != ServerDescription::kStateAnnounced)
        return false;
    // The match is on exact text: braces, dashes and letter case must be as in kServedModels.
    MutableCString text;
    description->getModelClassId().toCString(text);
    for (const char* model : kServedModels)
        if (std::strcmp(text.str(), model) == 0)
            return true;
    return false;
}

SonalyxServerComponent* SonalyxServerManager::findServer(NetworkItem* item) const
{
    for (int32 i = 0; i < countChildren(); ++i)
    {
        ObjectNode* child = getChild(i);
        // A null item matches nothing, not even a server whose device is null.
        if (item && child->isKindOf(SonalyxServerComponent::kClass) &&
            static_cast<SonalyxServerComponent*>(child)->getDevice() == item)
            return static_cast<SonalyxServerComponent*>(child);
    }
    return nullptr;
}

void SonalyxServerManager::notify(ISubject* subject, IMessage& message)
{
    const bool added = isMessage(message, NetworkPresentationManager::kItemAdded);
    if (!added && !isMessage(message, NetworkPresentationManager::kItemRemoved))
        return Component::notify(subject, message);
    if (message.getArgCount() < 1)
        return;
    auto* item = unknown_cast<NetworkItem>(message.getArg(0).getObject());
    if (!item)
        return;
    if (added)
    {
        // A repeated "itemAdded" for an item that has a server changes nothing.
        if (!findServer(item) && isServed(*item))
            addServer(*item);
    }
    else
        removeServer(findServer(item));
}

void SonalyxServerManager::addServer(NetworkItem& item)
{
    auto server = makeShared<SonalyxServerComponent>(&item);
    server->initialize(nullptr);
    addChild(server.get());
    server->retain(); // the tree's reference
}

// Undoes addServer in reverse order. Null is accepted, because a removed item may never have had a
// server.
void SonalyxServerManager::removeServer(SonalyxServerComponent* server)
{
    if (!server)
        return;
    removeChild(server);
    server->terminate();
    // Gives back the reference addServer took for the tree; the pointer must not be used
    // afterwards.
    server->release();
}

tresult SonalyxServerManager::terminate()
{
    while (countChildren() > 0)
    {
        ObjectNode* child = getChild(countChildren() - 1);
        if (!child->isKindOf(SonalyxServerComponent::kClass))
            break;
        removeServer(static_cast<SonalyxServerComponent*>(child));
    }
    return Component::terminate();
}

} // namespace Vantorin::QX
