/*
 * Implements an on/off parameter whose value and default are bits of its state word, plus the
 * conversion, notification and scripting steps around it. Texts, normalized floats, steps and
 * script values are converted and end in setValue, which drops NaN, reposts itself when called off
 * the main thread and otherwise hands over to applyValue. There the value is bounded, compared
 * with the stored one, stored and announced: observers get signals, and the controller gets
 * paramChanged when update is set. Normalized values are linear in the range; toPosition and
 * fromPosition add curve, bipolar and reverse handling for the control.
 */
#include "framework/components/parameter.h"

#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "platform/base/icontroller.h"
#include "platform/base/iformatter.h"
#include "platform/base/iparamtypes.h"
#include "platform/base/zykassert.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/string.h"

#include <cmath>

namespace Zyk
{

ZYK_DEFINE_CLASS(Parameter, Object)
ZYK_DEFINE_CLASS_UID(Parameter, 0xB7856683, 0x5F77, 0x4C4C, 0xA1, 0x0D, 0x43, 0x50, 0xE2, 0x51, 0xBE, 0x66)

namespace
{

// The state bits whose change the views draw.
constexpr uint32 kDisplayBits = IParameter::kBipolar | IParameter::kReverse | IParameter::kDisplayFlag;

// A message argument as a float: kFloat as is, kInt converted, anything else 0.
float floatArg(const Variant& value)
{
    switch (value.getType())
    {
    case Variant::kFloat:
    case Variant::kInt:
        return float(value.asDouble());
    default:
        return 0.f;
    }
}

MutableCString asciiOf(const Variant& value)
{
    String text;
    value.toString(text);
    return MutableCString(text);
}

} // namespace

Parameter::Parameter(const CString& name) : name(name) {}

// The copy shares the curve and formatter objects with the original, so a range set on the curve
// itself shows in both. The controller is not carried over; connect has to supply one.
Parameter::Parameter(const Parameter& other)
    : Object(other), IParameter(), tag(other.tag), state(other.state), visualState(other.visualState),
      name(other.name), curve(other.curve), formatter(other.formatter)
{
}

Parameter::~Parameter()
{
    // A tree's teardown ends thousands of parameters, mostly observed by no one: the message
    // shares one interned identifier instead of copying it each time. Once the static itself is
    // destroyed at exit it still points at the interned text, which the message then copies.
    static const CString destroyed = CString::constant("destroyed");
    Message message(destroyed);
    // Sent through the base because Parameter::signal defers, and a deferred message would come
    // after the object is gone.
    Object::signal(message);
}

Parameter* Parameter::createByClassName(const CString& className)
{
    auto object =
        SharedPtr<Object>::adopt(Kernel::instance().getClassRegistry().createObject(className.str()));
    // An object of another class is released by the shared pointer on return. A match is detached,
    // so its reference passes to the caller.
    if (!object || !object->isKindOf(Parameter::kClass))
        return nullptr;
    return static_cast<Parameter*>(object.detach());
}

// A float counts by its whole part: 0.7 and -0.5 are false, 1.2 is true. Anything that is neither
// an integer nor a float is false, even the text "1".
bool Parameter::isTruthy(const Variant& value)
{
    switch (value.getType())
    {
    case Variant::kInt:
        return value.asInt64() != 0;
    case Variant::kFloat:
        return std::trunc(value.asDouble()) != 0.0;
    default:
        return false;
    }
}

bool Parameter::isNotANumber(const Variant& value)
{
    return value.getType() == Variant::kFloat && std::isnan(value.asDouble());
}

// Chooses the conversion by the parameter's type first and the value's type second. Commands,
// colors and images take the variant as it is, and text parameters get its text. For the remaining
// types numbers go straight to setValue, while other values are turned into text and read back.
void Parameter::assignValue(IParameter& parameter, const Variant& value, bool update)
{
    const int32 type = parameter.getType();
    const bool numeric = value.getType() == Variant::kInt || value.getType() == Variant::kFloat;
    if (type == kCommand || type == kColor || type == kImage)
    {
        parameter.setValue(value, update);
        return;
    }
    String text;
    if (type == kString)
    {
        value.toString(text);
        parameter.fromString(text, update);
        return;
    }
    if (numeric)
    {
        parameter.setValue(value, update);
        return;
    }
    value.toString(text);
    if (type == kFloat)
    {
        double number = 0;
        // Text that reads as a number is set directly, without the formatter; only other text goes
        // to fromString, where a formatter can interpret it.
        if (text.getFloatValue(number))
            parameter.setValue(Variant(number), update);
        else
            parameter.fromString(text, update);
        return;
    }
    int64 number = 0;
    if (text.getIntValue(number))
        parameter.setValue(Variant(number), update);
    else
        parameter.fromString(text, update);
}

tresult Parameter::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IParameter, iid, object)
    return Object::queryInterface(iid, object);
}

