/*
 * Maps control positions to values and back along straight, logarithmic, power-law and
 * table-driven curves, and creates curves by name from a list that starts with three of them. The
 * derived curves share one shape: both directions return 0 for an unusable range, clamp their
 * input, then apply the mapping or its inverse, and a computed position leaves through
 * boundedPosition. Interpolator itself passes numbers through unchanged. Bounds are stored by
 * setRange as given and checked at each conversion, so a bad range shows up as zeros, not as a
 * failed call.
 */
#include "framework/core/portable/interpolator.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace Core
{

namespace
{

// Base-2 logarithms are taken through the natural logarithm with this single-precision factor,
// as the mixer does.
constexpr float kLog2OfE = 1.442695f;

float naturalLog(float x)
{
    return float(std::log(double(x)));
}

struct RegistryEntry
{
    const char* name;
    Interpolator::CreateFunction create;
};

template <class T>
Interpolator* createDefault()
{
    return new (std::nothrow) T;
}

// Created on first use (registrations run from static initialisers of other object files) and
// kept until exit; the curves it creates belong to their callers.
std::vector<RegistryEntry>& registry()
{
    static std::vector<RegistryEntry> entries{
        {"linear", &createDefault<LinearInterpolator>},
        {"log", &createDefault<LogInterpolator>},
        {"zoom", &createDefault<ZoomInterpolator>},
    };
    return entries;
}

} // namespace

//------------------------------------------------------------------------------------------------
// Interpolator
//------------------------------------------------------------------------------------------------

void Interpolator::setRange(float newMin, float newMax, float newMid)
{
    min = newMin;
    max = newMax;
    mid = newMid;
}

float Interpolator::toValue(float position) const
{
    return position;
}

float Interpolator::toNormalized(float value) const
{
    return value;
}

bool Interpolator::hasUsableRange() const
{
    // A NaN bound fails the comparison below, and finite bounds whose difference overflows, such
    // as -3e38 and 3e38, fail the finite test.
    const float range = max - min;
    return range > 0.f && std::isfinite(range);
}

// Written as "not below" so that NaN lands on the upper end instead of passing through.
float Interpolator::clampPosition(float position) const
{
    if (position < 0.f)
        return 0.f;
    if (!(position < 1.f))
        return 1.f;
    return position;
}

float Interpolator::clampValue(float value) const
{
    if (value < min)
        return min;
    if (!(value < max))
        return max;
    return value;
}

// A NaN value given to a curve's toNormalized does not arrive here as NaN: clampValue has already
// turned it into max, which LinearInterpolator maps to 1.
float Interpolator::boundedPosition(float position)
{
    if (!(position > 0.f))
        return 0.f;
    return position < 1.f ? position : 1.f;
}

void Interpolator::registerInterpolator(const char* name, CreateFunction create)
{
    registry().push_back({name, create});
}

std::unique_ptr<Interpolator> Interpolator::createInterpolator(const char* name)
{
    if (!name || !*name)
        return nullptr;
    // The first entry with the name decides, even when its create function gives null; later
    // entries are not tried.
    for (const RegistryEntry& entry : registry())
    {
        if (entry.name && std::strcmp(entry.name, name) == 0)
        {
            std::unique_ptr<Interpolator> curve(entry.create ? entry.create() : nullptr);
            // Takes the entry's text, not the caller's, which may not live as long as the curve.
            if (curve)
                curve->name = entry.name;
            return curve;
        }
    }
    return nullptr;
}

//------------------------------------------------------------------------------------------------
// LinearInterpolator
//------------------------------------------------------------------------------------------------

LinearInterpolator::LinearInterpolator(float min, float max)
{
    Interpolator::setRange(min, max, 1.f);
}

float LinearInterpolator::toValue(float position) const
{
    if (!hasUsableRange())
        return 0.f;
    // For -60..12, position 0.5 gives -60 + 0.5 * 72 = -24; toNormalized turns -24 back into 36 /
    // 72 = 0.5.
    return min + clampPosition(position) * (max - min);
}

float LinearInterpolator::toNormalized(float value) const
{
    if (!hasUsableRange())
        return 0.f;
    return boundedPosition((clampValue(value) - min) / (max - min));
}

//------------------------------------------------------------------------------------------------
// LogInterpolator
//------------------------------------------------------------------------------------------------

bool LogInterpolator::hasUsableLogRange() const
{
    return hasUsableRange() && min > 0.f;
}

float LogInterpolator::toValue(float position) const
{
    if (!hasUsableLogRange())
        return 0.f;
    const float low = naturalLog(min) * kLog2OfE;
    const float high = naturalLog(max) * kLog2OfE;
    // Moving evenly through the exponent makes the midpoint the geometric mean: for 100..10000 the
    // exponents run from about 6.644 to 13.288, halfway is 9.966, and 2^9.966 is about 1000.
    const float exponent = low + clampPosition(position) * (high - low);
    return float(std::pow(2.0, double(exponent)));
}

float LogInterpolator::toNormalized(float value) const
{
    if (!hasUsableLogRange())
        return 0.f;
    const float low = naturalLog(min) * kLog2OfE;
    const float high = naturalLog(max) * kLog2OfE;
    const float inverseSpan = 1.f / (high - low);
    // Bounds so close that their logarithms round to one float leave no scale between them.
    if (!(high > low) || !std::isfinite(inverseSpan))
        return 0.f;
    return boundedPosition((naturalLog(clampValue(value)) * kLog2OfE - low) * inverseSpan);
}

//------------------------------------------------------------------------------------------------
// ZoomInterpolator
//------------------------------------------------------------------------------------------------

ZoomInterpolator::ZoomInterpolator(float min, float max, float exponent)
{
    ZoomInterpolator::setRange(min, max, exponent);
}

void ZoomInterpolator::setRange(float newMin, float newMax, float exponent)
{
    if (!(exponent > 0.f) || !std::isfinite(exponent))
        exponent = 1.f;
    Interpolator::setRange(newMin, newMax, exponent);
    // inverseExponent and mid must change together, or toValue and toNormalized stop being
    // inverses of each other.
    inverseExponent = 1.f / exponent;
}

float ZoomInterpolator::toValue(float position) const
{
    if (!hasUsableRange())
        return 0.f;
    // With 0..100 and exponent 2, position 0.25 gives 100 * 0.25^0.5 = 50, and toNormalized turns
    // 50 into 0.5^2 = 0.25.
    return min + (max - min) * std::pow(clampPosition(position), inverseExponent);
}

float ZoomInterpolator::toNormalized(float value) const
{
    if (!hasUsableRange())
        return 0.f;
    return boundedPosition(std::pow((clampValue(value) - min) / (max - min), mid));
}

//------------------------------------------------------------------------------------------------
// SegmentInterpolator
//------------------------------------------------------------------------------------------------

SegmentInterpolator::SegmentInterpolator(int32_t count, const Point* table) : points(table), count(count)
{
    // The range comes from the table's first and last points. Without a table count becomes 0,
    // which keeps the loops below from reading through the pointer.
    if (count > 0 && table)
        Interpolator::setRange(table[0].y, table[count - 1].y, 1.f);
    else
        this->count = 0;
}

float SegmentInterpolator::toValue(float position) const
{
    if (!hasUsableRange())
        return 0.f;
    position = clampPosition(position);
    // The first segment that ends at or after the position is used. With points (0, 0), (0.5, 10),
    // (1, 100), position 0.75 skips the first segment and gives 10 + 0.25 / 0.5 * 90 = 55.
    for (int32_t i = 0; i < count - 1; i++)
    {
        const Point& from = points[i];
        const Point& to = points[i + 1];
        if (to.x >= position)
        {
            // A vertical step in the table has no inner points; its upper end stands for it.
            if (!(to.x > from.x))
                return to.y;
            return from.y + (position - from.x) / (to.x - from.x) * (to.y - from.y);
        }
    }
    // Reached, for instance, when the table ends before the position; max is the last table value
    // unless setRange has changed it.
    return max;
}

float SegmentInterpolator::toNormalized(float value) const
{
    if (!hasUsableRange())
        return 0.f;
    value = clampValue(value);
    for (int32_t i = 0; i < count - 1; i++)
    {
        const Point& from = points[i];
        const Point& to = points[i + 1];
        if (to.y >= value)
        {
            // A flat segment would divide by zero, so the position at its end is returned: a table
            // starting (0, 0), (0.5, 0) maps 0 to 0.5.
            if (!(to.y > from.y))
                return to.x;
            // A minimum set below the table's first value reaches past its first point.
            return boundedPosition(from.x + (value - from.y) / (to.y - from.y) * (to.x - from.x));
        }
    }
    // Reached, for instance, when setRange has raised max above the table's last value.
    return 1.f;
}

} // namespace Core
