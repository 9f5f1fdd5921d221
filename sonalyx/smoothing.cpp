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
    const float exponent = 1.0f / (2.0f * float(this->fraction));
    bandwidth = std::pow(g, exponent) - std::pow(g, -exponent);
}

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
        const float e = i < points - 3 ? f[size_t(i + 2)] - f[size_t(i + 1)] : d;
        const float g = e == d ? d : (d + e) / 2.0f;
        weights[size_t(i)] = limitedWeight(g, f[size_t(i)], bandwidth);
    }
    weightsStale = false;
}

float CSmoothing::mixWeight(int32 i, int32 neighbour) const
{
    if (neighbour == i - 1 || neighbour == i + 1)
        return weights[size_t(i)];
    const float spacing = std::fabs(frequencies[size_t(neighbour)] - frequencies[size_t(i)]);
    return limitedWeight(spacing, frequencies[size_t(i)], bandwidth);
}

bool CSmoothing::apply(double* values, int32 n)
{
    const juce::ScopedLock guard(lock);
    if (!values || points <= 0 || n != points)
        return false;
    if (weightsStale)
        computeWeights();

    // Forward pass: each valid point mixes with the nearest valid point below it.
    int32 below = -1;
    for (int32 i = 1; i < n; ++i)
    {
        if (values[i] == kMissingValue)
            continue;
        if (below >= 1)
        {
            const double a = mixWeight(i, below);
            values[i] = (1.0 - a) * values[below] + a * values[i];
        }
        below = i;
    }
    // Backward pass: each valid point mixes with the nearest valid point above it.
    int32 above = -1;
    for (int32 i = n - 1; i >= 1; --i)
    {
        if (values[i] == kMissingValue)
            continue;
        if (above >= 0 && i <= n - 2)
        {
            const double a = mixWeight(i, above);
            values[i] = (1.0 - a) * values[above] + a * values[i];
        }
        above = i;
    }
    return true;
}

} // namespace sonalyxtransferfunction
