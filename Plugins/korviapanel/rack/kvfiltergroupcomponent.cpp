/*
 * Sets up the strip of a rack filter group, binds its three parameters and turns a change of name
 * into signals for its observers. bindParameters has to come before isConfigured can answer from
 * the name, and initialize sees to that order. Later name changes arrive in notify, which
 * refreshes the property states before it signals.
 */
#include "Plugins/korviapanel/rack/kvfiltergroupcomponent.h"

#include "framework/core/messaging/message.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(KVFilterGroupComponent, KVChannelComponent)
ZYK_DEFINE_CLASS(KVAutoFilterGroupComponent, KVFilterGroupComponent)

namespace
{

constexpr const char* kGroupForm = "KorviaNext/FilterGroupMasterNext";

// The message lives on the stack, so an observer must not keep a reference to it.
void signalSelf(Object& object, const char* name)
{
    Message message(name);
    static_cast<ISubject*>(&object)->signal(message);
}

} // namespace

KVFilterGroupComponent::KVFilterGroupComponent() : KVChannelComponent(kRackFilterGroup)
{
    setStrip(kGroupForm, "User", kPrefixNumber);
    setRackStrip(false);
}

KVFilterGroupComponent::~KVFilterGroupComponent()
{
    // For an automatic group the derived part is already gone here, so virtual calls made by an
    // observer resolve to this class.
    signalSelf(*this, "destroyed");
}

bool KVFilterGroupComponent::isConfigured() const
{
    if (!nameParam)
        return false;
    Variant value;
    nameParam->getValue(value);
    String text;
    value.toString(text);
    return !text.isEmpty();
}

void KVFilterGroupComponent::bindParameters()
{
    nameParam = getParameterByTag(kTagGroupName);
    userNameParam = nameParam;
    iconId = getParameterByTag(kTagGroupIconId);
    // Looked up first so that binding again reuses the parameter instead of adding a second one.
    selectParam = getParams().lookup(CString("select"));
    if (!selectParam)
        selectParam = getParams().addInteger(0, 1, "select", kTagGroupSelect);
    for (IParameter* parameter : {nameParam, selectParam, iconId})
        if (parameter)
            parameter->setState(IParameter::kNotifyController, true);
}

tresult KVFilterGroupComponent::initialize(IUnknown* context)
{
    bindParameters();
    createIconLists();
    updatePropertyStates();
    return Component::initialize(context);
}

bool KVFilterGroupComponent::getProperty(Variant& value, const CString& name)
{
    if (name != "isConfigured")
        return KVChannelComponent::getProperty(value, name);
    value = Variant(int32(isConfigured() ? 1 : 0));
    return true;
}

void KVFilterGroupComponent::notify(ISubject* subject, IMessage& message)
{
    KVChannelComponent::notify(subject, message);
    if (nameParam && isParameter(subject, nameParam) && isMessage(message, "changed"))
    {
        updatePropertyStates();
        signalSelf(*this, "filterGroupChanged");
        signalSelf(*this, "propertyChanged");
    }
}

KVAutoFilterGroupComponent::KVAutoFilterGroupComponent()
{
    // Replaces the "User" label that the base constructor has just set.
    setStrip(kGroupForm, "Auto", kPrefixNumber);
}

} // namespace Vantorin::Quillon
