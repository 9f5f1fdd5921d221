// EqBiquad: one EQ band's second-order section, designed in single precision at a fixed display
// rate and read back as a magnitude curve in dB. The numbers are those the curve views draw and
// the handles sit on, so the order of evaluation and the constants below are part of the result.
//
// A value object on the caller's stack, used once per band curve on the caller's thread.
#pragma once

#include "platform/base/types.h"

namespace DSPKit
{

using Zyk::int32;
using Zyk::uint32;

class EqBiquad
{
public:
    // The design rate of every curve, whatever rate the mixer runs at.
    static constexpr float kDisplayRateHz = 88200.0f;
    static constexpr float kPi = 3.1415927f;
    static constexpr int32 kTypeCount = 31;

    EqBiquad();

    void setDisplayRate();
    // Stores the band's settings and redesigns; a type outside 0-30 designs a pass-through.
    void setParameters(int32 type, float frequency, float q, float gain);
    void design();
    // Writes count dB values at minFreq * ratio^i, ratio = (maxFreq / minFreq)^(1 / count). A count
    // of 0 or less writes nothing. A range that is not positive and finite writes 0 dB everywhere,
    // so no NaN or infinity reaches a view.
    void getResponse(float* out, int32 count, float minFreq, float maxFreq) const;

    // Response family of a type (-1 for pass-through) and its number of cascaded sections.
    static int32 familyOf(int32 type);
    static int32 sectionCount(int32 family);

    float getB0() const { return b0; }
    float getB1() const { return b1; }
    float getB2() const { return b2; }
    float getA1() const { return a1; }
    float getA2() const { return a2; }

private:
    enum ChangeFlags : uint32
    {
        kFrequencyChanged = 1,
        kQChanged = 2,
        kGainChanged = 4
    };

    uint32 changeFlags = 0;
    int32 type = 6;
    int32 family = 1;
    float fs = 0.0f;
    float gain = 0.0f;
    float frequency = 1000.0f;
    float q = 0.7f;
    // H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2)
    float b0 = 1.0f;
    float a1 = 0.0f;
    float b1 = 0.0f;
    float a2 = 0.0f;
    float b2 = 0.0f;
    float gainInEffect = 0.0f;
    float frequencyInEffect = 1000.0f;
    float qInEffect = 0.7f;
    float k; // pi / fs
    // Intermediates of the last design, so that a change recomputes only what it affects.
    float x = 1.0f; // k * f
    float K = 1.0f; // tan(x)
    float V = 1.0f; // linear gain of one section
    float A = 1.0f; // its square root
    float omega = 1.0f;
    float sinOmega = 1.0f;
    float cosOmega = 1.0f;
    float alpha = 1.0f;

    // The gain one section of the type gets (shelving cascades share the band's gain).
    float sectionGain() const;
    void computeFrequencyTerms();
    void computeGainTerms();
    void computeQTerms();
    void computeCoefficients();
};

} // namespace DSPKit
