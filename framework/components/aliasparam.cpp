/*
 * Forwards parameter calls to another parameter, the original, and gives fixed answers while there
 * is none. Signals travel the other way: the original calls notify, which hands the message to
 * passOn, and from there it reaches the controller (if kNotifyController is set) and then the
 * alias's observers. original and originalSubject point to the same object and change together in
 * setOriginal. Neither is counted, so the observer registration is what tells the alias that its
 * original is going away.
 */
#include "framework/components/aliasparam.h"

#include "platform/base/icontroller.h"
#include "framework/components/parameter.h"
#include "framework/core/messaging/message.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(AliasParam, Object)
ZYK_DEFINE_CLASS_UID(AliasParam, 0x249D8E02, 0xE1D6, 0x43E0, 0x8B, 0xE5, 0xA6, 0xC7, 0xDB, 0x57, 0xE0, 0xCE)

AliasParam::AliasParam(const CString& name) : name(name.str()) {}

// The copy registers itself without setOriginal, so no "changed" goes out while it is being built.
// It shares the controller pointer and the own state bits, so with kNotifyController set both
// aliases report to the same controller.
AliasParam::AliasParam(const AliasParam& other)
    : Object(other), IParameter(), IAliasParam(), tag(other.tag), state(other.state), name(other.name.str()),
      controller(other.controller)
{
    // A copy that did not observe the original would never hear that it is gone.
    if (other.original)
    {
        original = other.original;
        if (UnknownPtr<ISubject> subject{original})
        {
            originalSubject = subject.get();
            originalSubject->addObserver(static_cast<IObserver*>(this));
        }
    }
}

AliasParam::~AliasParam()
{
    // With the bit cleared, the "changed" that setOriginal sends below reaches observers but not
    // the controller. "destroyed" comes last; with no original set, setOriginal returns early and
    // sends nothing before it.
    state &= ~uint32(kNotifyController);
    setOriginal(nullptr);
    signalNow("destroyed");
}

tresult AliasParam::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IParameter, iid, object)
    ZYK_QUERY_INTERFACE(IAliasParam, iid, object)
    const tresult own = Object::queryInterface(iid, object);
    // The alias's own answer wins. Otherwise the original is asked, and the pointer handed out
    // then belongs to the original, not to the alias.
    if (own == kResultOk || !original)
        return own;
    return original->queryInterface(iid, object);
}

// Goes to the alias's observers alone; unlike passOn, it does not call the controller.
void AliasParam::signalNow(const char* messageId)
{
    Message message(messageId);
    Object::signal(message);
}

// The controller hears first, with the alias as the sender instead of the original. It must offer
// IObserver to be told.
void AliasParam::passOn(IMessage& message)
{
    if ((state & kNotifyController) && controller)
        if (UnknownPtr<IObserver> observer{controller})
            observer->notify(static_cast<ISubject*>(this), message);
    Object::signal(message);
}

// Setting the same original again does nothing, so there is no second registration and no
// "changed". An original without ISubject is still forwarded to but cannot announce its end, so it
// has to be taken out with setOriginal(nullptr) before it goes.
void AliasParam::setOriginal(IParameter* newOriginal)
{
    if (newOriginal == original)
        return;
    if (originalSubject)
        originalSubject->removeObserver(static_cast<IObserver*>(this));
    original = newOriginal;
    originalSubject = nullptr;
    if (original)
        if (UnknownPtr<ISubject> subject{original})
        {
            originalSubject = subject.get(); // not counted, like the original
            originalSubject->addObserver(static_cast<IObserver*>(this));
        }
    Message changed("changed");
    passOn(changed);
}

void AliasParam::notify(ISubject* subject, IMessage& message)
{
    // Without the null test, a null subject would equal originalSubject whenever there is no
    // original.
    if (!subject || subject != originalSubject)
        return;
    if (isMessage(message, "destroyed"))
    {
        // The message is not passed on, since observers would take "destroyed" for the end of the
        // alias itself. They get "changed" from setOriginal, then "originalDestroyed".
        setOriginal(nullptr);
        signalNow("originalDestroyed");
        return;
    }
    passOn(message);
}

bool AliasParam::invokeMethod(Variant& result, IMessage& call)
{
    // An object that offers no IParameter gives a null candidate, which detaches the current
    // original.
    if (isMessage(call, "setOriginal"))
    {
        UnknownPtr<IParameter> candidate{call.getArg(0).getObject()};
        setOriginal(candidate.get());
        return true;
    }
    return Object::invokeMethod(result, call);
}

int32 AliasParam::getType() const
{
    return original ? original->getType() : kToggle;
}

bool AliasParam::isEnabled() const
{
    return original && original->isEnabled();
}

void AliasParam::enable(bool enabled)
{
    if (original)
        original->enable(enabled);
}

