// Value curves: map a control position in 0..1 (fader, knob, slider) to a value between a minimum
// and a maximum, and back. The normalized value a parameter sends to the mixer comes from these
// mappings, so both ends must compute them identically: every curve works in single precision
// with the constants written here, and the build never contracts or reorders float arithmetic.
//
// Curves are created by name ("linear", "log", "zoom" and whatever other libraries register)
// and belong to their creator. A curve holds no state beyond its range; it may be used from any
// one thread at a time. Registration happens during static initialisation, before any lookup.
#pragma once

#include <cstdint>
#include <memory>

namespace Core
{

class Interpolator
{
public:
    // Returns a new curve in its default state, or null when memory runs out.
    using CreateFunction = Interpolator* (*)();

    Interpolator() = default;
    virtual ~Interpolator() = default;
    Interpolator(const Interpolator&) = default;
    Interpolator& operator=(const Interpolator&) = default;

    // mid is the curve's third parameter: the value at position 0.5 for the mid-anchored curves,
    // the exponent for "zoom"; other curves keep it without using it.
    virtual void setRange(float min, float max, float mid);
    virtual float toValue(float position) const;
    virtual float toNormalized(float value) const;

    float getMin() const { return min; }
    float getMax() const { return max; }
    float getMid() const { return mid; }
    // The registry name the curve was created under; null for a curve constructed directly.
    const char* getName() const { return name; }

    // name must be static text. A second registration of a name is never found.
    static void registerInterpolator(const char* name, CreateFunction create);
    // Null for an unknown, empty or null name (names are case-sensitive).
    static std::unique_ptr<Interpolator> createInterpolator(const char* name);

protected:
    // A usable range is increasing and finite; every curve maps both directions to 0 otherwise.
    bool hasUsableRange() const;
    float clampPosition(float position) const;
    float clampValue(float value) const;
    // What a position-giving toNormalized returns: rounding at the ends of float's range must
    // not carry a position past 0..1, and a NaN, which names no position, gives 0.
    static float boundedPosition(float position);

    float min = 0.f;
    float max = 1.f;
    float mid = 1.f;

private:
    const char* name = nullptr;
};

class LinearInterpolator : public Interpolator
{
public:
    LinearInterpolator(float min = 0.f, float max = 1.f);
    float toValue(float position) const override;
    float toNormalized(float value) const override;
};

// Equal value ratios for equal position steps, as for frequencies. Needs a positive range.
class LogInterpolator : public Interpolator
{
public:
    float toValue(float position) const override;
    float toNormalized(float value) const override;

private:
    bool hasUsableLogRange() const;
};

// Power law: value = min + (max - min) * position^(1 / exponent); the exponent is kept as mid.
class ZoomInterpolator : public Interpolator
{
public:
    ZoomInterpolator() = default;
    ZoomInterpolator(float min, float max, float exponent);
    // An exponent that is not a finite positive number would map to infinities; such a curve
    // is linear (exponent 1) instead.
    void setRange(float min, float max, float exponent) override;
    float toValue(float position) const override;
    float toNormalized(float value) const override;

private:
    float inverseExponent = 1.f;
};

// Piecewise linear through a static table of (position, value) points, ascending in both.
// min and max start as the first and last value; setRange changes only the range check and the
// clamping of values, never the table.
class SegmentInterpolator : public Interpolator
{
public:
    struct Point
    {
        float x;
        float y;
    };

    // table must outlive the curve (static data).
    SegmentInterpolator(int32_t count, const Point* table);
    float toValue(float position) const override;
    float toNormalized(float value) const override;

private:
    const Point* points;
    int32_t count;
};

} // namespace Core
