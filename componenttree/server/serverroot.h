// ServerRootComponent: the root of a tree that a server publishes. It answers a subscribing
// client with the whole tree in one "Synchronize" (before its "SubscriptionReply"), sends every
// later change of a published parameter to all subscribed clients as a parameter packet,
// applies the parameter packets and "Synchronize" messages its clients send, delivers every
// other message to the component its "url" names, and builds and runs parameter menus
// ("UpdateMenu", "InvokeMenu"; see remotemenu.h for the menu layout).
//
// Only a subscribed client is heard: every packet and message but "Subscribe" from any other
// peer is dropped. Values for parameters that are not remote, disabled or read-only change
// nothing and are not broadcast. A client may invoke only the menu items and commands that
// the server's own menus and command handlers offer.
//
// The owner builds the tree (default class ServerComponent), initializes it, then publishes it
// with addToNetwork, which registers the server and starts the idle timer that checks the
// clients' time-outs. Main thread only: the network library delivers packets there.
#pragma once

#include "componenttree/server/servercomponent.h"
#include "componenttree/server/serverimplementation.h"
#include "framework/components/idleclient.h"

namespace Vantorin::QX
{

class ServerRootComponent : public ServerComponent, public ServerImplementation, public Zyk::IdleClient
{
    ZYK_DECLARE_CLASS(ServerRootComponent, ServerComponent)

    static constexpr Zyk::int32 kDefaultIdlePeriodMs = 50;

    explicit ServerRootComponent(const Zyk::String& name = Zyk::String());
    // The tree, the server id and the managers; no clients, the timer not running.
    ServerRootComponent(const ServerRootComponent& other);
    // Leaves the network (when still registered) and stops the timer.
    ~ServerRootComponent() override;

    Object* clone() const override { return new ServerRootComponent(*this); }
    // Also answers ITimerTask with the idle part.
    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    // "numClients": the subscribed clients; then the component's properties.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
    ZYK_FORWARD_RETAIN_RELEASE(ServerComponent)

    // Registers the server with the network manager (flags: kServerAnnounced or
    // kServerLocalOnly), keeps its id and starts the idle timer. Returns the manager's result.
    tresult addToNetwork(const ServerDescriptor& descriptor, int32 flags,
                         Zyk::int32 idlePeriodMs = kDefaultIdlePeriodMs);
    void removeFromNetwork();

    ServerRootComponent* getServerRoot() override { return this; }
    // The time-out check, then the tick down the tree.
    void onIdle() override;
    // The root's messages ("Subscribe", "Unsubscribe", "Synchronize", "UpdateMenu",
    // "InvokeMenu"); any other goes to ServerComponent.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

    // Sends the parameter's change ("changed") or range ("rangeChanged") to every client.
    void broadcastParameter(Zyk::IParameter& parameter, const char* messageId);
    // One level of "Synchronize": described from component (true when it got values or
    // children) / applied to component from a client.
    bool buildSynchronize(Zyk::Attributes& level, ConsoloComponent& component);
    void applySynchronize(const Zyk::Attributes& level, ConsoloComponent& component);

protected:
    void onMessage(const Packet& packet) override;
    void onParamPacket(const ParamPacket& packet) override;
    void sendSynchronize(ClientSubscription& client) override;

    // IdleClient
    void onIdleTimer() override { onIdle(); }

private:
    bool registered = false;

    // The sender's record when it is subscribed; its last-seen time set to now.
    ClientSubscription* hearFrom(const Zyk::Variant& senderId);
    Zyk::IParameter* writableParameter(ConsoloComponent& component, const Zyk::CString& name);
    void onMenuMessage(MessageAttributes& message, bool invoke);
    void onEditPacket(Zyk::IParameter& parameter, const ParamPacket& packet);
};

} // namespace Vantorin::QX
