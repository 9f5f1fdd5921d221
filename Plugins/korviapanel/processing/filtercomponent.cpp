/*
 * Keeps an on/off parameter in step with a filter frequency, where the frequency's minimum means
 * off. A frequency change reaches notify(), and updateOnState() derives "on" from it; switching
 * "on" off in paramChanged() moves the frequency instead. The two paths meet without
 * contradiction, because the minimum written by one is read as off by the other.
 */
#include "Plugins/korviapanel/processing/filtercomponent.h"

#include "platform/base/observer.h"
#include "platform/zyktext/variant.h"

#include <cstring>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(FilterComponent, DSPKit::EQComponent)

namespace
{

bool sameValue(IParameter* parameter, const Variant& other)
{
    Variant value;
    parameter->getValue(value);
    return value.asDouble() == other.asDouble();
}

} // namespace

FilterComponent::FilterComponent()
{
    onParam = getParams().addParam(CString("on"), kTagOn);
    if (onParam)
    {
        onParam->setDefault(Variant(int32(1)));
        onParam->setValue(Variant(int32(1)), false);
    }
}

// frequencyParam stays null and observing false until the copy is initialised, so it does not
// remove an observer it never added.
FilterComponent::FilterComponent(const FilterComponent& other) : EQComponent(other)
{
    onParam = findParameter(CString("on"));
}

FilterComponent::~FilterComponent()
{
    if (observing)
        ISubject::removeObserver(frequencyParam, this);
}

tresult FilterComponent::initialize(IUnknown* context)
{
    frequencyParam = getParameterByTag(kTagFrequency);
    // The flag keeps a repeated initialize() from registering twice, as the destructor removes the
    // observer once.
    if (frequencyParam && !observing)
    {
        ISubject::addObserver(frequencyParam, this);
        observing = true;
    }
    updateOnState();
    return EQComponent::initialize(context);
}

void FilterComponent::updateOnState()
{
    if (!frequencyParam || !onParam)
        return;
    Variant minimum;
    frequencyParam->getMin(minimum);
    // With a minimum of 20, a frequency of 20 gives 0 and one of 80 gives 1. The comparison is
    // exact, so the slightest step above the minimum counts as on.
    onParam->setValue(Variant(int32(sameValue(frequencyParam, minimum) ? 0 : 1)), true);
}

bool FilterComponent::paramChanged(IParameter* parameter)
{
    if (parameter && parameter == onParam && frequencyParam)
    {
        Variant on;
        onParam->getValue(on);
        if (on.asInt() == 0)
        {
            Variant minimum;
            frequencyParam->getMin(minimum);
            frequencyParam->setValue(minimum, true);
        }
    }
    return EQComponent::paramChanged(parameter);
}

void FilterComponent::notify(ISubject* subject, IMessage& message)
{
    if (frequencyParam && std::strcmp(message.getID().str(), "changed") == 0 &&
        UnknownPtr<IParameter>(subject).get() == frequencyParam)
        updateOnState();
    EQComponent::notify(subject, message);
}

} // namespace Vantorin::Quillon
