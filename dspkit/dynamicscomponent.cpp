/*
 * Gives the parameters of a dynamics section fixed roles and lets a curve display read and edit
 * them by role. setClassData fills the role slots from parameter names in the class data; the get,
 * set and edit calls go through these slots, and an empty slot gives a default or makes the call
 * do nothing. notify marks a change to a role parameter, and onIdle reports it to observers as
 * "dynamicsChanged".
 */
#include "dspkit/dynamicscomponent.h"

#include "componenttree/model/componentclassregistry.h"
#include "dspkit/views/dynamicscurvedisplay.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/messaging/message.h"
#include "platform/zyktext/variant.h"

#include <cmath>

namespace DSPKit
{

using namespace Zyk;

ZYK_DEFINE_CLASS(DynamicsComponent, Vantorin::QX::RemoteComponent)

namespace
{

// The role keys of "params", in the order of the role slots.
constexpr const char* kRoleKeys[] = {"baseRatio",       "lowRatio",         "highRatio", "rootThreshold",
                                     "lowMidThreshold", "midHighThreshold", "gain",      "knee",
                                     "active"};
constexpr int32 kRoleKeyCount = int32(std::size(kRoleKeys));

// Guards the edit and set calls, which thereby ignore a missing, disabled or read-only parameter.
// The getters do not use it, so a disabled parameter still shows its value.
bool writable(IParameter* parameter)
{
    return parameter && parameter->isEnabled() && !parameter->getState(IParameter::kReadOnly);
}

// The parameter must not be null; the getters test that before calling.
float valueOf(IParameter* parameter)
{
    Variant value;
    parameter->getValue(value);
    return value.asFloat();
}

Object* createDynamicsComponent(const CString&, Vantorin::QX::ConsoloComponent*, int32)
{
    return new DynamicsComponent;
}

} // namespace

// "dynamicsChanged" goes out on the tick after a change: the component asks for the tick only
// then, as a mixer's strips hold hundreds of dynamics sections that rest nearly always.
DynamicsComponent::DynamicsComponent(const String& name) : RemoteComponent(name) {}

DynamicsComponent::DynamicsComponent(const DynamicsComponent& other)
    : RemoteComponent(other), dynamicsType(other.dynamicsType)
{
    // The roles must refer to this copy's own parameters, not to those of other, so each is looked
    // up again by name. That finds only what the base copy constructor has already set up; a name
    // not found leaves the role empty.
    for (int32 i = 0; i < kRoleSlots; ++i)
        roles[i] = other.roles[i] ? findParameter(other.roles[i]->getName()) : nullptr;
}

void DynamicsComponent::registerComponentClass()
{
    Vantorin::QX::ComponentClassRegistry::instance().registerClass("DynamicsComponent",
                                                                   &createDynamicsComponent);
}

// The position in kNames is the type's value, so its order must follow the type constants:
// "Expander" gives 1. A name that matches none, such as the empty one setClassData passes when the
// key is absent, counts as a compressor.
int32 DynamicsComponent::typeFromName(const String& name)
{
    static constexpr const char* kNames[] = {"Compressor", "Expander", "CompLimiter", "ExpanderComp",
                                             "InnerRange"};
    for (int32 type = 0; type < int32(std::size(kNames)); ++type)
        if (name.compare(String(kNames[type]), false) == 0)
            return type;
    return kCompressor;
}

tresult DynamicsComponent::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IDynamicsEditor, iid, object)
    ZYK_QUERY_INTERFACE(IDisplayComponent, iid, object)
    return RemoteComponent::queryInterface(iid, object);
}

// Checks the index for the ratio and threshold calls, which differ only in their first slot. An
// index out of range gives null, and the callers treat that like a role without a parameter.
IParameter* DynamicsComponent::roleAt(int32 first, int32 index) const
{
    return index >= 0 && index < kRoleCount ? roles[first + index] : nullptr;
}

void DynamicsComponent::setClassData(const Attributes& classData)
{
    String typeName;
    classData.getString("dynamicsType", typeName);
    dynamicsType = typeFromName(typeName);
    Object* object = classData.getObject("params");
    auto* params =
        object && object->isKindOf(Attributes::kClass) ? static_cast<Attributes*>(object) : nullptr;
    // Without a "params" list the roles keep what they held. With one, each slot is emptied before
    // its lookup, so a key that is absent or blank clears the role.
    if (!params)
        return;
    for (int32 i = 0; i < kRoleSlots; ++i)
    {
        String name;
        roles[i] = nullptr;
        if (params->getString(kRoleKeys[i], name) && !name.isEmpty())
            roles[i] = findParameter(MutableCString(name));
    }
}

tresult DynamicsComponent::initialize(IUnknown* context)
{
    getParams().setStateAll(true);
    return RemoteComponent::initialize(context);
}

