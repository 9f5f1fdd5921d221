/*
 * Holds the mixer's permission record and the lock of the permissions page, which opens when the
 * typed code equals the mixer's access code. The mixer's code is a parameter bound from outside
 * through bindAccessCode and observed, so a change on the mixer judges the lock anew in notify.
 * Typing a code arrives in paramChanged, and the OK and Cancel commands arrive in
 * interpretCommand, which runs or abandons a change of code. Results go into the component's own
 * parameters, where the views can show them.
 */
#include "Plugins/korviapanel/mixer/kvpermissionscomponent.h"

#include "Plugins/korviapanel/mixer/interceptorview.h"
#include "framework/core/messaging/message.h"
#include "framework/module/commandregistration.h"
#include "platform/base/iparamtypes.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(KVPermisssionsComponent, Component)

namespace
{

constexpr char kComponentName[] = "DevicePermissions";
constexpr char kAccess[] = "permissionsAccess";
constexpr char kAccessCode[] = "permissionsAccessCode";
constexpr char kChangeCode[] = "permissionsChangeCode";
constexpr char kOldCode[] = "permissionsChangeCodeOld";
constexpr char kNewCode[] = "permissionsChangeCodeNew";
constexpr char kConfirmCode[] = "permissionsChangeCodeConfirm";
constexpr char kStatus[] = "permissionsChangeCodeStatusString";
constexpr char kChangeCodeOk[] = "ChangeCodeOk";
constexpr char kChangeCodeCancel[] = "ChangeCodeCancel";

// Static objects, so both commands are registered as the module loads, before any component
// exists.
const CommandRegistration kChangeCodeOkCommand(KVPermisssionsComponent::kCommandCategory, kChangeCodeOk);
const CommandRegistration kChangeCodeCancelCommand(KVPermisssionsComponent::kCommandCategory,
                                                   kChangeCodeCancel);

// Used for registering as well as for comparing in notify, so both work with the same interface
// pointer.
ISubject* subjectOf(IParameter* parameter)
{
    return UnknownPtr<ISubject>(parameter).get();
}

} // namespace

KVPermisssionsComponent::KVPermisssionsComponent() : Component(String(kComponentName))
{
    addParameters();
}

KVPermisssionsComponent::KVPermisssionsComponent(const KVPermisssionsComponent& other)
    : Component(other), record(other.record)
{
    // Looked up anew, since the pointer in the source names the source's own parameter and not the
    // copy's.
    accessGranted = findParameter(kAccess);
}

KVPermisssionsComponent::~KVPermisssionsComponent()
{
    // Binding null removes the observer and gives back the reference held on the mixer's
    // parameter.
    bindAccessCode(nullptr);
}

void KVPermisssionsComponent::addParameters()
{
    ParamContainer& params = getParams();
    accessGranted = params.addParam(kAccess, int32(FourCC("perm")));
    params.addString(kAccessCode, int32(FourCC("pern")));
    params.addParam(kChangeCode, int32(FourCC("pero")));
    params.addString(kOldCode, int32(FourCC("perp")));
    params.addString(kNewCode, int32(FourCC("perq")));
    params.addString(kConfirmCode, int32(FourCC("perr")));
    params.addString(kStatus, int32(FourCC("pers")));
    params.addCommand(kCommandCategory, kChangeCodeOk, "changeCodeOk", 0);
    params.addCommand(kCommandCategory, kChangeCodeCancel, "changeCodeCancel", 0);
}

IParameter* KVPermisssionsComponent::own(const char* name) const
{
    // The cast lets const readers such as textOf use the non-const lookup; nothing is changed by
    // it.
    return const_cast<KVPermisssionsComponent*>(this)->findParameter(name);
}

String KVPermisssionsComponent::textOf(const char* name) const
{
    // A missing parameter reads as empty text.
    String text;
    if (IParameter* parameter = own(name))
        parameter->getString(text);
    return text;
}

void KVPermisssionsComponent::setText(const char* name, const String& text, bool update)
{
    if (IParameter* parameter = own(name))
        parameter->setValue(Variant(text), update);
}

void KVPermisssionsComponent::bindAccessCode(IParameter* parameter)
{
    // Binding the same parameter again must stop here: the code below releases the old one first,
    // which could destroy it before it is retained again.
    if (parameter == accessCode)
        return;
    if (accessCode)
    {
        if (ISubject* subject = subjectOf(accessCode))
            subject->removeObserver(static_cast<IObserver*>(this));
        accessCode->release();
    }
    accessCode = parameter;
    if (accessCode)
    {
        // Retained for as long as it is bound, so it stays valid until another parameter or null
        // takes its place.
        accessCode->retain();
        if (ISubject* subject = subjectOf(accessCode))
            subject->addObserver(static_cast<IObserver*>(this));
    }
}

void KVPermisssionsComponent::storeRecord(const PermissionRecord& newRecord)
{
    // Stored before the signal, because observers answer it by reading the properties, which come
    // from this record.
    record = newRecord;
    Message changed("propertyChanged");
    static_cast<ISubject*>(static_cast<Object*>(this))->signal(changed);
}

void KVPermisssionsComponent::setAccessGranted(bool on)
{
    if (accessGranted)
        accessGranted->setValue(Variant(int32(on ? 1 : 0)), false);
    // The typed code is emptied whether access is granted or refused, so it does not stay in the
    // field after the decision.
    setText(kAccessCode, String(), true);
}

