/*
 * Translates between a normalized value, a level in dB and a position along the meter. The meter
 * law decides the position when its flag is set, else the interpolator if there is one, else a
 * straight line over the range. The mark functions pick a table of levels, keep those inside the
 * range and place them with levelPosition, so marks and readings share one scale.
 */
#include "dspkit/meterscalecurve.h"

#include "dspkit/meterlaw.h"

#include "framework/core/portable/interpolator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace DSPKit
{

namespace
{

// The meters always read the extended law.
constexpr bool kExtended = true;

// The tables must ascend, since visibleMark stops at the first value above the range; marks given
// to setTickMarks need the same order.
constexpr float kDbLawMarks[] = {-72, -48, -36, -24, -12, -6, 0, 6, 10};
constexpr float kLinearTicks[] = {-60, -48, -36, -24, -12, -9, -6, -3, 0, 3, 6, 9, 12, 15, 18, 21, 24};
constexpr float kLinearLabels[] = {-60, -48, -36, -24, -12, 0, 12, 24};

// Whole number nearest to v, halves away from zero.
long nearestWhole(double v)
{
    return std::lround(v);
}

// A NaN reads as the rest end, so no NaN reaches a view.
double clampUnit(double v)
{
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

} // namespace

bool MeterScaleCurve::setRange(float low, float high)
{
    // Nothing is stored before this test has passed, so the limits, the range and its inverse stay
    // in step.
    const float range = std::fabs(high - low);
    if (!std::isfinite(low) || !std::isfinite(high) || !(range > 0.0f))
        return false;
    minLevel = low;
    maxLevel = high;
    levelRange = range;
    levelRangeInverse = 1.0f / range;
    return true;
}

void MeterScaleCurve::setTickMarks(const float* values, int32 n)
{
    ticks.assign(values, values + std::max(n, 0));
}

// Under the law the position depends on the level alone, so a maximum of 6 dB ends at 0.904 (100 -
// 2.4 * 4 = 90.4), not at 1.
double MeterScaleCurve::normalizedToPosition(double n)
{
    n = clampUnit(n);
    const double level = double(minLevel) + double(levelRange) * n;
    if (dbLaw())
        return meterDeflection(level, kExtended) * 0.01;
    if (interpolator)
        return interpolator->toNormalized(float(level));
    return n;
}

double MeterScaleCurve::positionToNormalized(double p)
{
    // The law reaches up to 10 dB whatever the range is, hence the clamp: position 1 with a range
    // of -60 to 6 gives 70 / 66, which becomes 1.
    if (dbLaw())
        return clampUnit((meterLevelFromDeflection(p * 100.0, kExtended) - minLevel) * levelRangeInverse);
    if (interpolator)
        return clampUnit((double(interpolator->toValue(float(p))) - minLevel) * levelRangeInverse);
    return p;
}

double MeterScaleCurve::applyOffset(double from, double to, double position)
{
    return clampUnit(position + (to - from));
}

double MeterScaleCurve::levelPosition(double levelDb) const
{
    if (dbLaw())
        return meterDeflection(levelDb, kExtended) * 0.01;
    const double n = clampUnit((levelDb - minLevel) * levelRangeInverse);
    return const_cast<MeterScaleCurve*>(this)->normalizedToPosition(n);
}

double MeterScaleCurve::positionLevel(double position) const
{
    if (dbLaw())
        return meterLevelFromDeflection(position * 100.0, kExtended);
    // The linear form hands the position back as given, so this clamp is what keeps the level
    // inside the range.
    const double n = clampUnit(const_cast<MeterScaleCurve*>(this)->positionToNormalized(position));
    return levelRange * n + minLevel;
}

// The marks set by the owner win over both built-in choices and serve ticks and labels alike.
bool MeterScaleCurve::markTable(int32 kind, const float*& values, int32& count) const
{
    if (kind != 2 && kind != 3)
        return false;
    if (!ticks.empty())
    {
        values = ticks.data();
        count = int32(ticks.size());
    }
    else if (dbLaw())
    {
        values = kDbLawMarks;
        count = int32(std::size(kDbLawMarks));
    }
    else if (kind == 2)
    {
        values = kLinearTicks;
        count = int32(std::size(kLinearTicks));
    }
    else
    {
        values = kLinearLabels;
        count = int32(std::size(kLinearLabels));
    }
    return true;
}

// The index counts only values inside the range. For -60 to 6 with the law's table, -72 is
// skipped, -48 has index 0 and 6 has index 6.
bool MeterScaleCurve::visibleMark(int32 kind, int32 index, float& value) const
{
    const float* values = nullptr;
    int32 count = 0;
    if (!markTable(kind, values, count))
        return false;
    int32 visible = 0;
    for (int32 i = 0; i < count; ++i)
    {
        if (values[i] < minLevel)
            continue;
        if (values[i] > maxLevel)
        {
            // The extra mark is left out when the previous table value is maxLevel already, which
            // would list it twice.
            const bool extra = (flags & kMarkAtMaximum) && !(i > 0 && values[i - 1] == maxLevel);
            if (extra && visible == index)
            {
                value = maxLevel;
                return true;
            }
            return false;
        }
        if (visible == index)
        {
            value = values[i];
            return true;
        }
        ++visible;
    }
    return false;
}

int32 MeterScaleCurve::countMarks(int32 kind)
{
    // Runs from the rounded minimum up to, but not including, the rounded maximum: -60 to 6 gives
    // 66 marks, -60 to 5.
    if (kind == 1)
        return int32(std::max(0L, nearestWhole(maxLevel) - nearestWhole(minLevel)));
    int32 count = 0;
    float value;
    // Asking visibleMark until it refuses keeps the count in agreement with what getMark finds.
    while (visibleMark(kind, count, value))
        ++count;
    return count;
}

bool MeterScaleCurve::getMark(double& position, char* label, int32 labelSize, int32 kind, int32 index)
{
    double value;
    if (kind == 1)
    {
        if (index < 0 || index >= countMarks(1))
            return false;
        value = double(nearestWhole(minLevel) + index);
    }
    else
    {
        float mark;
        if (index < 0 || !visibleMark(kind, index, mark))
            return false;
        value = mark;
    }
    position = levelPosition(value);
    if (label && labelSize > 0)
        std::snprintf(label, size_t(labelSize), "%ld", nearestWhole(value));
    return true;
}

} // namespace DSPKit
