/*
 * Publishes a component tree over the network by joining ServerComponent's tree with
 * ServerImplementation's client list. An incoming message goes from onMessage to the component its
 * url names, and notify sorts those meant for the root; parameter packets find their target by
 * path in onParamPacket. In the other direction a node's notify calls broadcastParameter, and a
 * new subscriber gets the whole state from buildSynchronize. addToNetwork registers the root and
 * starts its timer, and removeFromNetwork undoes both.
 */
#include "componenttree/server/serverroot.h"

#include "componenttree/wire/messageattributes.h"
#include "componenttree/wire/parampackets.h"
#include "componenttree/wire/remotemenu.h"
#include "componenttree/wire/synclevel.h"
#include "framework/core/archives/attributes.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zyktext/variant.h"

#include <cstring>
#include <string>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(ServerRootComponent, ServerComponent)

namespace
{

bool isNamed(const MessageAttributes& message, const char* name)
{
    return std::strcmp(message.getId(), name) == 0;
}

bool isPublished(IParameter* parameter)
{
    return parameter && parameter->getState(ConsoloComponent::kRemote);
}

// A published parameter a client may set: enabled and not read-only.
bool isWritable(IParameter* parameter)
{
    return isPublished(parameter) && parameter->isEnabled() &&
           !parameter->getState(ConsoloComponent::kReadOnly);
}

// The list under key in level, made and added on first use.
Attributes& levelPart(Attributes& level, SharedPtr<Attributes>& part, const char* key)
{
    // The caller keeps the pointer between calls, so later entries join the same list; a list that
    // gets no entry is never added to the level.
    if (!part)
    {
        part = makeShared<Attributes>();
        level.setObject(key, part.get(), IAttributes::kShare);
    }
    return *part;
}

} // namespace

ServerRootComponent::ServerRootComponent(const String& name) : ServerComponent(name)
{
    setIdleWork(); // the clients' time-outs, also when the root hangs below another tree
}

ServerRootComponent::ServerRootComponent(const ServerRootComponent& other)
    : ServerComponent(other), ServerImplementation(other), IdleClient()
{
}

ServerRootComponent::~ServerRootComponent()
{
    // The network holds this object as its handler, so the registration has to end before the
    // object does.
    removeFromNetwork();
}

tresult ServerRootComponent::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ITimerTask, iid, object)
    return ServerComponent::queryInterface(iid, object);
}

bool ServerRootComponent::getProperty(Variant& value, const CString& name)
{
    if (name == "numClients")
    {
        value = Variant(countClients());
        return true;
    }
    return ServerComponent::getProperty(value, name);
}

tresult ServerRootComponent::addToNetwork(const ServerDescriptor& descriptor, int32 flags, int32 idlePeriodMs)
{
    // Ends an earlier registration first, so a second call replaces it. If addServer then fails,
    // the root stays unregistered and its timer stopped.
    removeFromNetwork();
    int32 id = 0;
    const tresult result = network().addServer(&id, this, &descriptor, flags);
    if (result != kResultOk)
        return result;
    // The id is stored before the timer starts, so idle work already sends with the right source.
    setServerId(id);
    registered = true;
    startTimer(idlePeriodMs, true);
    return result;
}

void ServerRootComponent::removeFromNetwork()
{
    stopTimer();
    // The flag makes repeated calls harmless, which addToNetwork and the destructor rely on.
    if (!registered)
        return;
    // The same IEventHandler pointer that addServer got: with several base classes, the address of
    // that part can differ from the object's own.
    network().removeServer(static_cast<IEventHandler*>(this));
    registered = false;
}

void ServerRootComponent::onIdle()
{
    // Time-outs come first, so the file service has been told of dropped clients before it sends
    // its next blocks.
    checkClientTimeouts();
    serviceFiles();
    ServerComponent::onIdle();
}

