// CSmoothing: 1/N-octave smoothing of per-frequency values over a given frequency axis, by a
// forward and a backward one-pole pass whose weight follows the bandwidth at each point.
// Points that hold the missing value are skipped and never changed. Thread-safe by its lock.
#pragma once

#include "platform/base/types.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sonalyxtransferfunction
{

using Zyk::int32;

class CSmoothing
{
public:
    explicit CSmoothing(int32 fraction);

    // Copies the axis; entry 0 is unused, as in every per-point array of the engine.
    bool setFrequencies(const float* frequencies, int32 n);
    // Refused unless an axis is loaded and n equals its point count.
    bool apply(double* values, int32 n);

    int32 pointCount() const;
    float bandwidthFactor() const { return bandwidth; }

private:
    void computeWeights();
    float mixWeight(int32 i, int32 neighbour) const;

    mutable juce::CriticalSection lock;
    bool weightsStale = true;
    int32 fraction;
    int32 points = 0;
    std::vector<float> frequencies;
    std::vector<float> weights;
    float bandwidth;
};

} // namespace sonalyxtransferfunction
