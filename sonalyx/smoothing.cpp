/*
 * Smooths per-frequency values in place with a one-pole mix that runs up the axis and then back
 * down it. Loading an axis turns its spacing into one weight per point and a plan that lists the
 * points with their mix weights. Applying the smoothing marks the missing points, takes the
 * gap-free plan, the cached gap plan or a rebuilt one, and sweeps up to three arrays along it at
 * once. Plans and gap marks are shared working state, so the private helpers rely on their caller
 * holding the lock.
 */
#include "sonalyx/smoothing.h"

#include "sonalyx/signaltools.h"

#include <algorithm>
#include <cmath>

namespace sonalyxtransferfunction
{

namespace
{
// The octave as a power ratio, 10^0.3 (about 2), with the exponent as a 32-bit float.
float octaveRatio()
{
    return std::pow(10.0f, 0.3f);
}

// The weight is the share of the fresh value in a mix, so 1 means no smoothing. With bandwidth
// 0.23, a spacing of 10 Hz gives 10 / 230 = 0.043 at 1000 Hz, but is capped at 1 at 20 Hz. The
// negated test also catches a NaN product.
float limitedWeight(float spacing, float frequency, float bandwidth)
{
    const float denominator = frequency * bandwidth;
    if (!(denominator > 0.0f))
        return 1.0f;
    return std::min(1.0f, spacing / denominator);
}
} // namespace

CSmoothing::CSmoothing(int32 fraction) : fraction(std::max(fraction, 1))
{
    const float g = octaveRatio();
    // The member is read here because the parameter of the same name is not clamped, and 0 would
    // divide by zero. For fraction 3 the exponent is 1/6 and the bandwidth 1.122 - 0.891 = 0.231.
    const float exponent = 1.0f / (2.0f * float(this->fraction));
    bandwidth = std::pow(g, exponent) - std::pow(g, -exponent);
}

// A refused call leaves the previous axis and its plans in force.
bool CSmoothing::setFrequencies(const float* axis, int32 n)
{
    if (!axis || n <= 0)
        return false;
    const juce::ScopedLock guard(lock);
    frequencies.assign(axis, axis + n);
    points = n;
    weightsStale = true;
    computeWeights();
    return true;
}

int32 CSmoothing::pointCount() const
{
    const juce::ScopedLock guard(lock);
    return points;
}

void CSmoothing::computeWeights()
{
    weights.assign(size_t(points), 1.0f);
    const auto& f = frequencies;
    for (int32 i = 1; i < points; ++i)
    {
        const float d = f[size_t(i)] - f[size_t(i - 1)];
        // The bound keeps i + 2 inside the axis; the last points fall back on the spacing below
        // them.
        const float e = i < points - 3 ? f[size_t(i + 2)] - f[size_t(i + 1)] : d;
        const float g = e == d ? d : (d + e) / 2.0f;
        weights[size_t(i)] = limitedWeight(g, f[size_t(i)], bandwidth);
    }
    planPasses(nullptr, points, fullPlan);
    // The cached gap plan holds weights of the old axis. Were it kept, the same gap pattern on the
    // new axis would match it and reuse them.
    gapPlan = Plan();
    weightsStale = false;
}

// Across a gap the real distance to the neighbour counts, so a wider gap gives the fresh value
// more weight and the value from beyond the gap less.
float CSmoothing::mixWeight(int32 i, int32 neighbour) const
{
    if (neighbour == i - 1 || neighbour == i + 1)
        return weights[size_t(i)];
    const float spacing = std::fabs(frequencies[size_t(neighbour)] - frequencies[size_t(i)]);
    return limitedWeight(spacing, frequencies[size_t(i)], bandwidth);
}

// With point 2 of 0 to 4 missing, the points are 1, 3, 4 and forwardMix[1] is the weight of point
// 3 against point 1. The first forward and the last backward entry are not set here, and the sweep
// does not read them.
void CSmoothing::planPasses(const std::vector<uint8>* gaps, int32 n, Plan& plan) const
{
    plan.points.clear();
    for (int32 i = 1; i < n; ++i)
        if (!gaps || !(*gaps)[size_t(i)])
            plan.points.push_back(i);
    const auto& p = plan.points;
    const size_t m = p.size();
    plan.forwardMix.resize(m);
    plan.backwardMix.resize(m);
    for (size_t j = 1; j < m; ++j)
        plan.forwardMix[j] = double(mixWeight(p[j], p[j - 1]));
    // Written as j + 1 < m because m - 1 would wrap round when no point is valid.
    for (size_t j = 0; j + 1 < m; ++j)
        plan.backwardMix[j] = double(mixWeight(p[j], p[j + 1]));
    if (gaps)
        plan.gaps = *gaps;
    else
        plan.gaps.clear();
}

namespace
{
// Marks the points from 1 on that hold the missing value; returns how many do.
int32 markGaps(const double* values, int32 n, std::vector<uint8>& gaps)
{
    gaps.resize(size_t(n));
    // Point 0 is always marked valid, so its content cannot make two gap patterns differ.
    gaps[0] = 0;
    int32 count = 0;
    for (int32 i = 1; i < n; ++i)
    {
        const uint8 gap = values[i] == kMissingValue ? 1 : 0;
        gaps[size_t(i)] = gap;
        count += gap;
    }
    return count;
}

// Marks the points from 1 on where the first array holds the missing value, as markGaps does, and
// tells whether the second and third miss exactly those points: one pass over the three
// arrays instead of one for each.
SONALYX_VECTOR_CLONES int32 markGapsOfThree(const double* first, const double* second, const double* third,
                                            int32 n, uint8* gaps, bool& same)
{
    gaps[0] = 0;
    int32 count = 0;
    int32 differ = 0;
    for (int32 i = 1; i < n; ++i)
    {
        const int32 gap = first[i] == kMissingValue ? 1 : 0;
        const int32 gap2 = second[i] == kMissingValue ? 1 : 0;
        const int32 gap3 = third[i] == kMissingValue ? 1 : 0;
        gaps[i] = uint8(gap);
        count += gap;
        // Disagreement is collected without an early exit, which keeps the loop free of branches.
        differ |= (gap ^ gap2) | (gap ^ gap3);
    }
    same = differ == 0;
    return count;
}

bool hasTheseGaps(const double* values, int32 n, const std::vector<uint8>& gaps)
{
    uint8 differ = 0;
    for (int32 i = 1; i < n; ++i)
        differ |= uint8(values[i] == kMissingValue ? 1 : 0) ^ gaps[size_t(i)];
    return differ == 0;
}
} // namespace

const CSmoothing::Plan& CSmoothing::planFor(const double* values, int32 n)
{
    return planGaps(markGaps(values, n, gaps), n);
}

// The returned reference points to a member that the next call may rebuild, so a plan must be used
// up before another is requested.
const CSmoothing::Plan& CSmoothing::planGaps(int32 missing, int32 n)
{
    if (missing == 0)
        return fullPlan;
    if (gaps != gapPlan.gaps)
        planPasses(&gaps, n, gapPlan);
    return gapPlan;
}

namespace
{
// Both passes over K arrays along one plan. The running value of each array stays in a
// register, so a step waits only for the previous step's multiply and add, and the K chains
// run side by side.
template <size_t K>
void sweep(double* const* arrays, const int32* points, const double* forwardMix, const double* backwardMix,
           size_t m)
{
    // With every point missing there is no points[0] to start from, and m - 1 below would wrap
    // round.
    if (m == 0)
        return;
    double last[K];
    for (size_t c = 0; c < K; ++c)
        last[c] = arrays[c][points[0]];
    for (size_t j = 1; j < m; ++j)
    {
        const double a = forwardMix[j];
        const double keep = 1.0 - a;
        const int32 i = points[j];
        for (size_t c = 0; c < K; ++c)
        {
            last[c] = keep * last[c] + a * arrays[c][i];
            arrays[c][i] = last[c];
        }
    }
    // The running value still holds the top point's forward result, so the loop starts one below
    // it. With all mixes 0.5, the values 0, 8, 0 become 0, 4, 2 going up and 1.5, 3, 2 coming
    // down.
    for (size_t j = m - 1; j-- > 0;)
    {
        const double a = backwardMix[j];
        const double keep = 1.0 - a;
        const int32 i = points[j];
        for (size_t c = 0; c < K; ++c)
        {
            last[c] = keep * last[c] + a * arrays[c][i];
            arrays[c][i] = last[c];
        }
    }
}

// The switch below must have a case for each group size up to this one; a larger value without a
// new case would leave arrays unswept.
constexpr size_t kSweptTogether = 3;

// The plan type is a template parameter because the class's own Plan is private and cannot be
// named here.
template <class Plan>
void sweepAll(std::span<double* const> arrays, const Plan& plan)
{
    const int32* points = plan.points.data();
    const double* forwardMix = plan.forwardMix.data();
    const double* backwardMix = plan.backwardMix.data();
    const size_t m = plan.points.size();
    for (size_t at = 0; at < arrays.size(); at += kSweptTogether)
    {
        double* const* group = arrays.data() + at;
        switch (std::min(arrays.size() - at, kSweptTogether))
        {
        case 1:
            sweep<1>(group, points, forwardMix, backwardMix, m);
            break;
        case 2:
            sweep<2>(group, points, forwardMix, backwardMix, m);
            break;
        default:
            sweep<3>(group, points, forwardMix, backwardMix, m);
            break;
        }
    }
}
} // namespace

bool CSmoothing::apply(double* values, int32 n)
{
    double* const arrays[] = {values};
    return applyTogether(arrays, n);
}

bool CSmoothing::applyTogether(std::span<double* const> arrays, int32 n)
{
    const juce::ScopedLock guard(lock);
    if (arrays.empty() || points <= 0 || n != points)
        return false;
    // Every pointer is checked before the first write, so a refusal leaves all arrays unchanged.
    for (double* values : arrays)
        if (!values)
            return false;
    if (weightsStale)
        computeWeights();

    // Missing points are usually the same in every array, and the same from one call to the
    // next: the plan of the previous call then serves again.
    bool together = true;
    const Plan* planned = nullptr;
    if (arrays.size() == 3)
    {
        gaps.resize(size_t(n));
        const int32 missing = markGapsOfThree(arrays[0], arrays[1], arrays[2], n, gaps.data(), together);
        planned = &planGaps(missing, n);
    }
    else
    {
        // This leaves the first array's marks in gaps, which the other arrays are then compared
        // with.
        planned = &planFor(arrays[0], n);
        for (double* values : arrays.subspan(1))
            together = together && hasTheseGaps(values, n, gaps);
    }
    const Plan& plan = *planned;
    if (together)
    {
        sweepAll(arrays, plan);
        return true;
    }
    // The arrays miss different points, so each is planned and swept before the next one, whose
    // planning may overwrite the shared gap plan.
    for (double* values : arrays)
    {
        double* const one[] = {values};
        sweepAll(one, planFor(values, n));
    }
    return true;
}

} // namespace sonalyxtransferfunction
