/*
 * Ties one remote key-listen switch to the gate of the channel in focus. initialize finds the
 * inspector among the parent's children and observes it; its messages arrive in notify, which
 * resets the switch and looks up the new gate parameter, and paramChanged then copies the switch
 * to that parameter. unbind ends the observation and drops both pointers together.
 */
#include "Plugins/korviapanel/mixer/kvglobalcomponent.h"

#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelinspector.h"
#include "componenttree/model/componentclassregistry.h"
#include "framework/core/objects/kernel.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;
using QX::ChannelInspector;

ZYK_DEFINE_CLASS(KVGlobalComponent, QX::RemoteComponent)

namespace
{

constexpr char kClassName[] = "KVGlobalComponent";
constexpr char kInspectorName[] = "ChannelInspector";
constexpr char kGateName[] = "gate";

Object* createGlobal(const CString&, QX::ConsoloComponent*, int32)
{
    return new KVGlobalComponent;
}

// Template components named "KVGlobalComponent" are built as this class.
bool registerGlobal()
{
    QX::ComponentClassRegistry::instance().registerClass(CString(kClassName), createGlobal);
    return true;
}
const KernelInitializer registration(registerGlobal, 100, kClassName);

} // namespace

KVGlobalComponent::KVGlobalComponent(const String& name) : RemoteComponent(name) {}

KVGlobalComponent::KVGlobalComponent(const KVGlobalComponent& other) : RemoteComponent(other) {}

KVGlobalComponent::~KVGlobalComponent()
{
    unbind();
}

void KVGlobalComponent::unbind()
{
    if (inspector)
        inspector->removeObserver(static_cast<IObserver*>(this));
    inspector = nullptr;
    keyListenTarget = nullptr;
}

tresult KVGlobalComponent::initialize(IUnknown* context)
{
    // A repeated initialisation ends the earlier observation first, so the inspector does not keep
    // a stale or second registration.
    unbind();
    if (ObjectNode* parent = getParent())
        inspector = SharedPtr<ChannelInspector>(unknown_cast<ChannelInspector>(
            static_cast<IObjectNode*>(parent->findChild(String(kInspectorName)))));
    if (inspector)
        inspector->addObserver(static_cast<IObserver*>(this));
    return RemoteComponent::initialize(context);
}

void KVGlobalComponent::notify(ISubject* subject, IMessage& message)
{
    // Another channel in view: its key-listen starts off, and the mixer is told.
    if (IParameter* remoteKeyListen = getParameterByTag(kRemoteKeyListenTag))
        remoteKeyListen->setValue(Variant(int32(0)), true);
    // Dropped only after the reset, so a paramChanged raised by that reset still finds the
    // previous gate and writes 0 to it.
    keyListenTarget = nullptr;
    auto* focused = unknown_cast<ChannelInspector>(subject);
    QX::ChannelComponent* channel = focused ? focused->getFocusChannel() : nullptr;
    // No focused channel, or one without a "gate" component, leaves the target null, and
    // paramChanged then writes to no gate.
    if (auto* gate = channel ? unknown_cast<Component>(
                                   static_cast<IObjectNode*>(channel->findChild(String(kGateName))))
                             : nullptr)
        keyListenTarget = SharedPtr<IParameter>(gate->getParameterByTag(kGateKeyListenTag));
    RemoteComponent::notify(subject, message);
}

bool KVGlobalComponent::paramChanged(IParameter* parameter)
{
    if (parameter && parameter->getTag() == kRemoteKeyListenTag && keyListenTarget)
    {
        Variant on;
        parameter->getValue(on);
        // The gate gets exactly 0 or 1, whatever positive value the switch holds: 0.5 counts as
        // on.
        keyListenTarget->setValue(Variant(int32(on.asFloat() > 0 ? 1 : 0)), true);
    }
    RemoteComponent::paramChanged(parameter);
    return true;
}

} // namespace Vantorin::Quillon