bool AliasParam::getState(uint32 mask) const
{
    if (mask == kRemote || mask == kNotifyController)
        return (state & mask) != 0;
    // Without an original, kDisplayFlag is the one mask reported as set.
    return original ? original->getState(mask) : mask == kDisplayFlag;
}

void AliasParam::setState(uint32 mask, bool on)
{
    if (mask == kRemote || mask == kNotifyController)
    {
        if (on)
            state |= mask;
        else
            state &= ~mask;
    }
    else if (original)
        original->setState(mask, on);
}

int32 AliasParam::getVisualState() const
{
    return original ? original->getVisualState() : 0;
}

void AliasParam::setVisualState(int32 visualState)
{
    if (original)
        original->setVisualState(visualState);
}

// Changes the alias alone; the original keeps its own controller and tag. The pointer is not
// counted, so it must be replaced before the controller goes.
void AliasParam::connect(IParamObserver* newController, int32 newTag)
{
    controller = newController;
    tag = newTag;
}

void AliasParam::performUpdate()
{
    if (original)
        original->performUpdate();
}

void AliasParam::beginEdit()
{
    if (original)
        original->beginEdit();
}

void AliasParam::endEdit()
{
    if (original)
        original->endEdit();
}

// Follows a chain: for alias A on alias B on parameter P, A asks B and B asks P, so the answer is
// P's and not B.
IParameter* AliasParam::getOriginal()
{
    return original ? original->getOriginal() : nullptr;
}

IUnknown* AliasParam::resolve()
{
    IParameter* innermost = getOriginal();
    return innermost ? innermost->resolve() : nullptr;
}

void AliasParam::getValue(Variant& value) const
{
    if (original)
        original->getValue(value);
    else
        value = Variant(int64(0));
}

void AliasParam::setValue(const Variant& value, bool update)
{
    if (original)
        original->setValue(value, update);
}

void AliasParam::getMin(Variant& value) const
{
    if (original)
        original->getMin(value);
    else
        value = Variant(int64(0));
}

// Without an original, -1 lies below the 0 of getMin, which makes the range empty.
void AliasParam::getMax(Variant& value) const
{
    if (original)
        original->getMax(value);
    else
        value = Variant(int64(-1));
}

void AliasParam::setMin(const Variant& value)
{
    if (original)
        original->setMin(value);
}

void AliasParam::setMax(const Variant& value)
{
    if (original)
        original->setMax(value);
}

void AliasParam::getDefault(Variant& value) const
{
    if (original)
        original->getDefault(value);
    else
        value = Variant(int64(0));
}

void AliasParam::setDefault(const Variant& value)
{
    if (original)
        original->setDefault(value);
}

void AliasParam::boundValue(Variant& result, const Variant& value) const
{
    if (original)
        original->boundValue(result, value);
    else
        result = Variant(int64(0));
}

bool AliasParam::canIncrement() const
{
    return original && original->canIncrement();
}

int32 AliasParam::getStepCount() const
{
    return original ? original->getStepCount() : 1;
}

bool AliasParam::setStepCount(int32 count)
{
    return original && original->setStepCount(count);
}

void AliasParam::increment()
{
    if (original)
        original->increment();
}

void AliasParam::decrement()
{
    if (original)
        original->decrement();
}

void AliasParam::takeValue(IParameter* other, bool update)
{
    if (original)
        original->takeValue(other, update);
}

float AliasParam::getNormalized() const
{
    return original ? original->getNormalized() : 0.f;
}

void AliasParam::setNormalized(float normalized, bool update)
{
    if (original)
        original->setNormalized(normalized, update);
}

float AliasParam::toNormalized(const Variant& value) const
{
    return original ? original->toNormalized(value) : 0.f;
}

void AliasParam::fromNormalized(Variant& result, float normalized) const
{
    if (original)
        original->fromNormalized(result, normalized);
    else
        result.clear();
}

IParamCurve* AliasParam::getCurve() const
{
    return original ? original->getCurve() : nullptr;
}

void AliasParam::setCurve(IParamCurve* curve)
{
    if (original)
        original->setCurve(curve);
}

IFormatter* AliasParam::getFormatter() const
{
    return original ? original->getFormatter() : nullptr;
}

void AliasParam::setFormatter(IFormatter* formatter)
{
    if (original)
        original->setFormatter(formatter);
}

void AliasParam::toString(String& text, const Variant& value) const
{
    if (original)
        original->toString(text, value);
    else
        text.empty();
}

void AliasParam::getString(String& text) const
{
    if (original)
        original->getString(text);
    else
        text.empty();
}

void AliasParam::fromString(const String& text, bool update)
{
    if (original)
        original->fromString(text, update);
}

} // namespace Zyk
