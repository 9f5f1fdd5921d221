#include "framework/components/dsp/dspinterpolators.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Vantorin::Dsp
{

namespace
{

using Point = Core::SegmentInterpolator::Point;

constexpr Point kFaderTable[] = {{0.f, -84.f}, {0.004f, -60.f}, {0.09f, -40.f}, {0.47f, -10.f}, {1.f, 10.f}};

constexpr Point kGateRangeTable[] = {
    {0.f, -84.f},   {0.07f, -72.f}, {0.14f, -61.f}, {0.21f, -51.f}, {0.29f, -42.f},
    {0.36f, -34.f}, {0.43f, -27.f}, {0.5f, -21.f},  {0.57f, -16.f}, {0.64f, -12.f},
    {0.71f, -9.f},  {0.76f, -6.f},  {0.89f, -4.f},  {0.93f, -2.f},  {1.f, 0.f},
};

template <class T, size_t N>
constexpr int32_t countOf(const T (&)[N])
{
    return int32_t(N);
}

float naturalLog(float x)
{
    return float(std::log(double(x)));
}

bool isUsable(float coefficient)
{
    return std::isfinite(coefficient) && coefficient != 0.f;
}

// Levels below the fader's bottom are all the same silence.
constexpr double kFaderFloorDb = -144.0;
// Amplitude 1.0 stands for +10 dB: amplitudes are scaled by about sqrt(10) before taking dB,
// and positions give amplitudes scaled back by the mixer's own float of 1/sqrt(10).
constexpr float kAmplitudeToFaderGain = 3.1622f;
constexpr double kFaderGainToAmplitude = 0.3162355422973633;
constexpr float kFloorGain = 6.309573e-8f;            // -144 dB
constexpr double kFloorGainExact = 6.309573444802e-8; // -144 dB

// Fader position in percent for a level in dB.
double faderPercent(double level)
{
    if (level >= 10.0)
        return 100.0;
    if (level > -10.0)
        return 100.0 + 2.4 * (level - 10.0);
    if (level > -40.0)
        return 100.0 - (48.0 - 1.2 * (level + 10.0));
    if (level > -60.0)
        return 100.0 - (84.0 - 0.6 * (level + 40.0));
    if (level > kFaderFloorDb)
        return 100.0 - (96.0 - (level + 60.0) * 0.02857142857142857);
    return 0.0;
}

// Level in dB for a fader position given in percent below the top. computed is false for the fixed
// levels at either end; only a computed level can fall below the floor.
double faderLevel(double fromTop, bool& computed)
{
    computed = true;
    if (fromTop <= 0.0)
    {
        computed = false;
        return 10.0;
    }
    if (fromTop < 48.0)
        return 10.0 - fromTop * 0.4166666666666667;
    if (fromTop < 84.0)
        return -10.0 - (fromTop - 48.0) * 0.8333333333333334;
    if (fromTop < 96.0)
        return -40.0 - (fromTop - 84.0) * 1.6666666666666667;
    if (fromTop < 100.0)
        return -60.0 - 35.0 * (fromTop - 96.0);
    // 100 and more, and NaN.
    computed = false;
    return kFaderFloorDb;
}

template <class T>
Core::Interpolator* create()
{
    return new (std::nothrow) T;
}

} // namespace

//------------------------------------------------------------------------------------------------
// SkewInterpolator
//------------------------------------------------------------------------------------------------

SkewInterpolator::SkewInterpolator()
{
    SkewInterpolator::setRange(0.1f, 10.f, 1.f);
}

void SkewInterpolator::setRange(float newMin, float newMax, float newMid)
{
    Interpolator::setRange(newMin, newMax, newMid);
    const float midFraction = (newMid - newMin) / (newMax - newMin);
    float exponent = naturalLog(0.5f) / naturalLog(midFraction);
    // Only a mid strictly inside the range gives a finite positive exponent.
    if (!(exponent > 0.f) || !std::isfinite(exponent))
        exponent = 1.f;
    zoom.setRange(newMin, newMax, exponent);
}

float SkewInterpolator::toValue(float position) const
{
    return zoom.toValue(position);
}

float SkewInterpolator::toNormalized(float value) const
{
    return zoom.toNormalized(value);
}

//------------------------------------------------------------------------------------------------
// ExpInterpolator
//------------------------------------------------------------------------------------------------

ExpInterpolator::ExpInterpolator()
{
    ExpInterpolator::setRange(0.f, 1.f, 0.1f);
}

void ExpInterpolator::setRange(float newMin, float newMax, float newMid)
{
    Interpolator::setRange(newMin, newMax, newMid);
    if (!hasUsableRange())
    {
        shape = Shape::kDegenerate;
        return;
    }
    const float range = newMax - newMin;
    const float below = newMid - newMin;
    const float above = newMax - newMid;
    shape = Shape::kLinear;
    if (!(below > 0.f && above > 0.f && above != below))
        return;

    const float ratio = (above * above) / (below * below);
    const float newScale = range / (ratio - 1.f);
    const float newLogRatio = float(std::log(double(ratio)));
    // Ratios at the ends of float's range leave no exponential that float can carry.
    if (!isUsable(newScale) || !isUsable(newLogRatio) || !std::isfinite(float(std::exp(double(newLogRatio)))))
        return;
    scale = newScale;
    logRatio = newLogRatio;
    offset = newMin - newScale;
    inverseScale = 1.f / newScale;
    inverseLogRatio = 1.f / newLogRatio;
    // Where the offset swamps the scale, rounding can push the logarithm's argument out of its
    // domain at an end; since both directions are monotonic, finite ends keep every value
    // between them finite.
    if (std::isfinite(positionOf(newMin)) && std::isfinite(positionOf(newMax)) &&
        std::isfinite(valueAt(0.f)) && std::isfinite(valueAt(1.f)))
        shape = Shape::kExponential;
}

float ExpInterpolator::valueAt(float position) const
{
    return float(std::exp(double(logRatio * position))) * scale + offset;
}

float ExpInterpolator::positionOf(float value) const
{
    return naturalLog((value - offset) * inverseScale) * inverseLogRatio;
}

float ExpInterpolator::toValue(float position) const
{
    if (shape == Shape::kDegenerate)
        return 0.f;
    position = clampPosition(position);
    if (shape == Shape::kLinear)
        return min + position * (max - min);
    return valueAt(position);
}

float ExpInterpolator::toNormalized(float value) const
{
    if (shape == Shape::kDegenerate)
        return 0.f;
    value = clampValue(value);
    if (shape == Shape::kLinear)
        return boundedPosition((value - min) / (max - min));
    return boundedPosition(positionOf(value));
}

//------------------------------------------------------------------------------------------------
// FaderInterpolator, GateRangeInterpolator
//------------------------------------------------------------------------------------------------

FaderInterpolator::FaderInterpolator() : SegmentInterpolator(countOf(kFaderTable), kFaderTable) {}

GateRangeInterpolator::GateRangeInterpolator()
    : SegmentInterpolator(countOf(kGateRangeTable), kGateRangeTable)
{
}

//------------------------------------------------------------------------------------------------
// FaderCurveInterpolator
//------------------------------------------------------------------------------------------------

float FaderCurveInterpolator::toValue(float amplitude) const
{
    const float gain = amplitude * kAmplitudeToFaderGain;
    float level = float(kFaderFloorDb);
    if (!(gain < kFloorGain))
        level = 20.f * float(std::log10(double(gain)));
    return float(faderPercent(double(level)) * 0.01);
}

float FaderCurveInterpolator::toNormalized(float position) const
{
    bool computed = false;
    const double level = faderLevel(100.0 - 100.0 * double(position), computed);
    if (computed && level < kFaderFloorDb)
        return float(kFloorGainExact * kFaderGainToAmplitude);
    return float(std::pow(10.0, level * 0.05) * kFaderGainToAmplitude);
}

//------------------------------------------------------------------------------------------------
// RatioInterpolator
//------------------------------------------------------------------------------------------------

RatioInterpolator::RatioInterpolator()
{
    RatioInterpolator::setRange(1.f, 20.f, -1.f);
}

void RatioInterpolator::setRange(float minRatio, float newMaxRatio, float)
{
    Interpolator::setRange(1.f - 1.f / minRatio, 1.f - 1.f / newMaxRatio, -1.f);
    maxRatio = newMaxRatio;
}

float RatioInterpolator::toValue(float position) const
{
    const float reduction = LinearInterpolator::toValue(position);
    if (reduction < 1.f)
        return 1.f / (1.f - reduction);
    return maxRatio;
}

float RatioInterpolator::toNormalized(float ratio) const
{
    const float reduction = ratio > 0.f ? 1.f - 1.f / ratio : 0.f;
    return LinearInterpolator::toNormalized(reduction);
}

//------------------------------------------------------------------------------------------------
// BilinearInterpolator
//------------------------------------------------------------------------------------------------

void BilinearInterpolator::setRange(float newMin, float newMax, float newMid)
{
    if (!(newMid > newMin))
        newMid = newMin;
    else if (!(newMid < newMax))
        newMid = newMax;
    Interpolator::setRange(newMin, newMax, newMid);

    if (!(split < 1.f))
        split = 1.f;
    else if (!(split > 0.f))
        split = 0.f;
    lowerSlope = split > 0.f ? (newMid - newMin) / split : 1.f;
    upperSlope = split < 1.f ? (newMax - newMid) / (1.f - split) : 1.f;
    // A flat segment has no inverse; its values are reached at the split.
    inverseLowerSlope = isUsable(lowerSlope) ? 1.f / lowerSlope : 0.f;
    inverseUpperSlope = isUsable(upperSlope) ? 1.f / upperSlope : 0.f;
}

float BilinearInterpolator::toValue(float position) const
{
    if (!hasUsableRange())
        return 0.f;
    position = clampPosition(position);
    if (position < split)
    {
        const float value = min + lowerSlope * position;
        return std::isfinite(value) ? value : min + (mid - min) * (position / split);
    }
    const float value = (position - split) * upperSlope + mid;
    return std::isfinite(value) ? value : mid + (max - mid) * ((position - split) / (1.f - split));
}

float BilinearInterpolator::toNormalized(float value) const
{
    if (!hasUsableRange())
        return 0.f;
    value = clampValue(value);
    if (value < mid)
        return std::clamp(segmentPosition(value - min, mid - min, inverseLowerSlope, split), 0.f, split);
    return std::clamp(split + segmentPosition(value - mid, max - mid, inverseUpperSlope, 1.f - split), split,
                      1.f);
}

// The mixer's product with the inverse slope wherever float can carry it; a slope too steep for
// float (kept without a reciprocal) or so shallow that its reciprocal overflows gives the same
// fraction of the segment's width by division.
float BilinearInterpolator::segmentPosition(float offset, float span, float inverseSlope, float width)
{
    const float position = offset * inverseSlope;
    if (std::isfinite(position) && (inverseSlope != 0.f || !(span > 0.f)))
        return position;
    return span > 0.f ? width * (offset / span) : 0.f;
}

//------------------------------------------------------------------------------------------------

void registerDspInterpolators()
{
    Core::Interpolator::registerInterpolator("skew", &create<SkewInterpolator>);
    Core::Interpolator::registerInterpolator("exp", &create<ExpInterpolator>);
    Core::Interpolator::registerInterpolator("fader", &create<FaderInterpolator>);
    Core::Interpolator::registerInterpolator("fadercurve", &create<FaderCurveInterpolator>);
    Core::Interpolator::registerInterpolator("gaterange", &create<GateRangeInterpolator>);
    Core::Interpolator::registerInterpolator("ratio", &create<RatioInterpolator>);
    Core::Interpolator::registerInterpolator("bilinear", &create<BilinearInterpolator>);
}

} // namespace Vantorin::Dsp
