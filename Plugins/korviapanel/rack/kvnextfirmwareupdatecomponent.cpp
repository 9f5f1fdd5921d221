/*
 * Runs the panel's side of a firmware update as a small state machine. Button presses reach
 * paramChanged and mirrored value changes reach notify; both hand an event to apply, which asks
 * the transition table for the next state. The state is kept in the "upgradeState" parameter, so
 * getState reads it back from there. initialize has to run first, because it switches on the
 * change reports that notify depends on. A power cycle text sets powerCycleSeen, which holds back
 * the finishing event.
 */
#include "Plugins/korviapanel/rack/kvnextfirmwareupdatecomponent.h"

#include "componenttree/model/componentclassregistry.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(KVNextFirmwareUpdateComponent, QX::RemoteComponent)

namespace
{

using Event = KVNextFirmwareUpdateComponent::Event;
using State = KVNextFirmwareUpdateComponent::State;

// Lies outside the states 0 to 3, so it cannot be mistaken for one of them.
constexpr int32 kAnyState = -1;

struct Transition
{
    int32 from; // kAnyState: every state
    Event event;
    int32 to;
};

// Every transition there is; an event in a state not listed changes nothing. The update starts
// only from the confirmation, and only an update in progress can finish: a resynchronisation
// delivers "do_upgrade" 0 in any state.
constexpr Transition kTransitions[] = {
    {kAnyState, Event::check, State::kConfirm},
    {kAnyState, Event::reset, State::kNone},
    {State::kConfirm, Event::execute, State::kInProgress},
    {State::kInProgress, Event::upgradeDone, State::kFinished},
};

// The mixer announces that it restarts before it can clear "do_upgrade".
const String& powerCycleText()
{
    // Built on first use and then reused by later calls.
    static const String text = String::fromUTF8("power cycle");
    return text;
}

bool registerFirmwareUpdate()
{
    QX::ComponentClassRegistry::instance().registerClass(
        CString("KVNextFirmwareUpdateComponent"),
        QX::ComponentClassRegistry::createNew<KVNextFirmwareUpdateComponent>);
    return true;
}

constexpr int32 kRegistrationPriority = 100;
constexpr char kGlobalComponent[] = "global";

// Hands the registration to the kernel, so that the tree builder can make the component from its
// class name.
const KernelInitializer firmwareUpdateInitializer(&registerFirmwareUpdate, kRegistrationPriority,
                                                  "KVNextFirmwareUpdateComponent");

} // namespace

int32 KVNextFirmwareUpdateComponent::transition(int32 state, Event event)
{
    // The first matching row wins. Execute in state 1 gives 2; execute in state 0 matches no row
    // and gives -1.
    for (const Transition& row : kTransitions)
        if (row.event == event && (row.from == kAnyState || row.from == state))
            return row.to;
    return -1;
}

KVNextFirmwareUpdateComponent::KVNextFirmwareUpdateComponent()
{
    ParamList& params = getParams();
    params.addParam("checkUpdate", kCheckUpdateTag);
    params.addParam("reset", kResetTag);
    params.addParam("execute", kExecuteTag);
    params.addInteger(kNone, kFinished, "upgradeState", kUpgradeStateTag);
}

KVNextFirmwareUpdateComponent::KVNextFirmwareUpdateComponent(const KVNextFirmwareUpdateComponent& other)
    : RemoteComponent(other), powerCycleSeen(other.powerCycleSeen)
{
}

int32 KVNextFirmwareUpdateComponent::getState() const
{
    Variant value;
    if (IParameter* state =
            const_cast<KVNextFirmwareUpdateComponent*>(this)->getParameterByTag(kUpgradeStateTag))
        state->getValue(value);
    return value.asInt();
}

String KVNextFirmwareUpdateComponent::textOf(int32 tag) const
{
    String text;
    Variant value;
    // A missing parameter yields an empty text, in which no power cycle is found.
    if (IParameter* parameter = const_cast<KVNextFirmwareUpdateComponent*>(this)->getParameterByTag(tag))
    {
        parameter->getValue(value);
        value.toString(text);
    }
    return text;
}

tresult KVNextFirmwareUpdateComponent::initialize(IUnknown* context)
{
    for (int32 tag : {kMsg1Tag, kMsg2Tag, kDoUpgradeTag})
        if (IParameter* parameter = getParameterByTag(tag))
            parameter->setState(IParameter::kNotifyController, true);
    return Component::initialize(context);
}

void KVNextFirmwareUpdateComponent::apply(Event event)
{
    // Decided before anything is written, so an event refused in this state leaves the parameters
    // untouched.
    const int32 next = transition(getState(), event);
    if (next < 0)
        return;
    if (event == Event::reset)
        for (int32 tag : {kTitleTag, kMsg1Tag, kMsg2Tag})
            if (IParameter* text = getParameterByTag(tag))
                text->setValue(Variant(String()), false);
    // The table lists execute only from kConfirm, so reaching this point means the user was asked
    // first.
    if (event == Event::execute)
        if (IParameter* doUpgrade = getParameterByTag(kDoUpgradeTag))
            doUpgrade->setValue(Variant(int32(1)), true);
    if (IParameter* state = getParameterByTag(kUpgradeStateTag))
        state->setValue(Variant(next), false);
}

bool KVNextFirmwareUpdateComponent::paramChanged(IParameter* parameter)
{
    // The buttons are momentary: the press acts, the release does not.
    Variant value;
    if (parameter)
        parameter->getValue(value);
    // A release or a null parameter becomes -1, which is no button's tag, and goes straight on to
    // the base class.
    switch (parameter && value.asInt() != 0 ? parameter->getTag() : -1)
    {
    case kCheckUpdateTag:
        apply(Event::check);
        break;
    case kResetTag:
        apply(Event::reset);
        break;
    case kExecuteTag:
        apply(Event::execute);
        break;
    default:
        break;
    }
    return RemoteComponent::paramChanged(parameter);
}

IUnknown* KVNextFirmwareUpdateComponent::getObject(const CString& name)
{
    // Only this name leads to a search among the siblings; without a parent or a matching
    // component the base class answers.
    ObjectNode* parent = name == kGlobalComponent ? getParent() : nullptr;
    if (auto* global = parent ? unknown_cast<Component>(
                                    static_cast<IObjectNode*>(parent->findChild(String(kGlobalComponent))))
                              : nullptr)
        return static_cast<IController*>(global);
    return RemoteComponent::getObject(name);
}

void KVNextFirmwareUpdateComponent::notify(ISubject* subject, IMessage& message)
{
    RemoteComponent::notify(subject, message);
    if (!isMessage(message, "changed") || !subject)
        return;
    // A text counts when it changes, so one that arrives before "do_upgrade" returns to 0 keeps
    // the update in progress.
    for (int32 tag : {kMsg1Tag, kMsg2Tag})
        if (subject == UnknownPtr<ISubject>(getParameterByTag(tag)).get() &&
            textOf(tag).index(powerCycleText(), false) >= 0)
            powerCycleSeen = true;
    if (subject != UnknownPtr<ISubject>(getParameterByTag(kDoUpgradeTag)).get())
        return;
    // The non-null subject matched this parameter, so it exists and needs no further test.
    Variant value;
    getParameterByTag(kDoUpgradeTag)->getValue(value);
    // The 1 written at the start is ignored here. A later 0 moves state 2 to 3, while a 0 in state
    // 0, 1 or 3 finds no row and changes nothing.
    if (value.asInt() == 0 && !powerCycleSeen)
        apply(Event::upgradeDone);
}

} // namespace Vantorin::Quillon
