// Value curves of the mixer's signal-processing parameters. The component model names them as a
// parameter's curve; the normalized value sent to the mixer for a control position comes from
// them, so their formulas and constants are fixed and computed in single precision unless a
// comment says otherwise. Each is registered by name and created through
// Core::Interpolator::createInterpolator.
#pragma once

#include "framework/core/portable/interpolator.h"

namespace Vantorin::Dsp
{

// Power law through (0, min), (0.5, mid) and (1, max). A mid outside (min, max) has no such law;
// the curve is then linear.
class SkewInterpolator : public Core::Interpolator
{
public:
    SkewInterpolator();
    void setRange(float min, float max, float mid) override;
    float toValue(float position) const override;
    float toNormalized(float value) const override;

private:
    Core::ZoomInterpolator zoom;
};

// Exponential through (0, min), (0.5, mid) and (1, max). A mid exactly halfway, or outside
// (min, max), makes the curve linear, and so do coefficients that float cannot evaluate at the
// ends of the range; a range that does not increase maps everything to 0.
class ExpInterpolator : public Core::Interpolator
{
public:
    ExpInterpolator();
    void setRange(float min, float max, float mid) override;
    float toValue(float position) const override;
    float toNormalized(float value) const override;

private:
    enum class Shape
    {
        kExponential,
        kLinear,
        kDegenerate
    };

    Shape shape = Shape::kExponential;
    float offset = 0.f;
    float scale = 1.f;
    float inverseScale = 1.f;
    float logRatio = 0.f;
    float inverseLogRatio = 0.f;

    // The exponential's two directions, without clamping.
    float valueAt(float position) const;
    float positionOf(float value) const;
};

// Fader gain in dB through a fixed table: -84 dB at 0, -10 dB at 0.47, +10 dB at 1.
class FaderInterpolator : public Core::SegmentInterpolator
{
public:
    FaderInterpolator();
};

// A fader law in dB over linear amplitude, where the amplitude 1.0 stands for +10 dB. Unlike the
// other curves its directions are reversed: toValue takes an amplitude and gives the position,
// toNormalized takes a position and gives the amplitude. It ignores min, max and mid.
class FaderCurveInterpolator : public Core::Interpolator
{
public:
    float toValue(float amplitude) const override;
    float toNormalized(float position) const override;
};

// Gate range in dB through a fixed table: -84 dB at 0, -21 dB at 0.5, 0 dB at 1.
class GateRangeInterpolator : public Core::SegmentInterpolator
{
public:
    GateRangeInterpolator();
};

// Compressor ratio, linear in 1 - 1/ratio; setRange takes the ratios (min, max).
class RatioInterpolator : public Core::LinearInterpolator
{
public:
    RatioInterpolator();
    void setRange(float min, float max, float mid) override;
    float toValue(float position) const override;
    float toNormalized(float ratio) const override;

private:
    float maxRatio = 20.f;
};

// Two straight segments meeting at (0.5, mid). A mid outside [min, max] is moved to the nearer
// end, so the curve stays continuous and inside its range. Each segment maps onto its own part
// of 0..1, also where its slope or the slope's reciprocal leaves float's range.
class BilinearInterpolator : public Core::Interpolator
{
public:
    void setRange(float min, float max, float mid) override;
    float toValue(float position) const override;
    float toNormalized(float value) const override;

private:
    float split = 0.5f;
    float lowerSlope = 1.f;
    float upperSlope = 1.f;
    float inverseLowerSlope = 1.f;
    float inverseUpperSlope = 1.f;

    // Where value offset lies in a segment of the given value span and position width.
    static float segmentPosition(float offset, float span, float inverseSlope, float width);
};

// Registers the seven curves in the order "skew", "exp", "fader", "fadercurve", "gaterange",
// "ratio", "bilinear".
void registerDspInterpolators();

} // namespace Vantorin::Dsp
