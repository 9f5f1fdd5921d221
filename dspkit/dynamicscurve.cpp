/*
 * Converts a processor's threshold, ratio, gain and knee from dB into fractions of the threshold
 * range, and from them builds the points that outputAt joins up. The editor overload only gathers
 * the values and hands them to the other compute. outputAt works on the points and knee terms left
 * by the last compute, so it has meaning only after one that returned true.
 */
#include "dspkit/dynamicscurve.h"

#include "dspkit/idynamicseditor.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace DSPKit
{

namespace
{

// Needs f above zero, which compute tests first. The shifted bits give a rough start and two
// Newton steps refine it.
float fastInverseSqrt(float f)
{
    float r = std::bit_cast<float>(int32(0x5f3759df) - (std::bit_cast<int32>(f) >> 1));
    r = (1.5f - ((f * 0.5f) * r) * r) * r;
    r = (1.5f - ((f * 0.5f) * r) * r) * r;
    return r;
}

} // namespace

bool DynamicsTransferCurve::compute(const DynamicsValues& v)
{
    float range = v.rangeMax - v.rangeMin;
    if (v.rangeMax + v.rangeMin < 0.0f)
        range = -range;
    // A range of zero width has no scale: nothing to divide by, so the curve is not drawn.
    if (!(range != 0.0f) || !std::isfinite(range))
    {
        start = knee1 = threshold = knee2 = CurvePoint{0.0f, 0.0f};
        end = CurvePoint{1.0f, 1.0f};
        return false;
    }
    // With a range of -144 to 0 dB the scale is -1/144: a threshold of -36 dB gives t = 0.25 and
    // uT = 0.75, and positive gain and knee come out positive.
    const float s = 1.0f / range;
    t = v.threshold * s;
    uT = 1.0f - t;
    levelScale = s;
    const float ratio = std::max(v.ratio, 1e-8f);
    rho = 1.0f / ratio;
    g = -(v.gain * s);
    f = -(v.knee * s);
    if (f > 0.0f)
    {
        // kA is half of 1/sqrt(f) and kB half of sqrt(f), so e in outputAt runs from 0 at uT - f
        // to sqrt(f) at uT + f.
        const float r = fastInverseSqrt(f);
        kA = 0.5f * r;
        kB = 0.5f * f * r;
    }
    else
        kA = kB = 0.0f;

    const bool thresholdKind = v.type == 0 || v.type == 1;
    threshold.x = thresholdKind ? uT : 0.0f;
    threshold.y = threshold.x + g;
    if (v.type == 0)
        start = {0.0f, g};
    else if (v.type == 1)
        start = {uT * (1.0f - 1.0f / rho) - g / rho, 0.0f};
    else
        start = {0.0f, 0.0f};
    end.x = 1.0f;
    // A compressor with t = 0.25, ratio 4 and no gain ends at 0.75 + 0.0625 = 0.8125.
    end.y = v.type == 0 ? ((1.0f - t) + rho * t) + g : 1.0f + g;
    if (f > 0.0f)
    {
        knee1 = {threshold.x - f, g + threshold.x - f};
        knee2 = {1.0f - t + f, 1.0f - t + rho * f + g};
    }
    else
        knee1 = knee2 = threshold;
    return true;
}

bool DynamicsTransferCurve::compute(IDynamicsEditor& editor, float rangeMin, float rangeMax)
{
    DynamicsValues values;
    editor.getThresholdRange(rangeMin, rangeMax);
    values.rangeMin = rangeMin;
    values.rangeMax = rangeMax;
    values.threshold = editor.getThreshold(2);
    values.type = editor.getDynamicsType();
    values.ratio = editor.getRatio(values.type == IDynamicsEditor::kCompressor ? 2 : 1);
    values.gain = editor.getGain();
    values.knee = editor.getKnee();
    return compute(values);
}

float DynamicsTransferCurve::outputAt(float m) const
{
    if (f > 0.0f && m >= knee1.x && m <= knee2.x)
    {
        const float e = (m - uT) * kA + kB;
        return m - (1.0f - rho) * e * e + g;
    }
    if (m <= threshold.x)
    {
        // Below the threshold: unity for the compressor, the ratio line for the expander.
        if (start.y == 0.0f && start.x > 0.0f && m <= start.x)
            return 0.0f;
        const float slope = (threshold.y - start.y) / std::max(threshold.x - start.x, 1e-12f);
        return start.y + (m - start.x) * slope;
    }
    const float slope = (end.y - threshold.y) / std::max(end.x - threshold.x, 1e-12f);
    return threshold.y + (m - threshold.x) * slope;
}

} // namespace DSPKit
