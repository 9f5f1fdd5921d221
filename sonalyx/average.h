// Per-point averagers: each folds frames of per-frequency values into one output array,
// skipping points that carry the missing value. A measurement module installs clones of a
// prototype, one per averaged quantity. Each averager has its own lock, so the module's thread
// may add frames while another thread reads the output.
#pragma once

#include "platform/base/types.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace sonalyxtransferfunction
{

using Zyk::int32;
using Zyk::uint8;

class IAverage
{
public:
    virtual ~IAverage();
    // A new, empty averager of the same kind and configuration; null when memory is exhausted.
    virtual IAverage* clone() const = 0;
    // True when the point holds a value (or lies beyond the point count, or nothing was added).
    virtual bool isValid(int32 point) const;

    // Ignores a null array or n <= 0. A frame of a different point count discards all earlier
    // averages first. With a mask of n entries, a point from 1 on whose entry is 0 counts as
    // missing, as if the frame held the missing value there (saves the caller a masked copy).
    void addFrame(const double* values, int32 n, const uint8* valid = nullptr);
    // Back to empty: every point missing, counters zero.
    void clear();
    // The output, owned by the averager; null before the first frame.
    const double* output() const;
    int32 pointCount() const;

protected:
    // Folds one frame of pointCount() values into outputValues, skipping missing points and
    // those the mask (if any) marks invalid; called under the lock.
    virtual void add(const double* values, const uint8* valid) = 0;
    virtual void reset() = 0;

    // Resizes a counter array to the point count, zeroed, when its length differs.
    void fitCounts(std::vector<int32>& counts) const;

    int32 points = 0;
    std::vector<double> outputValues;
    mutable juce::CriticalSection lock;
};

// Fills every slot with a clone of the prototype and deletes the prototype. A null prototype
// empties the slots; when a clone fails, all slots are emptied and the answer is false.
bool installAveragerClones(std::span<std::unique_ptr<IAverage>> slots, IAverage* prototype);

// Cumulative mean of every frame so far.
class CAverageInfinite : public IAverage
{
public:
    IAverage* clone() const override;

protected:
    void add(const double* values, const uint8* valid) override;
    void reset() override;

private:
    std::vector<int32> counts;
};

// A cumulative mean over the first min(N, 16) frames, then two cascaded one-pole smoothers
// with time constants of about N/2 and N frames.
class CAverageVariable : public IAverage
{
public:
    explicit CAverageVariable(int32 length);
    IAverage* clone() const override;
    int32 length() const { return averageLength; }

protected:
    void add(const double* values, const uint8* valid) override;
    void reset() override;

private:
    // The smoothers' step for the points past the cumulative stage, and the whole step for
    // the points still in it.
    void smoothCounted(const double* values, const uint8* valid);
    void addCumulative(const double* values, const uint8* valid);
    void restartCounting();

    int32 averageLength;
    int32 threshold;
    float alpha1;
    float alpha2;
    // The points still in the cumulative stage, ascending; empty once every point has left it.
    std::vector<int32> counting;
    std::vector<int32> counts;
    std::vector<double> firstStage;
};

// Moving average over the last L frames of each point.
class CAverageFIFO : public IAverage
{
public:
    explicit CAverageFIFO(int32 length);
    IAverage* clone() const override;

protected:
    void add(const double* values, const uint8* valid) override;
    void reset() override;

private:
    // The last values of one point, newest first.
    struct CBufferFIFO
    {
        std::deque<double> values;
    };

    int32 fifoLength;
    std::vector<CBufferFIFO> fifos;
};

} // namespace sonalyxtransferfunction
