/*
 * Keeps one measurement session per announced server and pairs it with the open mixer panel of the
 * same name. Panels and servers can turn up in either order: addClient looks for a client that
 * already exists, while onServerAvailable looks through the panels already open. Each pairing is a
 * pointer on both sides, so whatever ends it has to clear the panel's pointer before the client
 * goes. The clients are the manager's child nodes, and one timer drives their idle work while
 * there are any.
 */
#include "Plugins/korviapanel/measurement/sonalyxclientmanager.h"

#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"
#include "Plugins/korviapanel/model/mixerpanel.h"
#include "componenttree/client/controlpanel.h"
#include "componenttree/client/serverdescription.h"

#include <algorithm>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(SonalyxClientManager, QX::NetworkListener)

namespace
{

// The server's address as the network's error reports name it.
String addressOf(const String& name, uint16 key)
{
    // Name "desk" with key 7000 gives "desk:7000"; onErrorReported compares whole strings, so both
    // callers must build the address here.
    String address = name;
    address.append(String(":"));
    address.appendIntValue(key);
    return address;
}

} // namespace

SonalyxClientManager::SonalyxClientManager() : NetworkListener(String(kName)) {}

SonalyxClientManager::~SonalyxClientManager()
{
    listen(false);
    for (MixerPanel* panel : panels)
        panel->setSonalyxClient(nullptr);
}

tresult SonalyxClientManager::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ITimerTask, iid, object)
    return NetworkListener::queryInterface(iid, object);
}

tresult SonalyxClientManager::terminate()
{
    // Stops the announcements first, so that none can add a client while the loop empties the
    // list.
    listen(false);
    while (countChildren() > 0)
    {
        // The server stays: it is told, rather than left to time the session out.
        SonalyxClientComponent* client = getClient(countChildren() - 1);
        if (client && client->isSubscribed())
            client->unsubscribe(true);
        removeClientComponent(client);
    }
    return NetworkListener::terminate();
}

void SonalyxClientManager::listen(bool on)
{
    // Keeps registration balanced: terminate and the destructor can both switch off, and the
    // second call does nothing.
    if (on == listening)
        return;
    listening = on;
    QX::INetworkManager* network = getNetworkManager();
    if (on)
    {
        network->addListener(this);
        network->addErrorReporter(this);
    }
    else
    {
        network->removeListener(this);
        network->removeErrorReporter(this);
    }
}

SonalyxClientComponent* SonalyxClientManager::getClient(int32 index) const
{
    // The cast gives null for a child of another class, hence the callers' checks.
    return unknown_cast<SonalyxClientComponent>(static_cast<IObjectNode*>(getChild(index)));
}

SonalyxClientComponent* SonalyxClientManager::findClient(const String& serverName) const
{
    for (int32 i = 0; i < countChildren(); i++)
        if (SonalyxClientComponent* client = getClient(i); client && client->getServerName() == serverName)
            return client;
    return nullptr;
}

void SonalyxClientManager::addClient(MixerPanel* panel)
{
    if (!panel || std::find(panels.begin(), panels.end(), panel) != panels.end())
        return;
    listen(true);
    panels.push_back(panel);
    // Covers a server announced earlier, whose client may have outlived the panel it was linked
    // to.
    if (SonalyxClientComponent* client = findClient(panel->getDeviceName()))
    {
        client->setPanel(&panel->getControlPanel());
        panel->setSonalyxClient(client);
    }
}

void SonalyxClientManager::removeClient(MixerPanel* panel)
{
    auto found = std::find(panels.begin(), panels.end(), panel);
    if (found == panels.end())
        return;
    panel->setSonalyxClient(nullptr);
    // The client is only unlinked: its session goes on, and a later addClient can pick it up
    // again.
    for (int32 i = 0; i < countChildren(); i++)
        if (SonalyxClientComponent* client = getClient(i);
            client && client->getPanel() == &panel->getControlPanel())
            client->setPanel(nullptr);
    panels.erase(found);
    if (panels.empty())
        listen(false);
}

void SonalyxClientManager::onServerAvailable(QX::ServerDescription* description)
{
    if (!description || description->getType().compare(String(kServerType), false) != 0 ||
        description->getState() != kDescriptionAnnounced)
        return;
    const String& identifier = description->getIdentifier();
    const String suffix(SonalyxClientComponent::kServerSuffix);
    // For "desk.vqe", 8 - 4 gives 4: the suffix must start exactly there, and truncating at 4
    // leaves "desk". An identifier shorter than the suffix gives a negative position and is
    // rejected.
    const int32 at = identifier.length() - suffix.length();
    if (at < 0 || identifier.lastIndex(suffix, false) != at)
        return;
    String serverName = identifier;
    serverName.truncate(at);

    // Tested before addChild, so the timer starts with the first client only;
    // removeClientComponent stops it after the last.
    if (countChildren() == 0)
        startTimer(kIdlePeriodMs, true);
    auto client = makeShared<SonalyxClientComponent>();
    client->setAddress(addressOf(description->getName(), description->getServerKey()));
    client->setServerName(serverName);
    client->initialize(nullptr);
    client->subscribe(description->getServerId());
    client->retain(); // for addChild, which takes the reference over
    addChild(client.get());

    for (MixerPanel* panel : panels)
        if (panel->getDeviceName().compare(serverName, false) == 0)
        {
            client->setPanel(&panel->getControlPanel());
            panel->setSonalyxClient(client.get());
            break;
        }
}

void SonalyxClientManager::onServerUnavailable(int32 serverId)
{
    for (int32 i = 0; i < countChildren(); i++)
        if (SonalyxClientComponent* client = getClient(i); client && client->getServerId() == serverId)
        {
            // No unsubscribe here, unlike in terminate, since the server has gone. Removal shifts
            // the child indexes, so the loop must end at once.
            removeClientComponent(client);
            return;
        }
}

void SonalyxClientManager::removeClientComponent(SonalyxClientComponent* client)
{
    if (!client)
        return;
    // The panel lets go while the client still exists; after the release its pointer would dangle.
    if (MixerPanel* panel = MixerPanel::of(client->getPanel()))
        panel->setSonalyxClient(nullptr);
    client->terminate();
    removeChild(client);
    // Drops the reference that addChild took over, so it must come after the last use of the
    // client.
    client->release();
    if (countChildren() == 0)
        stopTimer();
}

void SonalyxClientManager::onErrorReported(int32 code, const String& text, uint16 key)
{
    if (code != kSubscriptionLostError)
        return;
    const String address = addressOf(text, key);
    for (int32 i = 0; i < countChildren(); i++)
        if (SonalyxClientComponent* client = getClient(i); client && client->getAddress() == address)
            client->subscriptionLost();
}

void SonalyxClientManager::onIdleTimer()
{
    for (int32 i = 0; i < countChildren(); i++)
        if (SonalyxClientComponent* client = getClient(i))
            client->onIdle();
}

} // namespace Vantorin::Quillon
