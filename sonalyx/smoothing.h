// CSmoothing: 1/N-octave smoothing of per-frequency values over a given frequency axis, by a
// forward and a backward one-pole pass whose weight follows the bandwidth at each point.
// Points that hold the missing value are skipped and never changed. Each pass mixes a point
// with its already updated neighbour, so a pass is a chain; several arrays over the same axis
// are swept together so that their chains overlap. Thread-safe by its lock.
#pragma once

#include "platform/base/types.h"

#include <juce_core/juce_core.h>

#include <span>
#include <vector>

namespace sonalyxtransferfunction
{

using Zyk::int32;
using Zyk::uint8;

class CSmoothing
{
public:
    explicit CSmoothing(int32 fraction);
    virtual ~CSmoothing() = default;

    // Copies the axis; entry 0 is unused, as in every per-point array of the engine.
    bool setFrequencies(const float* frequencies, int32 n);
    // Refused unless an axis is loaded and n equals its point count.
    bool apply(double* values, int32 n);
    // The same as apply on each array in turn (the arrays must be distinct), swept together
    // when they miss the same points. Refused as a whole when apply would refuse one. Virtual
    // so that a test can hold a snapshot in the middle of its work.
    virtual bool applyTogether(std::span<double* const> arrays, int32 n);

    int32 pointCount() const;
    float bandwidthFactor() const { return bandwidth; }

private:
    void computeWeights();
    float mixWeight(int32 i, int32 neighbour) const;
    // Valid points in order and, per valid point, the weight of its mix with the valid point
    // below (forward pass) and above (backward pass).
    struct Plan
    {
        std::vector<int32> points;
        std::vector<double> forwardMix;
        std::vector<double> backwardMix;
        std::vector<uint8> gaps; // the missing points it was made for (empty: none)
    };
    // Plans the passes around the marked gaps; over every point when gaps is null.
    void planPasses(const std::vector<uint8>* gaps, int32 n, Plan& plan) const;
    // The plan for the missing points of values; marks them in gaps.
    const Plan& planFor(const double* values, int32 n);
    // The plan for the missing points marked in gaps, of which there are missing.
    const Plan& planGaps(int32 missing, int32 n);

    mutable juce::CriticalSection lock;
    bool weightsStale = true;
    int32 fraction;
    int32 points = 0;
    std::vector<float> frequencies;
    std::vector<float> weights;
    float bandwidth;
    Plan fullPlan; // every point valid, made with the weights
    Plan gapPlan;  // the latest arrays that missed points
    std::vector<uint8> gaps;
};

} // namespace sonalyxtransferfunction