bool KVPermisssionsComponent::isAccessGranted() const
{
    Variant value;
    if (accessGranted)
        accessGranted->getValue(value);
    return value.asInt() != 0;
}

bool KVPermisssionsComponent::codeMatches() const
{
    // Without a bound parameter there is nothing to compare with, and no typed code matches.
    if (!accessCode)
        return false;
    String code;
    accessCode->getString(code);
    return textOf(kAccessCode) == code;
}

bool KVPermisssionsComponent::getProperty(Variant& value, const CString& name)
{
    int32 answer = 0;
    // The record answers first; names it does not know go on to the base class.
    if (record.answer(name.str(), answer))
    {
        value = Variant(answer);
        return true;
    }
    return Component::getProperty(value, name);
}

bool KVPermisssionsComponent::paramChanged(IParameter* parameter)
{
    if (!parameter || parameter->getName() != kAccessCode)
        return Component::paramChanged(parameter);
    // A match grants access, but a wrong code does not take away access already granted; locking
    // goes through setAccessGranted.
    if (codeMatches() && accessGranted)
        accessGranted->setValue(Variant(int32(1)), false);
    // The field is emptied after a right and a wrong code alike, ready for the next entry.
    parameter->setValue(Variant(String()), false);
    return true;
}

void KVPermisssionsComponent::notify(ISubject* subject, IMessage& message)
{
    // The typed field is normally empty by now, so a code changed elsewhere locks the page. It
    // stays open when all mixes are allowed, or when changeCode has just put the new code into the
    // field.
    if (accessCode && subject == subjectOf(accessCode) && isMessage(message, "changed"))
        setAccessGranted(codeMatches() || record.getMixMode() == PermissionRecord::kMixAll);
    Component::notify(subject, message);
}

const char* KVPermisssionsComponent::refusalOf(const String& current, const String& newCode,
                                               const String& confirm) const
{
    // The caller must have checked that accessCode is bound. The tests run in a fixed order and
    // the first failure is the one reported: with a wrong current code and a short new one, the
    // user reads about the current code.
    String code;
    accessCode->getString(code);
    if (current != code)
        return kWrongCurrentCode;
    if (newCode != confirm)
        return kCodesDiffer;
    // Both limits are themselves allowed lengths. The confirmation needs no length test, as it
    // equals the new code here.
    if (newCode.length() < kMinCodeLength)
        return kCodeTooShort;
    if (newCode.length() > kMaxCodeLength)
        return kCodeTooLong;
    return nullptr;
}

void KVPermisssionsComponent::changeCode()
{
    // All four fields must exist before anything is changed, so a change cannot go through without
    // a place to show its result.
    for (const char* name : {kOldCode, kNewCode, kConfirmCode, kStatus})
        if (!own(name))
            return;
    if (!accessCode)
        return;
    const String newCode = textOf(kNewCode);
    const char* refusal = refusalOf(textOf(kOldCode), newCode, textOf(kConfirmCode));
    if (!refusal)
    {
        // The typed code is the new one, so the page stays unlocked when the change comes back.
        setText(kAccessCode, newCode, false);
        // The field has to be filled before this line, since the change signalled by the parameter
        // compares the two in notify.
        accessCode->setValue(Variant(newCode), true);
    }
    // The status is written on success and on refusal. Clearing afterwards spares it, and the
    // change page is left as it is, so the user can read the result.
    setText(kStatus, String(refusal ? refusal : kCodeChanged), true);
    clearChangeFields();
}

void KVPermisssionsComponent::cancelChangeCode()
{
    setText(kStatus, String(), true);
    // Setting the parameter to 0 ends the change of code; unlike changeCode, cancelling also
    // removes the old status text.
    if (IParameter* page = own(kChangeCode))
        page->setValue(Variant(int32(0)), true);
    clearChangeFields();
}

void KVPermisssionsComponent::clearChangeFields()
{
    for (const char* name : {kOldCode, kNewCode, kConfirmCode})
        setText(name, String(), true);
}

bool KVPermisssionsComponent::checkCommandCategory(const CommandMsg& message)
{
    // Without this the component would be passed over for its own category.
    return message.category == kCommandCategory || Component::checkCommandCategory(message);
}

bool KVPermisssionsComponent::interpretCommand(const CommandMsg& message)
{
    if (message.category != kCommandCategory)
        return Component::interpretCommand(message);
    const bool ok = message.name == kChangeCodeOk;
    // A name in this category that is neither OK nor Cancel is left to the base class.
    if (!ok && message.name != kChangeCodeCancel)
        return Component::interpretCommand(message);
    // A check only asks whether the command is available. It must return before the code is
    // touched.
    if (message.checkOnly())
        return true;
    if (ok)
        changeCode();
    else
        cancelChangeCode();
    return true;
}

IView* KVPermisssionsComponent::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    // Both names make the same view class; the flag tells the swipe variant apart.
    if (name == "Interceptor" || name == "SwipeInterceptor")
        return UserControl::handOverView(new InterceptorView(bounds, name == "SwipeInterceptor"));
    return Component::createView(name, data, bounds);
}

} // namespace Vantorin::Quillon
