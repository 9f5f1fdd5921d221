// Parameter curves: how a parameter's normalized value (linear in its range) maps to the position
// of its control. Fixed shapes (ConcaveCurve, ConvexCurve) or a wrap of one of the framework's
// named value curves (InterpolatorCurve over a Core::Interpolator), which the component model
// picks by name through ParamCurveFactory. Counted objects; a parameter holds one reference.
// Main thread only.
#pragma once

#include "platform/base/iparameter.h"
#include "framework/core/objects/metaclass.h"

#include <memory>

namespace Core
{
class Interpolator;
class LinearInterpolator;
} // namespace Core

namespace Zyk
{

class ParamCurve : public Object, public IParamCurve
{
    ZYK_DECLARE_CLASS(ParamCurve, Object)

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    // Moves p by to - from, kept within 0..1.
    double applyOffset(double from, double to, double position) override;
    const char* getName() override { return nullptr; }
};

// Normalized n sits at position n^0.5: fine control at the low end.
class ConcaveCurve : public ParamCurve
{
    ZYK_DECLARE_CLASS(ConcaveCurve, ParamCurve)

    Object* clone() const override { return new ConcaveCurve; }
    double positionToNormalized(double position) override { return position * position; }
    double normalizedToPosition(double normalized) override;
};

// The mirror image of the concave shape: fine control at the high end.
class ConvexCurve : public ParamCurve
{
    ZYK_DECLARE_CLASS(ConvexCurve, ParamCurve)

    Object* clone() const override { return new ConvexCurve; }
    double positionToNormalized(double position) override;
    double normalizedToPosition(double normalized) override;
};

// A named value curve: positions map through the value scale of the interpolator, normalized
// values through a linear curve over the same range. Without an interpolator everything maps
// to 0. A copy owns its own interpolators, re-created by name with the same range; one that was
// constructed directly (no name) is shared between the copies, never freed twice.
class InterpolatorCurve : public ParamCurve
{
    ZYK_DECLARE_CLASS(InterpolatorCurve, ParamCurve)

    InterpolatorCurve();
    // Takes ownership of the interpolator (null allowed).
    explicit InterpolatorCurve(Core::Interpolator* interpolator);
    InterpolatorCurve(const InterpolatorCurve& other);
    ~InterpolatorCurve() override;

    // Replaces the held curves: takes ownership of the given one and makes a linear curve over
    // its range.
    void setInterpolator(Core::Interpolator* interpolator);
    Core::Interpolator* getInterpolator() const { return interpolator.get(); }
    void setRange(float min, float max, float mid);
    double getMid() const;

    Object* clone() const override { return new InterpolatorCurve(*this); }
    double positionToNormalized(double position) override;
    double normalizedToPosition(double normalized) override;
    double applyOffset(double from, double to, double position) override;
    const char* getName() override;

private:
    std::shared_ptr<Core::Interpolator> interpolator;
    std::shared_ptr<Core::LinearInterpolator> linear;
};

// Creates curves by the interpolator registry's names ("fader", "freq", ...). Process-wide.
class ParamCurveFactory
{
public:
    static ParamCurveFactory& instance();

    // A new curve over a new interpolator of exactly this name (one reference for the caller);
    // null when no interpolator is registered under it. The caller sets the range.
    IParamCurve* createCurve(const CString& name) const;
};

} // namespace Zyk