void ServerRootComponent::onMessage(const Packet& packet)
{
    auto message = SharedPtr<MessageAttributes>::adopt(new MessageAttributes(packet));
    // A peer that has not subscribed may only subscribe.
    if (!isNamed(*message, "Subscribe") && !findClient(packet.sourceId))
        return;
    const String url = message->getUrl();
    // An empty url means the root itself. A url that leads to no node, or to one that is not a
    // ServerComponent, drops the message without an answer.
    ServerComponent* target = this;
    if (!url.isEmpty())
    {
        ObjectNode* node = lookupChild(url);
        if (!node || !node->isKindOf(ServerComponent::kClass))
            return;
        target = static_cast<ServerComponent*>(node);
    }
    // The null subject marks a message that came from a client; notify tells it by this from a
    // parameter's own signal.
    target->notify(nullptr, *message);
}

void ServerRootComponent::notify(ISubject* subject, IMessage& message)
{
    // With a subject the message is a signal from inside the tree, and the protocol names below
    // are not looked at.
    MessageAttributes* attributes = subject ? nullptr : MessageAttributes::fromMessage(&message);
    if (!attributes)
        return ServerComponent::notify(subject, message);
    if (isNamed(*attributes, "Subscribe"))
        onSubscribe(*attributes);
    else if (isNamed(*attributes, "Unsubscribe"))
        onUnsubscribe(*attributes);
    else if (isNamed(*attributes, "Synchronize"))
    {
        // Values are taken only from a known sender, and the same call renews its last-seen time.
        if (hearFrom(attributes->getSenderId()))
            applySynchronize(*attributes, *this);
    }
    else if (isNamed(*attributes, "UpdateMenu") || isNamed(*attributes, "InvokeMenu"))
        onMenuMessage(*attributes, isNamed(*attributes, "InvokeMenu"));
    else
        ServerComponent::notify(subject, message);
}

ClientSubscription* ServerRootComponent::hearFrom(const Variant& senderId)
{
    ClientSubscription* client = findClient(senderId.asInt());
    if (client)
        client->lastSeen = getTime();
    return client;
}

void ServerRootComponent::broadcastParameter(IParameter& parameter, const char* messageId)
{
    MutableCString path;
    // The path is worked out last, so unpublished parameters and a server without clients cost
    // little. A parameter that has no path below this root is not sent.
    if (!isPublished(&parameter) || countClients() == 0 || !ParamPackets::pathBelow(*this, parameter, path))
        return;
    // Sent with values and ranges alike, so the enabled state travels with each change.
    const uint16 flags = parameter.isEnabled() ? 0 : kParamFlagDisabled;
    OutgoingParamPacket packet;
    if (std::strcmp(messageId, "rangeChanged") == 0)
        broadcast(packet.buildRange(parameter, path.str(), flags));
    else
        broadcast(packet.buildValue(parameter, path.str(), flags));
}

void ServerRootComponent::onParamPacket(const ParamPacket& packet)
{
    // The path is copied into a std::string to hand String a zero-terminated text.
    IParameter* parameter = findParameterByPath(String(std::string(packet.getPath()).c_str()));
    // The order matters: a packet for an unknown or unwritable parameter returns before
    // touchClient and does not renew the sender's last-seen time.
    if (!isWritable(parameter) || !touchClient(packet))
        return;
    if (packet.code == kParamEdit)
        onEditPacket(*parameter, packet);
    else
        ParamPackets::applyValue(*parameter, packet, true);
}

void ServerRootComponent::onEditPacket(IParameter& parameter, const ParamPacket& packet)
{
    const bool begin = (packet.flags & kParamFlagEditBegins) != 0;
    // Repeats are dropped, so beginEdit and endEdit stay paired: begin, begin, end gives one call
    // of each, and an end without a begin gives none.
    if (begin == parameter.getState(kEditing))
        return;
    // Set before the calls, so code they run already sees the new state.
    parameter.setState(kEditing, begin);
    if (begin)
        parameter.beginEdit();
    else
        parameter.endEdit();
}

void ServerRootComponent::sendSynchronize(ClientSubscription& client)
{
    MessageAttributes message("Synchronize");
    buildSynchronize(message, *this);
    sendMessageTo(message, client.clientId);
}