void Parameter::notifyController(const char* messageId)
{
    if (!(state & kNotifyController) || !controller)
        return;
    // This path needs the controller to be an IObserver and is separate from paramChanged in
    // performUpdate; a controller without that interface is skipped.
    if (UnknownPtr<IObserver> observer{controller})
    {
        Message message(messageId);
        observer->notify(static_cast<ISubject*>(this), message);
    }
}

void Parameter::signalNow(const char* messageId)
{
    // The base is called directly, since Parameter::signal would defer the message.
    Message message(messageId);
    Object::signal(message);
}

void Parameter::signalChanged()
{
    // The controller is told before the observers are signalled.
    notifyController("changed");
    Object::signalChanged();
}

void Parameter::signalRangeChanged()
{
    notifyController("rangeChanged");
    signalNow("rangeChanged");
}

void Parameter::signal(IMessage& message)
{
    // The caller's message may borrow texts and objects that are gone before delivery: the
    // deferred copy holds its own references.
    auto* later = new Message(message);
    later->holdArguments();
    deferSignal(later);
}

// True means the call was posted and the caller must return without touching the value; false
// means it is already on the main thread and should carry on. The method name has to be one that
// notify compares against, or the post has no effect.
bool Parameter::postToMainThread(const char* method, const Variant& argument, bool update)
{
    if (GetMainLoop().isMainThread())
        return false;
    // The posted message holds the argument, so the caller's text or image may go meanwhile.
    (new Message(method, argument, Variant(int32(update ? 1 : 0))))->post(static_cast<IObserver*>(this), 0);
    return true;
}

void Parameter::notify(ISubject* subject, IMessage& message)
{
    // Only the posts of postToMainThread come without a subject.
    if (subject)
        return;
    // Argument 0 is the value and argument 1 the update flag, as postToMainThread packed them. The
    // setter called here runs on the main thread, so its own postToMainThread answers false and
    // the value is applied this time.
    const Variant& argument = message.getArg(0);
    const bool update = isTruthy(message.getArg(1));
    if (isMessage(message, "setValue"))
        setValue(argument, update);
    else if (isMessage(message, "setNormalized"))
        setNormalized(floatArg(argument), update);
    else if (isMessage(message, "fromString"))
        fromString(argument.asString(), update);
    else if (isMessage(message, "setImage"))
        if (UnknownPtr<IImageProvider> provider{static_cast<IParameter*>(this)})
            provider->setImage(argument.getObject(), update);
}

void Parameter::enable(bool enabled)
{
    if (enabled == isEnabled())
        return;
    if (enabled)
        state &= ~uint32(kDisabled);
    else
        state |= kDisabled;
    signalChanged();
}

void Parameter::setState(uint32 mask, bool on)
{
    if (on == getState(mask))
        return;
    if (on)
        state |= mask;
    else
        state &= ~mask;
    // Bits outside kDisplayBits, such as kSignalAlways, change without a signal because views
    // don't draw them.
    if (mask & kDisplayBits)
        signalChanged();
}

void Parameter::setVisualState(int32 newState)
{
    if (newState == visualState)
        return;
    visualState = newState;
    signalChanged();
}

void Parameter::connect(IParamObserver* newController, int32 newTag)
{
    // Only stores the link: no signal goes out and the new controller isn't told the current
    // value.
    controller = newController;
    tag = newTag;
}

void Parameter::performUpdate()
{
    if (controller)
        controller->paramChanged(this);
}

void Parameter::beginEdit()
{
    // The controller hears of the edit before the observers, here and in endEdit. No nesting is
    // counted, so repeated calls are each passed on.
    if (controller)
        controller->paramEdit(this, true);
    signalNow("beginEdit");
}

void Parameter::endEdit()
{
    if (controller)
        controller->paramEdit(this, false);
    signalNow("endEdit");
}

