// ClientRootComponent: the root of a client's mirror of a server's component tree. A
// RemoteComponent whose children are built from the device's component model, combined with the
// ClientImplementation part that carries the session. It subscribes to a server, applies the
// whole tree the server sends ("Synchronize"), turns every change and edit of a mirrored
// parameter (state kRemote) into a parameter packet, applies the parameter packets the server
// sends (holding off the echoes of parameters the user is editing), fetches and invokes remote
// parameter menus and sends the keep-alive from its idle call.
//
// Applied values are set without telling the controller, so they are never sent back; views
// follow through the parameters' own change signals. The control panel derives from it.
//
// Remote menus: a server answers "UpdateMenu" with the menu's items in the message itself, in
// the framework's menu layout (framework/module/gui/menuattributes.h: "contextId" and
// "items", a list named "0", "1", ... of {"title", "category", "name"} or {"separator": 1}).
// The client rebuilds the menu from it and signals "updateMenu" (the menu as argument) on the
// parameter; choosing an item sends "InvokeMenu" with "paramName", "commandCategory" and
// "commandName", which the server runs only when its own menu for the parameter has that item.
//
// Main thread only: the network library delivers packets there.
#pragma once

#include "componenttree/client/clientidentity.h"
#include "componenttree/client/clientimplementation.h"
#include "componenttree/client/remotecomponent.h"
#include "framework/core/archives/flatattributes.h"

namespace Vantorin::QX
{

class MessageAttributes;
enum MessageBodyStatus : Zyk::int32;

class ClientRootComponent : public RemoteComponent, public ClientImplementation
{
    ZYK_DECLARE_CLASS(ClientRootComponent, RemoteComponent)

    explicit ClientRootComponent(const Zyk::String& name = Zyk::String());
    // The tree, both switches, the five names and the session state; registered anew.
    ClientRootComponent(const ClientRootComponent& other);
    ~ClientRootComponent() override;

    Object* clone() const override { return new ClientRootComponent(*this); }
    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(RemoteComponent)

    // Sends "Subscribe" with the five names to the server and switches the session on.
    void subscribe(int32 serverId);
    // With sendMessage: "Unsubscribe" and the session off. Always: the client's file transfers
    // end and the server id becomes 0.
    void unsubscribe(bool sendMessage);
    // Sends the client's whole state as "Synchronize" (compressed).
    void sendSynchronize() override;

    // When set, incoming packets and "Synchronize" leave the enabled states alone.
    void setKeepEnableStates(bool state) { keepEnableStates = state; }
    bool getKeepEnableStates() const { return keepEnableStates; }
    // When set, the begin and end of a user edit go out as 'PE'.
    void setSendEditPackets(bool state) { sendEditPackets = state; }
    bool getSendEditPackets() const { return sendEditPackets; }

    // The names sent with "Subscribe"; this computer's (ClientIdentity) from construction on.
    using ClientNames = ClientIdentity;
    const ClientNames& getClientNames() const { return names; }
    void setClientNames(const ClientNames& newNames) { names = newNames; }

    // Mirrored parameters report here: changes become 'PV', 'PS' or 'PC', edits 'PE' (when
    // enabled) and previews 'PV' or "UpdateMenu".
    Zyk::IParamObserver* getRemoteRoot() override;
    bool paramChanged(Zyk::IParameter* parameter) override;
    void paramEdit(Zyk::IParameter* parameter, bool begin) override;
    bool previewParam(Zyk::IParameter* parameter, Zyk::ParamPreviewEvent& event) override;

    // The root's messages: "Synchronize", "SubscriptionReply", "SubscriptionLost", "UpdateMenu".
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    // The keep-alive, then the tick down the tree.
    void onIdle() override;

    // One level of a "Synchronize" tree (the list level of levels; kNone: their top level),
    // applied to component and below / collected from it.
    void applySynchronize(ConsoloComponent& component, const Zyk::FlatAttributes& levels,
                          Zyk::FlatAttributes::Index level);
    bool buildSynchronize(ConsoloComponent& component, Zyk::Attributes& level);

    // Sends a message to the server (stamped, compressed as its name asks). A message that
    // cannot go out to the server is named on the debug output with its keys, secrets masked
    // (MessageAttributes::getDebugText), and its failure answered; without a server it only
    // fails.
    Zyk::tresult sendMessage(MessageAttributes& message);

protected:
    virtual void onSynchronize(MessageAttributes& message);
    virtual void onSubscriptionReply(MessageAttributes&) {}
    virtual void onSubscriptionLost(MessageAttributes& message);
    // A body from the server that could not be decoded (status says why; size in bytes, 0 when
    // unknown), after it was logged. Nameless, it reaches no other handler.
    virtual void onMessageRefused(MessageBodyStatus, Zyk::uint32) {}

    void onMessagePacket(const Packet& packet) override;
    void onParamPacket(const ParamPacket& packet) override;

private:
    bool keepEnableStates = false;
    bool sendEditPackets = false;
    ClientNames names;

    bool parameterPath(Zyk::IParameter& parameter, Zyk::MutableCString& path) const;
    void applyEnabled(Zyk::IParameter& parameter, bool enabled);
    void onUpdateMenu(MessageAttributes& message);
};

} // namespace Vantorin::QX
