/*
 * Folds frames of per-point values into one running output array, with a cumulative, a smoothed
 * and a moving-window variant. A frame enters through addFrame, which takes the lock, fits
 * outputValues to the frame's length and passes the values to the variant's add. Per-point state
 * such as counts or windows is sized inside add, which compares it with the point count and starts
 * over on a mismatch. A skipped point keeps both its state and its last output. clear empties the
 * variant's state through reset and then marks the outputs missing.
 */
#include "sonalyx/average.h"

#include "sonalyx/signaltools.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <new>

namespace sonalyxtransferfunction
{

namespace
{
constexpr int32 kCountLimit = std::numeric_limits<int32>::max();
constexpr int32 kMaxCumulativeFrames = 16;

// Whether point k of a frame is left out: missing, or marked invalid by the mask.
bool isSkipped(const double* values, const uint8* valid, int32 k)
{
    // The mask is consulted from point 1 on, so point 0 is skipped only when its value is missing.
    return values[k] == kMissingValue || (valid && k > 0 && !valid[k]);
}

// One step of the cumulative mean with the frame count as a 32-bit float.
double cumulativeMean(double mean, double x, int32 count)
{
    // The count includes x and must be at least 1. With a mean of 3 over two frames and x = 6,
    // count is 3 and the result is 2/3 * 3 + 6/3 = 4.
    const float c = float(count);
    return (c - 1.0f) / c * mean + x / c;
}
} // namespace

IAverage::~IAverage() = default;

bool installAveragerClones(std::span<std::unique_ptr<IAverage>> slots, IAverage* prototype)
{
    // The old averagers go first, even when the prototype is null, so the prototype must not be
    // owned by one of the slots.
    for (auto& slot : slots)
        slot.reset();
    if (!prototype)
        return true;
    // Ownership is taken here, so the prototype is deleted on both the success and the failure
    // return.
    std::unique_ptr<IAverage> owned(prototype);
    for (auto& slot : slots)
    {
        slot.reset(owned->clone());
        if (!slot)
        {
            for (auto& filled : slots)
                filled.reset();
            return false;
        }
    }
    return true;
}

bool IAverage::isValid(int32 point) const
{
    const juce::ScopedLock guard(lock);
    if (point < 0 || point >= points || outputValues.empty())
        return true;
    return outputValues[size_t(point)] != kMissingValue;
}

void IAverage::addFrame(const double* values, int32 n, const uint8* valid)
{
    if (!values || n <= 0)
        return;
    const juce::ScopedLock guard(lock);
    // Changing points is what makes the variant's add discard its own state, since its arrays no
    // longer match.
    if (outputValues.empty() || n != points)
    {
        outputValues.assign(size_t(n), kMissingValue);
        points = n;
    }
    add(values, valid);
}

void IAverage::clear()
{
    // The point count and the array length survive; only the contents go back to empty.
    const juce::ScopedLock guard(lock);
    reset();
    std::fill(outputValues.begin(), outputValues.end(), kMissingValue);
}

const double* IAverage::output() const
{
    // Later frames of the same length and clear write into the same array, so the pointer stays
    // valid across them. A frame of another length may move the array.
    const juce::ScopedLock guard(lock);
    return outputValues.empty() ? nullptr : outputValues.data();
}

int32 IAverage::pointCount() const
{
    const juce::ScopedLock guard(lock);
    return points;
}

void IAverage::fitCounts(std::vector<int32>& counts) const
{
    if (counts.size() != size_t(points))
        counts.assign(size_t(points), 0);
}

IAverage* CAverageInfinite::clone() const
{
    return new (std::nothrow) CAverageInfinite();
}

void CAverageInfinite::add(const double* values, const uint8* valid)
{
    fitCounts(counts);
    for (int32 k = 0; k < points; ++k)
    {
        const double x = values[k];
        if (isSkipped(values, valid, k))
            continue;
        int32& c = counts[size_t(k)];
        ++c;
        // The first value is stored directly because the output still holds the missing marker,
        // which must not enter a mean.
        if (c == 1)
        {
            outputValues[size_t(k)] = x;
            continue;
        }
        // Restarting at 1 keeps the next increment from overflowing. The old mean then has weight
        // 0, so averaging begins again from x.
        if (c == kCountLimit)
            c = 1;
        outputValues[size_t(k)] = cumulativeMean(outputValues[size_t(k)], x, c);
    }
}

void CAverageInfinite::reset()
{
    std::fill(counts.begin(), counts.end(), 0);
}

// The gains are 2/(N/2) and 2/N with an integer half; the conditions avoid a division by zero. N =
// 32 gives 16 cumulative frames and gains of 0.125 and 0.0625.
CAverageVariable::CAverageVariable(int32 length)
    : averageLength(length), threshold(std::min(length, kMaxCumulativeFrames)),
      alpha1(length / 2 > 0 ? 2.0f / float(length / 2) : 1.0f),
      alpha2(length > 0 ? 2.0f / float(length) : 1.0f)
{
}

IAverage* CAverageVariable::clone() const
{
    return new (std::nothrow) CAverageVariable(averageLength);
}

void CAverageVariable::add(const double* values, const uint8* valid)
{
    if (counts.size() != size_t(points))
    {
        counts.assign(size_t(points), 0);
        restartCounting();
    }
    if (firstStage.size() != size_t(points))
        firstStage.assign(size_t(points), 0.0);
    // Two passes: the smoothers over the points past the cumulative stage without a branch per
    // point, then the points still counting (points that stay invalid stay among them).
    smoothCounted(values, valid);
    // This pass has to come second. It raises a point's count past the threshold and smooths it in
    // the same frame, so running it first would let smoothCounted fold that value in twice.
    if (!counting.empty())
        addCumulative(values, valid);
}

void CAverageVariable::restartCounting()
{
    // Goes together with zeroing counts: every point is listed again, in ascending order.
    counting.resize(counts.size());
    for (size_t k = 0; k < counting.size(); ++k)
        counting[k] = int32(k);
}

void CAverageVariable::addCumulative(const double* values, const uint8* valid)
{
    // Everything the loop reads besides the arrays is held in locals: stores through the
    // arrays would otherwise make the compiler reload the members at every point.
    const int32 cumulativeFrames = threshold;
    const double a1 = double(alpha1);
    const double a2 = double(alpha2);
    const double keep1 = 1.0 - a1;
    const double keep2 = 1.0 - a2;
    int32* const count = counts.data();
    double* const output = outputValues.data();
    double* const stage = firstStage.data();
    // The list is compacted as points leave the cumulative stage.
    size_t kept = 0;
    // Compaction works in place because kept never runs ahead of the read position. If point 1
    // leaves {0, 1, 2}, the list becomes {0, 2}.
    for (const int32 k : counting)
    {
        int32 c = count[k];
        // Past the cumulative stage the count no longer matters: it stays where it is, and
        // the first pass has folded the point in.
        if (c > cumulativeFrames)
            continue;
        if (isSkipped(values, valid, k))
        {
            counting[kept++] = k;
            continue;
        }
        const double x = values[k];
        count[k] = ++c;
        if (c <= cumulativeFrames)
        {
            // Both stages follow the mean, so the smoothers later start from it rather than from
            // zero.
            const double out = c == 1 ? x : cumulativeMean(output[k], x, c);
            output[k] = out;
            stage[k] = out;
            counting[kept++] = k;
        }
        else
        {
            // The first value beyond the threshold is already smoothed. For N = 8, a mean of 10
            // and x = 18, s is 0.5 * 10 + 0.5 * 18 = 14 and the output is 0.25 * 14 + 0.75 * 10 =
            // 11.
            const double s = keep1 * stage[k] + a1 * x;
            stage[k] = s;
            output[k] = a2 * s + keep2 * output[k];
        }
    }
    counting.resize(kept);
}

namespace
{
// One step of the two smoothers for points [from, to) past the cumulative stage; a point left
// out computes its step and keeps its old values.
template <bool Masked>
inline __attribute__((always_inline)) void
smoothRange(const double* values, const uint8* valid, const int32* count, int32 cumulativeFrames,
            double* stage, double* output, int32 from, int32 to, const double (&gains)[4])
{
    const double a1 = gains[0], keep1 = gains[1], a2 = gains[2], keep2 = gains[3];
    for (int32 k = from; k < to; ++k)
    {
        const double x = values[k];
        const double held = stage[k];
        const double before = output[k];
        const double s = keep1 * held + a1 * x;
        const double out = a2 * s + keep2 * before;
        // The non-short-circuit & avoids a branch. Points still counting fail the second test and
        // are left to addCumulative.
        bool take = (x != kMissingValue) & (count[k] > cumulativeFrames);
        if constexpr (Masked)
            take &= valid[k] != 0;
        // Subtracting 1 from 0 wraps to all ones, which selects the new value; subtracting 0
        // leaves zero, which selects the old one.
        const uint64_t mask = uint64_t(0) - uint64_t(take);
        stage[k] = selectByMask(mask, s, held);
        output[k] = selectByMask(mask, out, before);
    }
}

SONALYX_VECTOR_CLONES void smoothMasked(const double* values, const uint8* valid, const int32* count,
                                        int32 cumulativeFrames, double* stage, double* output, int32 from,
                                        int32 to, const double (&gains)[4])
{
    smoothRange<true>(values, valid, count, cumulativeFrames, stage, output, from, to, gains);
}

SONALYX_VECTOR_CLONES void smoothUnmasked(const double* values, const int32* count, int32 cumulativeFrames,
                                          double* stage, double* output, int32 from, int32 to,
                                          const double (&gains)[4])
{
    // The null mask is not read, as the Masked test is settled at compile time.
    smoothRange<false>(values, nullptr, count, cumulativeFrames, stage, output, from, to, gains);
}
} // namespace

void CAverageVariable::smoothCounted(const double* values, const uint8* valid)
{
    const double a1 = double(alpha1);
    const double a2 = double(alpha2);
    // The order must match the way smoothRange unpacks the array.
    const double gains[4] = {a1, 1.0 - a1, a2, 1.0 - a2};
    const int32* const count = counts.data();
    double* const output = outputValues.data();
    double* const stage = firstStage.data();
    const int32 n = points;
    // Without this return, the call for point 0 would touch empty arrays.
    if (n <= 0)
        return;
    // Point 0 is never masked.
    smoothUnmasked(values, count, threshold, stage, output, 0, 1, gains);
    if (valid)
        smoothMasked(values, valid, count, threshold, stage, output, 1, n, gains);
    else
        smoothUnmasked(values, count, threshold, stage, output, 1, n, gains);
}

void CAverageVariable::reset()
{
    std::fill(counts.begin(), counts.end(), 0);
    restartCounting();
}

CAverageFIFO::CAverageFIFO(int32 length) : fifoLength(length) {}

IAverage* CAverageFIFO::clone() const
{
    return new (std::nothrow) CAverageFIFO(fifoLength);
}

void CAverageFIFO::add(const double* values, const uint8* valid)
{
    if (fifos.size() != size_t(points))
        fifos.assign(size_t(points), CBufferFIFO{});
    for (int32 k = 0; k < points; ++k)
    {
        const double x = values[k];
        if (isSkipped(values, valid, k))
            continue;
        auto& held = fifos[size_t(k)].values;
        // A skipped point adds nothing to its window, so the window holds the last valid values,
        // however many frames they span.
        held.push_front(x);
        if (held.size() > size_t(std::max(fifoLength, 1)))
            held.pop_back();
        // Summing afresh keeps rounding errors from building up. With a length of 3, the values 1,
        // 2, 3, 7 leave {7, 3, 2} and an output of 4.
        double sum = 0.0;
        for (double v : held)
            sum += v;
        outputValues[size_t(k)] = sum / double(held.size());
    }
}

void CAverageFIFO::reset()
{
    fifos.assign(size_t(points), CBufferFIFO{});
}

} // namespace sonalyxtransferfunction
