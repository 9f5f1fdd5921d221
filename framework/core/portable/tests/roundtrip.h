// Sweeps a curve from position to value and back over a range of positions in fine steps.
//
// A curve that is flatter than float resolution somewhere (a power law near its minimum, where
// min + range * p^k absorbs the small term) gives neighbouring positions the same float value, and
// no inverse can tell them apart. There it is enough that the position found gives back the same
// value; such positions are counted apart, and the position error is taken over all others.
#pragma once

#include "framework/core/portable/interpolator.h"

#include <algorithm>
#include <cmath>

struct RoundTripResult
{
    float worstPositionError = 0.f;
    int positions = 0;
    int indistinct = 0;            // positions whose value the curve cannot resolve (see above)
    float highestIndistinct = 0.f; // the upper end of the flat region
};

inline RoundTripResult sweepRoundTrip(const Core::Interpolator& curve, float from = 0.f, float to = 1.f)
{
    constexpr int kSteps = 20000;
    RoundTripResult result;
    for (int i = 0; i <= kSteps; i++)
    {
        const float position = from + (to - from) * float(i) / kSteps;
        const float value = curve.toValue(position);
        const float back = curve.toNormalized(value);
        const float error = std::fabs(back - position);
        result.positions++;
        if (error > 1e-6f && curve.toValue(back) == value && curve.toValue((position + back) / 2) == value)
        {
            result.indistinct++;
            result.highestIndistinct = std::max(result.highestIndistinct, position);
        }
        else
            result.worstPositionError = std::max(result.worstPositionError, error);
    }
    return result;
}