IUnknown* Parameter::resolve()
{
    // The controller asked is that of the original, not of this parameter, and the original is
    // also what gets resolved. The controller's own IResolver wins over its "Resolver" extension;
    // without either the answer is null.
    IParameter* original = getOriginal();
    IParamObserver* owner = original ? original->getController() : nullptr;
    if (!owner)
        return nullptr;
    if (UnknownPtr<IResolver> resolver{owner})
        return resolver->resolve(original);
    if (UnknownPtr<IExtensible> extensible{owner})
        if (UnknownPtr<IResolver> resolver{extensible->getExtension(CString("Resolver"))})
            return resolver->resolve(original);
    return nullptr;
}

void Parameter::getValue(Variant& value) const
{
    value = Variant(int64((state & kBoolValue) ? 1 : 0));
}

void Parameter::setValue(const Variant& value, bool update)
{
    // Tested before posting, so a NaN never reaches the comparison or the stored value.
    if (isNotANumber(value))
        return;
    if (postToMainThread("setValue", value, update))
        return;
    applyValue(value, update);
}

void Parameter::applyValue(const Variant& value, bool update)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    // The comparison uses the bounded value: setting 7 on a parameter that is already on is
    // bounded to 1 and counts as no change.
    Variant bounded;
    boundValue(bounded, value);
    if (isStoredValue(bounded))
    {
        // An unchanged value normally ends here, without a signal and without paramChanged even
        // when update is set. With kSignalAlways both still happen, which suits parameters where
        // repeating a value means something.
        if (!(state & kSignalAlways))
            return;
        signalChanged();
    }
    else
    {
        // With kNotifyBefore the controller is called twice: here, while getValue still returns
        // the old value, and again at the end with the new one.
        if ((state & kNotifyBefore) && update)
            performUpdate();
        storeValue(bounded);
        signalChanged();
    }
    if (update)
        performUpdate();
}

bool Parameter::isStoredValue(const Variant& bounded) const
{
    // Has to compare exactly what storeValue writes; if the two disagreed, changes would be missed
    // or repeated values announced.
    return isTruthy(bounded) == ((state & kBoolValue) != 0);
}

void Parameter::storeValue(const Variant& bounded)
{
    if (isTruthy(bounded))
        state |= kBoolValue;
    else
        state &= ~uint32(kBoolValue);
}

void Parameter::getMin(Variant& value) const
{
    value = Variant(int64(0));
}

void Parameter::getMax(Variant& value) const
{
    value = Variant(int64(1));
}

void Parameter::getDefault(Variant& value) const
{
    value = Variant(int64((state & kBoolDefault) ? 1 : 0));
}

void Parameter::setDefault(const Variant& value)
{
    if (isTruthy(value))
        state |= kBoolDefault;
    else
        state &= ~uint32(kBoolDefault);
}

void Parameter::boundValue(Variant& result, const Variant& value) const
{
    // Whole numbers are clamped to 0..1: -3 gives 0 and 7 gives 1.
    int64 number = value.asInt64();
    result = Variant(int64(number < 0 ? 0 : number > 1 ? 1 : number));
}

void Parameter::stepBy(int32 delta)
{
    Variant value, limit;
    getValue(value);
    if (delta > 0)
        getMax(limit);
    else
        getMin(limit);
    // At the limit nothing is set at all. Relying on setValue's bounding instead would make a
    // kSignalAlways parameter signal and update on each further step. Steps that are taken always
    // tell the controller.
    const int64 current = value.asInt64();
    if (delta > 0 ? current < limit.asInt64() : current > limit.asInt64())
        setValue(Variant(int64(current + delta)), true);
}

void Parameter::increment()
{
    stepBy(1);
}

void Parameter::decrement()
{
    stepBy(-1);
}

void Parameter::takeValue(IParameter* other, bool update)
{
    if (!other)
        return;
    Variant value;
    other->getValue(value);
    // Text has no range to scale by, so it is taken over before the ranges are compared.
    if (getType() == kString)
    {
        setValue(value, update);
        return;
    }
    Variant otherMin, otherMax, ownMin, ownMax;
    other->getMin(otherMin);
    other->getMax(otherMax);
    getMin(ownMin);
    getMax(ownMax);
    // With equal ranges the value is copied exactly, without a detour through float. Otherwise its
    // relative place is kept: 5 in 0..10 is 0.5 normalized, which fromNormalized turns into 100
    // for a range of 0..200.
    if (otherMin == ownMin && otherMax == ownMax)
        setValue(value, update);
    else
        setNormalized(other->getNormalized(), update);
}

