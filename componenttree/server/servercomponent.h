// ServerComponent: a node of a tree that a server publishes to its clients. Every parameter
// whose state has kRemote is published: from initialize on, each parameter passes the
// messages it signals ("changed", "rangeChanged") to its component, which hands them to the
// tree's root to be broadcast to every subscribed client. A component also runs the commands
// that a client sends it ("InvokeCommand", addressed by the message's "url"), but only those its
// command handler offers: each is asked with the check-only flag first.
//
// Owned by their tree; main thread only.
#pragma once

#include "componenttree/model/consolocomponent.h"

namespace Vantorin::QX
{

class ServerRootComponent;

class ServerComponent : public ConsoloComponent
{
    ZYK_DECLARE_CLASS(ServerComponent, ConsoloComponent)

    explicit ServerComponent(const Zyk::String& name = Zyk::String(),
                             const Zyk::String& title = Zyk::String());
    ServerComponent(const ServerComponent& other);

    Object* clone() const override { return new ServerComponent(*this); }

    // The root of the tree: the parent's root while the parent is a ServerComponent; null
    // without one. The root answers itself.
    virtual ServerRootComponent* getServerRoot();

    // Arms kNotifyController on every own parameter, then starts the children.
    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    // "changed" and "rangeChanged" of a parameter go to the root's broadcast; "InvokeCommand"
    // runs a command of this component.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    // Passed on to the root (when the root is another component), which servers derived from
    // it override to see every change in their tree.
    bool paramChanged(Zyk::IParameter* parameter) override;

protected:
    // Runs the command only when the component's command handler takes its category and
    // answers a check-only request for it first.
    bool runOfferedCommand(const Zyk::CString& category, const Zyk::CString& name);
};

} // namespace Vantorin::QX
