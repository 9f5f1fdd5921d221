/*
 * Converts between a parameter's normalized value and its control's position, through fixed square
 * and root formulas or through a named interpolator. InterpolatorCurve goes by way of real values:
 * its interpolator turns positions into values and its linear curve turns those into normalized
 * ones, so both must cover the same range. The two pointers are set or null together, which lets
 * the mappings test only one of them. ParamCurveFactory builds such curves by name, after which
 * the caller sets the range.
 */
#include "framework/components/paramcurve.h"

#include "platform/zyktext/cstring.h"
#include "framework/core/portable/interpolator.h"

#include <algorithm>
#include <cmath>

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(ParamCurve, Object)
ZYK_DEFINE_CLASS_HIDDEN(ConcaveCurve, ParamCurve)
ZYK_DEFINE_CLASS_HIDDEN(ConvexCurve, ParamCurve)
ZYK_DEFINE_CLASS_HIDDEN(InterpolatorCurve, ParamCurve)

tresult ParamCurve::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IParamCurve, iid, object)
    return Object::queryInterface(iid, object);
}

double ParamCurve::applyOffset(double from, double to, double position)
{
    // The travel is added first and the sum clamped: a move from 0.2 to 0.5 takes 0.9 to 1.2,
    // which ends at 1.
    return std::clamp(to - from + position, 0.0, 1.0);
}

double ConcaveCurve::normalizedToPosition(double normalized)
{
    // Undoes the square in positionToNormalized: 0.25 gives 0.5. A negative input would give NaN.
    return std::pow(normalized, 0.5);
}

double ConvexCurve::positionToNormalized(double position)
{
    return 1 - (1 - position) * (1 - position);
}

double ConvexCurve::normalizedToPosition(double normalized)
{
    // Undoes positionToNormalized: position 0.5 becomes 1 - 0.25 = 0.75 there, and 0.75 becomes 1
    // - 0.5 = 0.5 here.
    return 1 - std::pow(1 - normalized, 0.5);
}

InterpolatorCurve::InterpolatorCurve() = default;

InterpolatorCurve::InterpolatorCurve(Core::Interpolator* interpolator)
{
    setInterpolator(interpolator);
}

InterpolatorCurve::InterpolatorCurve(const InterpolatorCurve& other)
    : ParamCurve(other), interpolator(other.interpolator), linear(other.linear)
{
    if (!other.interpolator || !other.interpolator->getName())
        return; // nothing to copy by name: share, counted by the shared pointers
    std::unique_ptr<Core::Interpolator> copy =
        Core::Interpolator::createInterpolator(other.interpolator->getName());
    // A name that creates nothing leaves the pointers shared, as the initializer list set them.
    if (!copy)
        return;
    copy->setRange(other.interpolator->getMin(), other.interpolator->getMax(), other.interpolator->getMid());
    interpolator = std::move(copy);
    linear = std::make_shared<Core::LinearInterpolator>(interpolator->getMin(), interpolator->getMax());
}

InterpolatorCurve::~InterpolatorCurve() = default;

void InterpolatorCurve::setInterpolator(Core::Interpolator* newInterpolator)
{
    interpolator.reset(newInterpolator);
    // Dropped before the test below, so that a null argument leaves both pointers empty.
    linear.reset();
    if (interpolator)
        linear = std::make_shared<Core::LinearInterpolator>(interpolator->getMin(), interpolator->getMax());
}

void InterpolatorCurve::setRange(float min, float max, float mid)
{
    if (interpolator)
        interpolator->setRange(min, max, mid);
    if (linear)
        linear->setRange(min, max, 1.f);
}

double InterpolatorCurve::getMid() const
{
    return interpolator ? interpolator->getMid() : 0.0;
}

double InterpolatorCurve::positionToNormalized(double position)
{
    if (!interpolator)
        return 0.0;
    return linear->toNormalized(interpolator->toValue(float(position)));
}

double InterpolatorCurve::normalizedToPosition(double normalized)
{
    if (!interpolator)
        return 0.0;
    return interpolator->toNormalized(linear->toValue(float(normalized)));
}

double InterpolatorCurve::applyOffset(double from, double to, double position)
{
    if (!interpolator)
        return ParamCurve::applyOffset(from, to, position);
    // The offset is added in values, not in positions, so the same drag changes the value equally
    // on steep and flat parts of the curve.
    const float moved = interpolator->toValue(float(to)) - interpolator->toValue(float(from)) +
                        interpolator->toValue(float(position));
    return interpolator->toNormalized(moved);
}

const char* InterpolatorCurve::getName()
{
    return interpolator ? interpolator->getName() : nullptr;
}

ParamCurveFactory& ParamCurveFactory::instance()
{
    static ParamCurveFactory factory;
    return factory;
}

IParamCurve* ParamCurveFactory::createCurve(const CString& name) const
{
    std::unique_ptr<Core::Interpolator> interpolator = Core::Interpolator::createInterpolator(name.str());
    if (!interpolator)
        return nullptr;
    return new InterpolatorCurve(interpolator.release());
}

} // namespace Zyk
