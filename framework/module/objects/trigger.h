// Triggers: an object that watches one subject and, when a given event arrives (EventTrigger)
// or a given property of its target takes a given value (PropertyTrigger), runs its actions on
// the target, in order. A trigger that observes holds itself until its subject signals
// "destroyed", when it stops observing, forgets subject and target and lets itself go.
//
// None of these classes is created by name. Main thread only, as the messages arrive.
#pragma once

#include "framework/core/containers/objectlist.h"
#include "framework/core/objects/metaclass.h"
#include "framework/core/objects/object.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

// What a trigger runs: the interface that follows the action object's Object interfaces.
struct ITriggerAction : IUnknown
{
    virtual void execute(IObject* target) = 0;

    // {C3A1F6E2-7B48-4D05-9E2C-61D8B4A7F931}
    ZYK_DECLARE_IID(0xC3A1F6E2, 0x7B48, 0x4D05, 0x9E, 0x2C, 0x61, 0xD8, 0xB4, 0xA7, 0xF9, 0x31)
};

class Trigger : public Object
{
    ZYK_DECLARE_CLASS(Trigger, Object)

public:
    Trigger();
    Trigger(const Trigger& other);

    // The object the actions act on (borrowed).
    void setTarget(IObject* object) { target = object; }
    IObject* getTarget() const { return target; }
    // Starts observing subject (borrowed; it signals "destroyed" before it goes) and holds the
    // trigger until then. Null stops observing.
    void observe(ISubject* subject);
    ISubject* getSubject() const { return subject; }
    // Takes over the caller's reference; the action answers ITriggerAction.
    void addAction(Object* action);
    int32 countActions() const { return actions.count(); }

    // Runs every action on the target, in order.
    void fire();

    Object* clone() const override { return new Trigger(*this); }
    // "destroyed" from the subject ends the observation; the kinds below act on other messages.
    void notify(ISubject* sender, IMessage& message) override;

protected:
    virtual void onMessage(IMessage&) {}

private:
    IObject* target = nullptr;
    ISubject* subject = nullptr;
    ObjectList actions;
    SharedPtr<Trigger> self;
};

// Fires when a message with its event name arrives.
class EventTrigger : public Trigger
{
    ZYK_DECLARE_CLASS(EventTrigger, Trigger)

public:
    explicit EventTrigger(const CString& eventName = "") : eventName(eventName) {}
    EventTrigger(const EventTrigger& other) = default;

    const CString& getEventName() const { return eventName; }
    Object* clone() const override { return new EventTrigger(*this); }

protected:
    void onMessage(IMessage& message) override;

private:
    MutableCString eventName;
};

// Fires when "propertyChanged" names its property and the target's property then equals its
// value.
class PropertyTrigger : public Trigger
{
    ZYK_DECLARE_CLASS(PropertyTrigger, Trigger)

public:
    PropertyTrigger() = default;
    PropertyTrigger(const CString& propertyName, const Variant& value)
        : propertyName(propertyName), value(value)
    {
    }
    PropertyTrigger(const PropertyTrigger& other) = default;

    Object* clone() const override { return new PropertyTrigger(*this); }

protected:
    void onMessage(IMessage& message) override;

private:
    MutableCString propertyName;
    Variant value;
};

// The base of the actions; its kinds are made by their users.
class TriggerAction : public Object, public ITriggerAction
{
    ZYK_DECLARE_CLASS(TriggerAction, Object)

public:
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
};

// Run-time classes of actions and of a deferred trigger whose instances are plain objects so
// far: their records exist for the class tree of a module.
class MethodInvoker : public TriggerAction
{
    ZYK_DECLARE_CLASS(MethodInvoker, TriggerAction)

public:
    void execute(IObject*) override {}
};

class PropertySetter : public TriggerAction
{
    ZYK_DECLARE_CLASS(PropertySetter, TriggerAction)

public:
    void execute(IObject*) override {}
};

class DeferredTrigger : public Object
{
    ZYK_DECLARE_CLASS(DeferredTrigger, Object)
};

} // namespace Zyk
