/*
 * Maps a parameter's normalized value to its wire value and back. Each mapping gathers the bipolar
 * and reversed states as flags, wraps the curve in a CurveBinding and hands both to qxnet. Nothing
 * is cached, so a changed state or curve counts from the next call.
 */
#include "componenttree/wire/remoteparamvalue.h"

#include "platform/base/iparameter.h"
#include "platform/qxnet/remotevalue.h"

#include <algorithm>
#include <cmath>

namespace Vantorin::QX
{

using namespace Zyk;

namespace
{

double toCurve(void* context, double x)
{
    return static_cast<IParamCurve*>(context)->normalizedToPosition(x);
}

double fromCurve(void* context, double x)
{
    return static_cast<IParamCurve*>(context)->positionToNormalized(x);
}

// The parameter's curve in the form of the wire mapping; curve stays null without one.
struct CurveBinding
{
    RemoteValueCurve function;
    // Points into this same object once set, so a binding must stay where it was built: a copy
    // would still point at the first one's function.
    const RemoteValueCurve* curve = nullptr;

    explicit CurveBinding(const IParameter* parameter)
    {
        IParamCurve* held = parameter ? parameter->getCurve() : nullptr;
        if (!held)
            return;
        function = {toCurve, fromCurve, held};
        curve = &function;
    }
};

} // namespace

RemoteParamValue::RemoteParamValue(IParameter* parameter) : parameter(parameter) {}

RemoteParamValue::~RemoteParamValue() = default;

uint32 RemoteParamValue::stateFlags() const
{
    if (!parameter)
        return 0;
    uint32 flags = 0;
    if (parameter->getState(IParameter::kBipolar))
        flags |= kRemoteFlagBipolar;
    if (parameter->getState(IParameter::kReverse))
        flags |= kRemoteFlagReversed;
    return flags;
}

double RemoteParamValue::toRemote(double normalized) const
{
    CurveBinding binding(parameter);
    return toRemoteValue(normalized, stateFlags(), binding.curve);
}

double RemoteParamValue::fromRemote(double value) const
{
    CurveBinding binding(parameter);
    return fromRemoteValue(value, stateFlags(), binding.curve);
}

double RemoteParamValue::getRemote() const
{
    return parameter ? toRemote(parameter->getNormalized()) : 0.0;
}

bool RemoteParamValue::setRemote(double value, bool notify)
{
    // Finiteness is tested before clamping because std::clamp lets a NaN through.
    if (!parameter || !std::isfinite(value))
        return false;
    // A wire value of 1.3 is mapped as 1.0. The result is checked and clamped again, as a curve
    // may return something outside 0..1 or not finite.
    double normalized = fromRemote(std::clamp(value, 0.0, 1.0));
    if (!std::isfinite(normalized))
        return false;
    parameter->setNormalized(float(std::clamp(normalized, 0.0, 1.0)), notify);
    return true;
}

} // namespace Vantorin::QX