float Parameter::getNormalized() const
{
    Variant value;
    getValue(value);
    return toNormalized(value);
}

void Parameter::setNormalized(float normalized, bool update)
{
    // Tested here as well as in setValue, so that a NaN isn't posted to the main thread.
    if (std::isnan(normalized))
        return;
    if (postToMainThread("setNormalized", Variant(normalized), update))
        return;
    Variant value;
    fromNormalized(value, normalized);
    setValue(value, update);
}

float Parameter::toNormalized(const Variant& value) const
{
    Variant min, max;
    getMin(min);
    getMax(max);
    const double low = min.asDouble(), high = max.asDouble();
    // An empty range would divide by zero, so its values normalize to 0. Values outside the range
    // are not clamped: 15 in 0..10 gives 1.5.
    if (high == low)
        return 0.f;
    return float((value.asDouble() - low) / (high - low));
}

void Parameter::fromNormalized(Variant& result, float normalized) const
{
    Variant min, max;
    getMin(min);
    getMax(max);
    const double low = min.asDouble(), high = max.asDouble();
    // For a range of -10..10, 0.25 gives 0.25 * 20 - 10 = -5. The result is not bounded here;
    // setNormalized leaves that to setValue.
    result = Variant(double(normalized) * (high - low) + low);
}

void Parameter::setCurve(IParamCurve* newCurve)
{
    // Compared by pointer: changing the range of the curve already held and setting it again sends
    // no signal.
    if (newCurve == curve.get())
        return;
    curve = SharedPtr<IParamCurve>(newCurve);
    signalChanged();
}

void Parameter::setFormatter(IFormatter* newFormatter)
{
    if (newFormatter == formatter.get())
        return;
    formatter = SharedPtr<IFormatter>(newFormatter);
    signalChanged();
}

bool Parameter::formatValue(String& text, const Variant& value) const
{
    if (!formatter)
        return false;
    // A kNormalized formatter works on the 0..1 scale, so the value is converted before printing,
    // and scanWithFormatter converts back after scanning.
    if (formatter->getFlags() & IFormatter::kNormalized)
        formatter->printString(text, Variant(double(toNormalized(value))));
    else
        formatter->printString(text, value);
    return true;
}

bool Parameter::scanWithFormatter(const String& text, bool update)
{
    if (!formatter)
        return false;
    Variant result;
    // True means the formatter was in charge, not that the text was valid. Text it can't read
    // leaves the value alone and keeps fromString from trying its own parsing.
    if (!formatter->scanString(result, text))
        return true;
    if (formatter->getFlags() & IFormatter::kNormalized)
        setNormalized(floatArg(result), update);
    else
        setValue(result, update);
    return true;
}

void Parameter::toString(String& text, const Variant& value) const
{
    if (!formatValue(text, value))
        value.toString(text);
}

void Parameter::getString(String& text) const
{
    Variant value;
    getValue(value);
    toString(text, value);
}

void Parameter::fromString(const String& text, bool update)
{
    if (scanWithFormatter(text, update))
        return;
    Variant parsed;
    parsed.parse(text);
    // Only a number equal to 1 switches on; other numbers and texts switch off. So the text "2"
    // gives 0, although setValue with the number 2 would be bounded to 1.
    const bool number = parsed.getType() == Variant::kInt || parsed.getType() == Variant::kFloat;
    setValue(Variant(int64(number && parsed.asInt64() == 1 ? 1 : 0)), update);
}

double Parameter::toPosition(const IParameter& parameter, double normalized)
{
    IParamCurve* shape = parameter.getCurve();
    const bool reverse = parameter.getState(kReverse);
    if (parameter.getState(kBipolar))
    {
        // The curve is applied to the distance from the center, so both halves are mirror images.
        // With a ConcaveCurve, 0.375 gives a = -0.25, m = 0.5 and r = -0.5, hence position 0.25,
        // or 0.75 when reversed.
        const double a = (normalized - 0.5) * 2;
        const double sign = a < 0 ? -1 : 1;
        double m = std::fabs(a);
        if (shape)
            m = shape->normalizedToPosition(m);
        double r = sign * m;
        if (reverse)
            r = -r;
        return r * 0.5 + 0.5;
    }
    // Reverse comes after the curve here and must come before it in fromPosition. With a
    // ConcaveCurve, 0.04 maps to 0.2 and reversed to 0.8; on the way back 0.8 becomes 0.2 and then
    // 0.04.
    const double x = shape ? shape->normalizedToPosition(normalized) : normalized;
    return reverse ? 1 - x : x;
}

