/*
 * Designs the coefficients of one filter section from type, frequency, Q and gain, then evaluates
 * its magnitude on a logarithmic frequency grid. Settings are first stored, then copied to the
 * values in effect, turned into frequency, gain and Q terms, and last into coefficients. Cascaded
 * types are designed once: the band's gain is divided among equal sections and the section's dB
 * value is multiplied by their number when the curve is read. setDisplayRate has to come before
 * setParameters, because some types divide by the sample rate, which starts at zero.
 */
#include "dspkit/eqbiquad.h"

#include <bit>
#include <cmath>

namespace DSPKit
{

namespace
{

constexpr float kFloorDb = -144.0f;
constexpr float kFloorMagnitude = 6.309573e-8f; // 10^(-144/20)

// The magnitude of y by the fast reciprocal square root with two Newton steps; exact zero stays 0.
float fastSqrt(float y)
{
    if (y == 0.0f)
        return 0.0f;
    const int32 bits = std::bit_cast<int32>(y);
    float r = std::bit_cast<float>(int32(0x5f3759df) - (bits >> 1));
    r = (1.5f - ((y * 0.5f) * r) * r) * r;
    r = (1.5f - ((y * 0.5f) * r) * r) * r;
    return r * y;
}

float pow10f(float exponent)
{
    return float(std::pow(10.0, double(exponent)));
}

bool isFirstOrderLowShelf(int32 type)
{
    return type == 4 || type == 14;
}
bool isFirstOrderHighShelf(int32 type)
{
    return type == 5 || type == 15;
}
bool isLowShelf(int32 type)
{
    return type == 8 || type == 16 || type == 27 || type == 29;
}
bool isHighShelf(int32 type)
{
    return type == 9 || type == 17 || type == 28 || type == 30;
}

} // namespace

EqBiquad::EqBiquad() : k(kPi / 44100.0f) {}

// The unsigned comparison also catches negative types, which become huge numbers and give -1 like
// any type past the table's end.
int32 EqBiquad::familyOf(int32 type)
{
    static constexpr int32 families[kTypeCount] = {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, -1, -1, 3, 3,
                                                   4, 4, 4, 4, 4, 5, 5, 6, 6, 2, 2, 5, 5,  6,  6};
    return uint32(type) < uint32(kTypeCount) ? families[type] : -1;
}

int32 EqBiquad::sectionCount(int32 family)
{
    switch (family)
    {
    case 2:
    case 4:
        return 2;
    case 3:
    case 5:
        return 3;
    case 6:
        return 4;
    default:
        return 1;
    }
}

// The divisors match sectionCount. Type 16 belongs to family 4 with two sections, so 12 dB becomes
// 6 dB here and getResponse doubles it back to 12.
float EqBiquad::sectionGain() const
{
    switch (type)
    {
    case 14:
    case 15:
    case 27:
    case 28:
        return gainInEffect * 0.33333334f;
    case 16:
    case 17:
        return gainInEffect * 0.5f;
    case 29:
    case 30:
        return gainInEffect * 0.25f;
    default:
        return gainInEffect;
    }
}

void EqBiquad::setDisplayRate()
{
    fs = kDisplayRateHz;
    k = kPi / kDisplayRateHz;
    design();
}

// Type selects both the gain share and the coefficient formula, so a new type forces a full
// design. Otherwise only the terms touched by a changed value are renewed; the Q terms follow the
// frequency too, since alpha contains sinOmega, and therefore come after the frequency terms.
void EqBiquad::setParameters(int32 newType, float newFrequency, float newQ, float newGain)
{
    const bool typeChanged = newType != type;
    type = newType;
    family = familyOf(newType);
    // A NaN compares unequal, so it counts as a change, like any other new value.
    if (!(newFrequency == frequency))
    {
        frequency = newFrequency;
        changeFlags |= kFrequencyChanged;
    }
    if (!(newQ == q))
    {
        q = newQ;
        changeFlags |= kQChanged;
    }
    if (!(newGain == gain))
    {
        gain = newGain;
        changeFlags |= kGainChanged;
    }
    if (typeChanged)
    {
        design();
        return;
    }
    if (changeFlags == 0)
        return;
    gainInEffect = gain;
    frequencyInEffect = frequency;
    qInEffect = q;
    if (changeFlags & kFrequencyChanged)
        computeFrequencyTerms();
    if (changeFlags & kGainChanged)
        computeGainTerms();
    if (changeFlags & (kFrequencyChanged | kQChanged))
        computeQTerms();
    computeCoefficients();
    changeFlags = 0;
}

void EqBiquad::design()
{
    gainInEffect = gain;
    frequencyInEffect = frequency;
    qInEffect = q;
    changeFlags = 0;
    computeFrequencyTerms();
    computeGainTerms();
    computeQTerms();
    computeCoefficients();
}

// omega is 2 * pi * f / fs and x is half of it. At 88200 Hz, 1000 Hz gives an omega of about
// 0.0712.
void EqBiquad::computeFrequencyTerms()
{
    const float f = frequencyInEffect;
    x = k * f;
    K = std::tan(x);
    omega = k * (f * 2.0f);
    sinOmega = std::sin(omega);
    cosOmega = std::cos(omega);
}

// For 6 dB in one section, V is about 1.995 and A about 1.413.
void EqBiquad::computeGainTerms()
{
    const float g = sectionGain();
    V = pow10f(g * 0.05f);
    A = pow10f(g * 0.025f);
}

void EqBiquad::computeQTerms()
{
    alpha = sinOmega / (qInEffect * 2.0f);
}

void EqBiquad::computeCoefficients()
{
    const float f = frequencyInEffect;
    const float Q = qInEffect;
    const float KK = K * K;
    const float s = sinOmega;
    const float c = cosOmega;

    // These values pass the signal through unchanged. A type without a branch below keeps them,
    // and first-order types rely on a2 and b2 staying zero.
    b0 = 1.0f;
    a1 = b1 = a2 = b2 = 0.0f;

    if (type == 0 || type == 1)
    {
        const float R = 1.0f / (K + 1.0f);
        b0 = type == 0 ? K * R : R;
        b1 = type == 0 ? K * R : -R;
        a1 = (1.0f - K) * R;
    }
    else if (type == 2 || type == 3)
    {
        // Both types share the denominator; only the numerator decides whether the zeros lie at
        // the top of the spectrum (type 2) or at zero frequency (type 3).
        const float D = ((K / Q) + KK) + 1.0f;
        const float R = 1.0f / D;
        a1 = ((1.0f - KK) * 2.0f) * R;
        a2 = (((K / Q) - 1.0f) - KK) * R;
        if (type == 2)
        {
            b0 = KK * R;
            b2 = b0;
            b1 = b0 * 2.0f;
        }
        else
        {
            b0 = R;
            b2 = R;
            b1 = R * -2.0f;
        }
    }
    else if (isFirstOrderLowShelf(type))
    {
        // P places the pole and Z the zero. Choosing by the sign of the gain makes a boost the
        // exact reciprocal of the same cut, and only ever lowers a corner, so the tangent's
        // argument never exceeds x.
        float P, Z;
        if (V <= 1.0f)
        {
            P = 1.0f / std::tan(x);
            Z = 1.0f / std::tan(x * V);
        }
        else
        {
            Z = 1.0f / std::tan(x);
            P = 1.0f / std::tan(x / V);
        }
        const float R = 1.0f / (P + 1.0f);
        b0 = ((Z + 1.0f) * V) * R;
        b1 = ((1.0f - Z) * V) * R;
        a1 = (P - 1.0f) * R;
    }
    else if (isFirstOrderHighShelf(type))
    {
        // Here the moved corner goes up instead of down, so it is held just under half the sample
        // rate, where the tangent would jump. At 15 kHz and V = 8, 15000 * 8 / 88200 is about 1.36
        // and becomes 0.499.
        float P, Z;
        if (V >= 1.0f)
        {
            P = 1.0f / std::tan(std::fmin((V * f) / fs, 0.499f) * kPi);
            Z = 1.0f / std::tan(x);
        }
        else
        {
            P = 1.0f / std::tan(x);
            Z = 1.0f / std::tan(std::fmin((f / fs) / V, 0.499f) * kPi);
        }
        const float R = 1.0f / (P + 1.0f);
        b0 = (Z + 1.0f) * R;
        b1 = (1.0f - Z) * R;
        a1 = (P - 1.0f) * R;
    }
    else if (type == 6)
    {
        // The gain at the centre is m / h, which is V. Inverting V swaps m and h, so equal boost
        // and cut mirror each other.
        const float m = (std::sqrt(V) * K) / Q;
        const float h = m / V;
        const float R = 1.0f / ((KK + h) + 1.0f);
        b0 = ((m + KK) + 1.0f) * R;
        b1 = ((KK - 1.0f) * 2.0f) * R;
        b2 = ((KK - m) + 1.0f) * R;
        a1 = ((1.0f - KK) * 2.0f) * R;
        a2 = ((h - 1.0f) - KK) * R;
    }
    else if (type == 18 || type == 21 || type == 23 || type == 19 || type == 22 || type == 24 || type == 7 ||
             type == 20 || type == 10)
    {
        // One denominator serves low-pass, high-pass, band-pass and, for type 10, all-pass. In the
        // last case the numerator is the denominator reversed, so the magnitude is 1 and the curve
        // lies at 0 dB.
        const float R = 1.0f / (alpha + 1.0f);
        a1 = (c * 2.0f) * R;
        a2 = (alpha - 1.0f) * R;
        if (type == 18 || type == 21 || type == 23)
        {
            b0 = ((1.0f - c) * 0.5f) * R;
            b1 = (1.0f - c) * R;
            b2 = b0;
        }
        else if (type == 19 || type == 22 || type == 24)
        {
            b0 = ((1.0f + c) * 0.5f) * R;
            b1 = -((1.0f + c) * R);
            b2 = b0;
        }
        else if (type == 7 || type == 20)
        {
            b0 = alpha * R;
            b1 = 0.0f;
            b2 = -(alpha * R);
        }
        else
        {
            b0 = (1.0f - alpha) * R;
            b1 = -((c * 2.0f) * R);
            b2 = 1.0f;
        }
    }
    else if (type == 11)
    {
        // Algebraically this is omega / (2 * Q): the bandwidth follows the angle itself and not
        // its sine as in alpha.
        const float alphaW = s / (((s * Q) / omega) * 2.0f);
        const float R = A / (A + alphaW);
        b0 = ((alphaW * A) + 1.0f) * R;
        b1 = -((c * 2.0f) * R);
        b2 = (1.0f - (alphaW * A)) * R;
        a1 = (c * 2.0f) * R;
        a2 = -((1.0f - (alphaW / A)) * R);
    }
    else if (isLowShelf(type) || isHighShelf(type))
    {
        const float P = A + 1.0f;
        const float M = A - 1.0f;
        // The shelf's far end reaches A * A, which is V, so A and not V belongs in these formulas.
        const float beta = (std::sqrt(A) / Q) * s;
        if (isLowShelf(type))
        {
            const float R = 1.0f / (((c * M) + P) + beta);
            a1 = (((c * P) + M) * 2.0f) * R;
            a2 = -((((c * M) + P) - beta) * R);
            b0 = ((P - (c * M)) + beta) * (R * A);
            b1 = ((M - (c * P)) * 2.0f) * (R * A);
            b2 = ((P - (c * M)) - beta) * (R * A);
        }
        else
        {
            const float R = 1.0f / ((P - (c * M)) + beta);
            a1 = ((M - (c * P)) * -2.0f) * R;
            a2 = -(((P - (c * M)) - beta) * R);
            b0 = (((c * M) + P) + beta) * (R * A);
            b1 = (((c * P) + M) * -2.0f) * (R * A);
            b2 = (((c * M) + P) - beta) * (R * A);
        }
    }
    else if (type == 25 || type == 26)
    {
        // T2 equals 1 / tan(x). Type 25 is the high-pass and type 26 the low-pass, the reverse of
        // the order of types 0 and 1.
        const float T2 = std::tan((0.5f - (f / fs)) * kPi);
        const float R = 1.0f / (T2 + 1.0f);
        a1 = (T2 - 1.0f) * R;
        if (type == 25)
        {
            b0 = T2 * R;
            b1 = -(T2 * R);
        }
        else
        {
            b0 = R;
            b1 = R;
        }
    }
}

void EqBiquad::getResponse(float* out, int32 count, float minFreq, float maxFreq) const
{
    if (count <= 0 || !out)
        return;
    const int32 sections = sectionCount(family);
    // A range that is not positive and finite has no logarithmic grid: a flat line, never NaN.
    if (!(minFreq > 0.0f) || !(maxFreq > 0.0f) || !std::isfinite(minFreq) || !std::isfinite(maxFreq))
    {
        for (int32 i = 0; i < count; ++i)
            out[i] = 0.0f;
        return;
    }
    // The exponent is 1 / count, so the grid stops one step short of maxFreq: 100 points from 20
    // to 20000 Hz end near 18665 Hz.
    const float ratio = float(std::pow(double(maxFreq / minFreq), double(1.0f / float(count))));
    float f = minFreq;
    for (int32 i = 0; i < count; ++i)
    {
        // k has to be the one used for the design, or the curve shifts along the frequency axis.
        const float omega = float((double(f) * 2.0) * double(k));
        const float s = float(std::sin(double(omega)));
        const float c = float(std::cos(double(omega)));
        const float c2 = c * c - s * s;

        // Numerator and denominator are both multiplied by z squared, which leaves the magnitude
        // as it is and needs only the cosine and sine of omega and 2 * omega.
        const float numRe = ((c2 * b0) + (c * b1)) + b2;
        const float numIm = (((b0 * 2.0f) * c) * s) + (s * b1);
        const float numerator = fastSqrt(numIm * numIm + numRe * numRe);

        const float denRe = ((c2 + (c * -a1)) + -a2);
        const float denIm = ((c * 2.0f) * s) + (s * -a1);
        const float denominator = fastSqrt(denIm * denIm + denRe * denRe);

        const float H = numerator / denominator;
        float dB = kFloorDb;
        // The negated test lets a NaN through to the finite check below, while a zero magnitude
        // never reaches the logarithm.
        if (!(H < kFloorMagnitude))
            dB = 20.0f * float(std::log10(double(H)));
        // A section without a finite response (a zero denominator) reads as the floor.
        if (!std::isfinite(dB))
            dB = kFloorDb;
        // The floor is multiplied as well, so a four-section type can read as low as -576 dB.
        out[i] = dB * float(sections);
        f = f * ratio;
    }
}

} // namespace DSPKit
