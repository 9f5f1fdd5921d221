/*
 * Carries each library callback over to the main thread in a message posted to the listener
 * itself, which notify unpacks and hands to the matching hook. The posting and the unpacking side
 * must agree on message name, argument order and type: numbers travel as int64 and are narrowed
 * again on arrival. Nothing a callback was given by pointer is kept in the message.
 */
#include "componenttree/client/networklistener.h"

#include "componenttree/client/serverdescription.h"
#include "framework/core/messaging/message.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(NetworkListener, Component)

NetworkListener::NetworkListener(const String& name) : Component(name), networkManager(QXGetNetworkManager())
{
}

NetworkListener::NetworkListener(const NetworkListener& other)
    : Component(other), INetworkListener(other), INetworkErrorReporter(other),
      networkManager(other.networkManager)
{
}

NetworkListener::~NetworkListener()
{
    // A message still queued would reach a listener that is half gone.
    GetSignalHandler().cancelMessages(static_cast<IObserver*>(this));
}

void NetworkListener::serverAvailable(int32 serverId, const ServerDescriptor* descriptor)
{
    auto description = makeShared<ServerDescription>();
    description->setServerId(serverId);
    if (descriptor)
        description->assign(*descriptor);
    // Each announcement gets a fresh name, so a server that goes and comes back is listed under a
    // different one.
    description->setItemName(UID::createString());
    // A failed query leaves the record as prepared: empty texts and zeros.
    ServerInfo info;
    // Only a successful query marks the description as announced, yet the record is assigned
    // either way.
    if (networkManager->getServerInfo(&info, serverId) == kResultOk)
        description->setState(ServerDescription::kStateAnnounced);
    description->assign(info);
    // From here the queued message is the description's only owner until it is delivered.
    auto* message =
        new Message(kServerAvailable, Variant::heldObject(static_cast<IObject*>(description.get())));
    message->post(this, 0);
}

void NetworkListener::serverUnavailable(int32 serverId)
{
    (new Message(kServerUnavailable, Variant(int64(serverId))))->post(this, 0);
}

void NetworkListener::reportError(const NetworkErrorReport* report)
{
    if (!report)
        return;
    // The message is delivered after this callback has returned, so it takes a String instead of
    // the report's pointer; a null text becomes an empty one.
    String text = report->text ? String::fromUTF8(report->text) : String();
    auto* message = new Message(kErrorReported, Variant(int64(report->code)), Variant::held(text),
                                Variant(int64(report->key)));
    message->post(this, 0);
}

void NetworkListener::notify(ISubject*, IMessage& message)
{
    // For an error report argument 0 is the code, 1 the text and 2 the key, as reportError packed
    // them. A key of 40000 travels as int64 and is 40000 again after the cast to uint16.
    if (isMessage(message, kServerAvailable))
        onServerAvailable(unknown_cast<ServerDescription>(getArg(message, 0).getObject()));
    else if (isMessage(message, kServerUnavailable))
        onServerUnavailable(int32(getArg(message, 0).asInt64()));
    else if (isMessage(message, kErrorReported))
        onErrorReported(int32(getArg(message, 0).asInt64()), getArg(message, 1).asString(),
                        uint16(getArg(message, 2).asInt64()));
}

} // namespace Vantorin::QX