bool ServerRootComponent::buildSynchronize(Attributes& level, ConsoloComponent& component)
{
    // Filled first and attached to the level only if something was written, unlike the three lists
    // below, which are made on demand.
    auto values = makeShared<Attributes>();
    SharedPtr<Attributes> ranges, strings, states;
    for (int32 i = 0; i < component.getParams().count(); ++i)
    {
        IParameter* parameter = component.getParams().at(i);
        if (!isPublished(parameter))
            continue;
        ParamPackets::writeSyncValue(*values, *parameter);
        const int32 type = parameter->getType();
        // Colours and strings have no range to send; for the other types only a kMutable parameter
        // sends its range, or its texts when it is a list.
        if (type != IParameter::kColor && type != IParameter::kString && parameter->getState(kMutable))
        {
            if (type == IParameter::kList)
                ParamPackets::writeListTexts(levelPart(level, strings, "strings"), *parameter);
            else
            {
                auto range = makeShared<Attributes>();
                ParamPackets::writeRangeObject(*range, *parameter);
                levelPart(level, ranges, "ranges")
                    .setObject(parameter->getName(), range.get(), IAttributes::kShare);
            }
        }
        // Only disabled parameters get an entry, so a level where all are enabled has no "states"
        // part.
        if (!parameter->isEnabled())
            levelPart(level, states, "states").setInt(parameter->getName(), 1);
    }
    if (!values->isEmpty())
        level.setObject("values", values.get(), IAttributes::kShare);
    // Each child is written by the same method into a level of its own, so the message nests as
    // the tree does.
    const bool children = SyncLevel::buildChildren(level, component, ServerComponent::kClass,
                                                   [&](ConsoloComponent& child, Attributes& childLevel)
                                                   { return buildSynchronize(childLevel, child); });
    // The children are built before this test; calling buildChildren inside it would skip them
    // whenever the level has values.
    return !values->isEmpty() || children;
}

IParameter* ServerRootComponent::writableParameter(ConsoloComponent& component, const CString& name)
{
    // The name is looked up in this component alone; deeper parameters are reached through the
    // child levels.
    IParameter* parameter = component.getParams().lookup(name);
    return isWritable(parameter) ? parameter : nullptr;
}

void ServerRootComponent::applySynchronize(const Attributes& level, ConsoloComponent& component)
{
    // Only "values" is read from a client; ranges, texts and states in its message have no effect.
    // A name that is unknown or not writable is skipped and the rest still applies.
    SyncLevel::forEachEntry(SyncLevel::part(level, "values"),
                            [&](const CString& name, const Variant& value)
                            {
                                if (IParameter* parameter = writableParameter(component, name))
                                    ParamPackets::applySyncValue(*parameter, value, true);
                            });
    // Children follow after this level's own values, so a change that a parent's value causes
    // below is in place before the child's values arrive.
    SyncLevel::applyChildren(level, component, ServerComponent::kClass,
                             [&](ConsoloComponent& child, const Attributes& childLevel)
                             { applySynchronize(childLevel, child); });
}

void ServerRootComponent::onMenuMessage(MessageAttributes& message, bool invoke)
{
    const int32 clientId = message.getSenderId().asInt();
    const MutableCString path = message.getCString("paramName", kEncodingASCII);
    IParameter* parameter = findParameterByPath(String(path.str()));
    if (!findClient(clientId) || !isPublished(parameter))
        return;
    // The menu is built anew for each message, so an invoked item is found by its category and
    // name in the menu as it is now, not in the one sent earlier.
    SharedPtr<IMenu> menu = RemoteMenus::buildMenu(*parameter);
    if (!menu)
        return;
    if (invoke)
    {
        RemoteMenus::invokeItem(*menu, message.getCString("commandCategory", kEncodingASCII).str(),
                                message.getCString("commandName", kEncodingASCII).str());
        return;
    }
    MessageAttributes reply("UpdateMenu");
    // The path goes back as it was received, so the client can match the items to the parameter it
    // asked about.
    reply.setCString("paramName", path.str(), kEncodingASCII);
    RemoteMenus::writeItems(reply, *menu);
    sendMessageTo(reply, clientId);
}

} // namespace Vantorin::QX
