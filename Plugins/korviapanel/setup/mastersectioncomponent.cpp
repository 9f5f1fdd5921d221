/*
 * Keeps a panel-side mode parameter in step with the mixer's talk parameter. The start of an edit
 * sets the mode from the talk value at that moment, and a later change message that finds talk off
 * clears it. Both paths need the pointers that initialize() sets up.
 */
#include "Plugins/korviapanel/setup/mastersectioncomponent.h"

#include "framework/core/messaging/message.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(MasterSectionComponent, QX::RemoteComponent)

namespace
{

constexpr char kAssignModeParam[] = "talkbackAssignMode";

bool isOn(IParameter* parameter)
{
    Variant value;
    parameter->getValue(value);
    return value.asDouble() != 0.0;
}

} // namespace

MasterSectionComponent::MasterSectionComponent(const MasterSectionComponent& other) : RemoteComponent(other)
{
    // Looked up again by tag, because the pointers held by other belong to that object's
    // parameters and not to this copy's.
    assignMode = getParameterByTag(kAssignModeTag);
    talkPressed = other.talkPressed ? getParameterByTag(kTalkPressedTag) : nullptr;
}

tresult MasterSectionComponent::initialize(IUnknown* context)
{
    if (!assignMode)
        assignMode = getParams().addParam(kAssignModeParam, kAssignModeTag);
    talkPressed = getParameterByTag(kTalkPressedTag);
    if (talkPressed)
        talkPressed->setState(IParameter::kNotifyController, true);
    return RemoteComponent::initialize(context);
}

void MasterSectionComponent::paramEdit(IParameter* parameter, bool begin)
{
    if (begin && parameter && parameter == talkPressed && assignMode)
        assignMode->setValue(Variant(int32(isOn(talkPressed) ? 0 : 1)), true);
    RemoteComponent::paramEdit(parameter, begin);
}

void MasterSectionComponent::notify(ISubject* subject, IMessage& message)
{
    RemoteComponent::notify(subject, message);
    // Compared as ISubject pointers, since one object can have a different address for each of its
    // interfaces.
    if (talkPressed && assignMode && isMessage(message, "changed") &&
        subject == UnknownPtr<ISubject>(talkPressed).get() && !isOn(talkPressed))
        assignMode->setValue(Variant(int32(0)), true);
}

} // namespace Vantorin::Quillon