double Parameter::fromPosition(const IParameter& parameter, double position)
{
    IParamCurve* shape = parameter.getCurve();
    const bool reverse = parameter.getState(kReverse);
    if (parameter.getState(kBipolar))
    {
        // Runs the bipolar steps of toPosition backwards: with a ConcaveCurve, position 0.25 gives
        // a = -0.5 and m = 0.25, hence -0.125 + 0.5 = 0.375. Reverse only flips the sign, so it
        // can follow the curve.
        const double a = position * 2 - 1;
        double sign = a < 0 ? -1 : 1;
        double m = std::fabs(a);
        if (shape)
            m = shape->positionToNormalized(m);
        if (reverse)
            sign = -sign;
        return sign * m * 0.5 + 0.5;
    }
    const double x = reverse ? 1 - position : position;
    return shape ? shape->positionToNormalized(x) : x;
}

bool Parameter::getProperty(Variant& value, const CString& property)
{
    if (property == "type")
        value = Variant(int64(getType()));
    else if (property == "value")
        getValue(value);
    else if (property == "min")
        getMin(value);
    else if (property == "max")
        getMax(value);
    else if (property == "default")
        getDefault(value);
    else if (property == "name")
        value = Variant::held(String(name.str()));
    else if (property == "string")
    {
        String text;
        getString(text);
        // The text is a local, so the variant has to hold it beyond this scope.
        value = Variant::held(text);
    }
    else if (property == "enabled")
        value = Variant(int64(isEnabled() ? 1 : 0));
    else if (property == "signalAlways")
        value = Variant(int64(getState(kSignalAlways) ? 1 : 0));
    else
        return Object::getProperty(value, property);
    return true;
}

bool Parameter::setProperty(const CString& property, const Variant& value)
{
    // Values and strings written as properties pass update as false, so the controller gets no
    // paramChanged. Scripts that want it call the setValue or fromString method with a true second
    // argument.
    if (property == "value")
        assignValue(*this, value, false);
    else if (property == "min")
        setMin(value);
    else if (property == "max")
        setMax(value);
    else if (property == "default")
        setDefault(value);
    else if (property == "name")
        setName(asciiOf(value));
    else if (property == "string")
    {
        String text;
        value.toString(text);
        fromString(text, false);
    }
    else if (property == "enabled")
        enable(isTruthy(value));
    else if (property == "signalAlways")
        setState(kSignalAlways, isTruthy(value));
    else
        return Object::setProperty(property, value);
    return true;
}

bool Parameter::invokeMethod(Variant& result, IMessage& call)
{
    const bool update = isTruthy(call.getArg(1));
    if (isMessage(call, "setValue"))
        assignValue(*this, call.getArg(0), update);
    else if (isMessage(call, "fromString"))
    {
        String text;
        call.getArg(0).toString(text);
        fromString(text, update);
    }
    else if (isMessage(call, "setNormalized"))
        setNormalized(floatArg(call.getArg(0)), update);
    else if (isMessage(call, "getNormalized"))
        result = Variant(double(getNormalized()));
    else if (isMessage(call, "setFormatter"))
    {
        UnknownPtr<IFormatter> candidate{call.getArg(0).getObject()};
        // An object that offers no IFormatter yields null here, which removes the current
        // formatter.
        setFormatter(candidate.get());
    }
    else if (isMessage(call, "isType"))
    {
        MetaClass* metaClass = Kernel::instance().getClassRegistry().findClass(asciiOf(call.getArg(0)).str());
        // A class name the registry doesn't know answers 0, the same as a class that doesn't
        // match.
        result = Variant(int64(metaClass && isKindOf(*metaClass) ? 1 : 0));
    }
    else
        return Object::invokeMethod(result, call);
    return true;
}

} // namespace Zyk
