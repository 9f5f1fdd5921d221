/*
 * Keeps one double within a range and maps it along a straight line to and from a 0..1 position.
 * New values are rounded to single precision and bounded by boundValue before storeValue keeps
 * them, while the bounds themselves stay in double precision. Stepping moves through display
 * positions and reads the position back to see whether it changed. Text goes to the formatter
 * first, then is handled as a plain number.
 */
#include "framework/components/floatparam.h"

#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zyk
{

ZYK_DEFINE_CLASS(FloatParam, Parameter)
ZYK_DEFINE_CLASS_UID(FloatParam, 0xF548B970, 0xE58B, 0x43DE, 0xA9, 0xFE, 0x12, 0x1D, 0x43, 0x78, 0xBC, 0xC5)

namespace
{

// Rounded to single precision; beyond the single-precision range an infinity of the same sign
// (the plain conversion would be undefined there), so bounding still places it at an end.
double toSinglePrecision(double x)
{
    if (std::fabs(x) > double(std::numeric_limits<float>::max()))
        return std::copysign(std::numeric_limits<double>::infinity(), x);
    return double(float(x));
}

} // namespace

FloatParam::FloatParam(double min, double max, const CString& name)
    : Parameter(name), min(min), max(max), value(min), defaultValue(min)
{
}

void FloatParam::getValue(Variant& result) const
{
    result = Variant(value);
}

void FloatParam::getMin(Variant& result) const
{
    result = Variant(min);
}

void FloatParam::getMax(Variant& result) const
{
    result = Variant(max);
}

void FloatParam::setMin(const Variant& newMin)
{
    // A NaN bound would make later comparisons with it false, so it would hold nothing back.
    if (isNotANumber(newMin))
        return;
    const double bound = newMin.asDouble();
    if (bound == min)
        return;
    // Replaced before setValue, because bounding reads min: a value of 3 under a new min of 5
    // becomes 5.
    min = bound;
    if (value < min)
        setValue(Variant(value), false);
    else
        signalChanged();
}

void FloatParam::setMax(const Variant& newMax)
{
    if (isNotANumber(newMax))
        return;
    const double bound = newMax.asDouble();
    if (bound == max)
        return;
    max = bound;
    if (value > max)
        setValue(Variant(max), false);
    else
        signalChanged();
}

void FloatParam::getDefault(Variant& result) const
{
    result = Variant(defaultValue);
}

void FloatParam::setDefault(const Variant& newDefault)
{
    if (isNotANumber(newDefault))
        return;
    defaultValue = newDefault.asDouble();
}

void FloatParam::boundValue(Variant& result, const Variant& input) const
{
    double bounded = toSinglePrecision(input.asDouble());
    // Min is applied last and so wins when the bounds cross: min 20 and max 10 turn 15 into 20.
    if (bounded > max)
        bounded = max;
    if (bounded < min)
        bounded = min;
    result = Variant(bounded);
}

bool FloatParam::isStoredValue(const Variant& bounded) const
{
    return bounded.asDouble() == value;
}

void FloatParam::storeValue(const Variant& bounded)
{
    value = bounded.asDouble();
}

bool FloatParam::setStepCount(int32 count)
{
    // step divides by this count.
    if (count == 0)
        return false;
    stepCount = count;
    return true;
}

float FloatParam::toNormalized(const Variant& input) const
{
    // An empty range would divide by zero below.
    if (max == min)
        return 0.f;
    const double x = toSinglePrecision(input.asDouble());
    if (x <= min)
        return 0.f;
    return float((x - min) / (max - min));
}

void FloatParam::fromNormalized(Variant& result, float normalized) const
{
    // Inverse of toNormalized, without clamping: in -12..12, 0.75 gives 6.
    result = Variant(double(normalized) * (max - min) + min);
}

void FloatParam::step(int32 direction)
{
    const double position = toPosition(*this, getNormalized());
    if ((direction > 0 && position >= 1) || (direction < 0 && position <= 0))
        return;
    const float stepSize = (1.f / float(getStepCount())) * float(direction);
    // A second try with a doubled step where the curve or rounding swallowed the first.
    for (int32 i = 1; i <= 2; ++i)
    {
        // Both tries start from the position read at the top: with 100 steps, going up from 0.5,
        // the first aims at 0.51 and the second at 0.52.
        const double target = std::clamp(position + double(float(i) * stepSize), 0.0, 1.0);
        setNormalized(float(fromPosition(*this, target)), true);
        if (toPosition(*this, getNormalized()) != position)
            return;
    }
}

void FloatParam::toString(String& text, const Variant& input) const
{
    text.empty();
    if (formatValue(text, input))
        return;
    if (input.getType() == Variant::kFloat)
        text.appendFloatValue(input.asDouble(), 2);
    else
        input.toString(text);
}

void FloatParam::fromString(const String& text, bool update)
{
    if (scanWithFormatter(text, update))
        return;
    double number = 0;
    // Text that does not parse leaves the value as it was.
    if (text.getFloatValue(number))
        setValue(Variant(number), update);
}

} // namespace Zyk
