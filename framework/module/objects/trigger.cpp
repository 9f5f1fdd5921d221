/*
 * Connects a subject's messages to a list of actions. notify handles the end of the subject itself
 * and passes other messages to onMessage, where the subclasses decide whether to call fire. The
 * trigger keeps a reference to itself while it observes, so its creator may let go once observe
 * has been called.
 */
#include "framework/module/objects/trigger.h"

#include "framework/core/containers/iterator.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

namespace
{

constexpr const char* kDestroyedMessage = "destroyed";
constexpr const char* kPropertyChangedMessage = "propertyChanged";

Object* newPlainObject()
{
    return new Object;
}

Object* newTrigger()
{
    return new Trigger;
}

Object* newEventTrigger()
{
    return new EventTrigger;
}

Object* newPropertyTrigger()
{
    return new PropertyTrigger;
}

} // namespace

// Hidden: none is created by name.
ZYK_DEFINE_CLASS_FULL(Trigger, Object, newTrigger, nullptr, true)
ZYK_DEFINE_CLASS_FULL(EventTrigger, Trigger, newEventTrigger, nullptr, true)
ZYK_DEFINE_CLASS_FULL(PropertyTrigger, Trigger, newPropertyTrigger, nullptr, true)
ZYK_DEFINE_CLASS_FULL(TriggerAction, Object, nullptr, nullptr, true)
ZYK_DEFINE_CLASS_FULL(MethodInvoker, TriggerAction, newPlainObject, nullptr, true)
ZYK_DEFINE_CLASS_FULL(PropertySetter, TriggerAction, newPlainObject, nullptr, true)
ZYK_DEFINE_CLASS_FULL(DeferredTrigger, Object, nullptr, nullptr, true)

Trigger::Trigger()
{
    actions.setOwnsObjects(true);
}

Trigger::Trigger(const Trigger& other) : Object(other)
{
    actions.setOwnsObjects(true);
    // The copy gets its own clones of the actions but neither target nor subject, so it stays idle
    // until setTarget and observe are called on it.
    auto iterator = SharedPtr<Iterator>::adopt(other.actions.newIterator());
    while (Object* action = iterator->next())
        if (Object* copy = action->clone())
            actions.add(copy);
}

void Trigger::observe(ISubject* newSubject)
{
    // The old subject is left first, so observing the same subject again does not register the
    // trigger twice.
    if (subject)
        subject->removeObserver(this);
    subject = newSubject;
    if (subject)
    {
        subject->addObserver(this);
        self = SharedPtr<Trigger>(this);
    }
    else
        self = nullptr;
}

void Trigger::addAction(Object* action)
{
    actions.add(action);
}

void Trigger::fire()
{
    auto iterator = SharedPtr<Iterator>::adopt(actions.newIterator());
    // An action that does not answer ITriggerAction is skipped. The target is passed on as it is,
    // null included.
    while (Object* action = iterator->next())
        if (UnknownPtr<ITriggerAction> executable(static_cast<IObject*>(action)); executable)
            executable->execute(target);
}

void Trigger::notify(ISubject* sender, IMessage& message)
{
    if (message.getID() == kDestroyedMessage)
    {
        if (subject)
            subject->removeObserver(this);
        // Both pointers are borrowed and must not be used once the subject is gone.
        subject = nullptr;
        target = nullptr;
        // The last use of this object here: letting go may destroy it.
        SharedPtr<Trigger> held = std::move(self);
        return;
    }
    (void)sender;
    onMessage(message);
}

void EventTrigger::onMessage(IMessage& message)
{
    if (message.getID() == eventName)
        fire();
}

void PropertyTrigger::onMessage(IMessage& message)
{
    if (message.getID() != kPropertyChangedMessage || !getTarget())
        return;
    // Only the property's name is taken from the message, as its first argument; the value is read
    // from the target below.
    if (!(message.getArg(0).asString() == String(propertyName.str())))
        return;
    Variant current;
    // No earlier value is remembered, so each matching message fires while the property equals
    // value, even if it already did before.
    if (getTarget()->getProperty(current, propertyName) && current == value)
        fire();
}

tresult TriggerAction::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ITriggerAction, iid, object)
    return Object::queryInterface(iid, object);
}

} // namespace Zyk
