// KVGlobalComponent: the mixer's "global" component where the model names this class (the rack
// mixers). It keeps the remote key-listen switch in step with the channel the user looks at:
// whenever the panel's "ChannelInspector" moves its focus the switch goes off (the mixer is
// told), and switching it on opens the gate key-listen of the focused channel.
//
// Built by the model builder as a child of the panel; the inspector is counted and observed
// from initialisation on. Main thread only.
#pragma once

#include "componenttree/client/remotecomponent.h"
#include "platform/base/sharedptr.h"

namespace Vantorin::QX
{
class ChannelInspector;
}

namespace Vantorin::Quillon
{

class KVGlobalComponent : public QX::RemoteComponent
{
    ZYK_DECLARE_CLASS(KVGlobalComponent, QX::RemoteComponent)

    static constexpr Zyk::int32 kRemoteKeyListenTag = 48;
    static constexpr Zyk::int32 kGateKeyListenTag = 1;

    explicit KVGlobalComponent(const Zyk::String& name = Zyk::String());
    // The component and its parameters; the copy is bound at its own initialisation.
    KVGlobalComponent(const KVGlobalComponent& other);
    ~KVGlobalComponent() override;

    Object* clone() const override { return new KVGlobalComponent(*this); }

    // The focused channel's gate key-listen; null when there is none.
    Zyk::IParameter* getKeyListenTarget() const { return keyListenTarget.get(); }

    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    bool paramChanged(Zyk::IParameter* parameter) override;

private:
    Zyk::SharedPtr<QX::ChannelInspector> inspector;
    Zyk::SharedPtr<Zyk::IParameter> keyListenTarget;

    void unbind();
};

} // namespace Vantorin::Quillon