bool DynamicsComponent::isDynamicsParameter(IUnknown* subject) const
{
    // The subject is the parameter's subject interface: compare as parameters.
    const UnknownPtr<IParameter> parameter(subject);
    if (!parameter)
        return false;
    for (IParameter* role : roles)
        if (role && role == parameter.get())
            return true;
    return false;
}

void DynamicsComponent::notify(ISubject* subject, IMessage& message)
{
    // Changes are passed over while displayCount is 0. Several changes before the next tick set
    // the same flag and end in one signal.
    if (displayCount > 0 && message.getID() == CString("changed") && isDynamicsParameter(subject))
    {
        changed = true;
        requestIdle();
    }
    // The base class gets every message, including those handled above.
    RemoteComponent::notify(subject, message);
}

void DynamicsComponent::onIdle()
{
    // The tick is given back at once, so the component rests until the next change. The flag is
    // cleared before signalling, so a change made by an observer during the signal is kept for a
    // later tick.
    releaseIdle();
    if (!changed)
        return;
    changed = false;
    Message dynamicsChanged("dynamicsChanged");
    signal(dynamicsChanged);
}

// index counts within the ratio slots in the order of kRoleKeys: 0 is the base ratio, 1 the low
// and 2 the high one.
void DynamicsComponent::editRatio(bool begin, int32 index)
{
    if (IParameter* parameter = roleAt(kBaseRatio, index); writable(parameter))
        begin ? parameter->beginEdit() : parameter->endEdit();
}

// Here index 0 is the root threshold, 1 the low-mid and 2 the mid-high one.
void DynamicsComponent::editThreshold(bool begin, int32 index)
{
    if (IParameter* parameter = roleAt(kRootThreshold, index); writable(parameter))
        begin ? parameter->beginEdit() : parameter->endEdit();
}

void DynamicsComponent::editKnee(bool begin)
{
    if (IParameter* parameter = roles[kKneeRole]; writable(parameter))
        begin ? parameter->beginEdit() : parameter->endEdit();
}

void DynamicsComponent::setRatio(float value, int32 index)
{
    // A NaN or infinite value is dropped here and never reaches the parameter.
    if (IParameter* parameter = roleAt(kBaseRatio, index); writable(parameter) && std::isfinite(value))
        parameter->setValue(Variant(value), true);
}

void DynamicsComponent::setThreshold(float value, int32 index)
{
    if (IParameter* parameter = roleAt(kRootThreshold, index); writable(parameter) && std::isfinite(value))
        parameter->setValue(Variant(value), true);
}

void DynamicsComponent::setKnee(float value)
{
    if (IParameter* parameter = roles[kKneeRole]; writable(parameter) && std::isfinite(value))
        parameter->setValue(Variant(value), true);
}

float DynamicsComponent::getRatio(int32 index)
{
    IParameter* parameter = roleAt(kBaseRatio, index);
    // A ratio of 1 leaves the level as it is, which makes it a neutral answer for a missing
    // parameter.
    return parameter ? valueOf(parameter) : 1.0f;
}

float DynamicsComponent::getThreshold(int32 index)
{
    IParameter* parameter = roleAt(kRootThreshold, index);
    return parameter ? valueOf(parameter) : -144.0f;
}

float DynamicsComponent::getKnee()
{
    return roles[kKneeRole] ? valueOf(roles[kKneeRole]) : 0.0f;
}

bool DynamicsComponent::isActive()
{
    // A section without an "active" parameter has no switch to turn it off, so it counts as on.
    if (!roles[kActiveRole])
        return true;
    Variant value;
    roles[kActiveRole]->getValue(value);
    return value.asInt() != 0;
}

void DynamicsComponent::getThresholdRange(float& min, float& max)
{
    // The mid-high threshold's limits stand for the whole group. Without that parameter min and
    // max are left untouched, so the caller must set them beforehand.
    IParameter* parameter = roles[kRootThreshold + 2];
    if (!parameter)
        return;
    Variant low, high;
    parameter->getMin(low);
    parameter->getMax(high);
    min = low.asFloat();
    max = high.asFloat();
}

Zyk::IView* DynamicsComponent::createView(const Zyk::CString& name, const Zyk::Variant&,
                                          const Zyk::Rect& bounds)
{
    // A negative mode means the name belongs to no curve display, and no view is made. Otherwise
    // the display receives this component as its IDynamicsEditor and works through the role calls
    // above.
    const int32 mode = ParamDisplay::modeForViewName(name.str());
    if (mode < 0)
        return nullptr;
    return ParamDisplay::handOverView(new DynamicsCurveDisplay(bounds, static_cast<IDynamicsEditor*>(this),
                                                               ParamDisplay::kViewStyle, mode));
}

} // namespace DSPKit
