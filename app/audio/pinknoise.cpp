/*
 * Turns a pseudo-random integer sequence into pink noise, one sample at a time. setSampleRate
 * picks a row of corner frequencies and derives the filter coefficients and the output scale from
 * it; nextSample draws white noise, updates the filter states and sums them. A new rate leaves the
 * states alone, so clearing them takes a separate reset.
 */
#include "app/audio/pinknoise.h"

#include <cmath>

namespace DSP
{

namespace
{

constexpr double kTwoPi = 6.2831855;
constexpr double kLowestFrequency = 20.0;
constexpr double kRandomRange = 32767.0;

// The filters' corner frequencies (Hz) for sample rates up to 48000, up to 96000, up to 192000
// and above.
constexpr double kCorners[4][7] = {
    {4752.456, 4030.961, 2784.711, 1538.461, 357.681, 70.0, 30.0},
    {8227.219, 8227.219, 6388.57, 3302.754, 479.412, 151.07, 54.264},
    {9211.912, 8621.096, 8555.228, 8292.754, 518.334, 163.712, 240.241},
    {10000.0, 10000.0, 10000.0, 10000.0, 544.948, 142.088, 211.616},
};

} // namespace

template <class Sample>
Zyk::int32 VCOPinkNoise<Sample>::nextRandom()
{
    randomState = randomState * 214013u + 2531011u;
    return Zyk::int32((randomState >> 16) & 0x7FFF);
}

template <class Sample>
Sample VCOPinkNoise<Sample>::nextSample()
{
    // A statement of its own fixes the order of the two draws; within one expression the compiler
    // could swap them and flip the sign.
    const Zyk::int32 first = nextRandom();
    const Sample white = Sample(first - nextRandom()) / Sample(kRandomRange);
    Sample sum = white;
    for (int32_t k = 0; k < kFilters; k++)
    {
        states[k] = (states[k] + white) * coefficients[k];
        sum += k < kFilters - 1 ? states[k] : -states[k];
    }
    return sum * scale;
}

template <class Sample>
void VCOPinkNoise<Sample>::generate(Sample* out, Zyk::int32 count)
{
    for (Zyk::int32 i = 0; i < count; i++)
        out[i] = nextSample();
}

template <class Sample>
void VCOPinkNoise<Sample>::reset()
{
    for (Sample& state : states)
        state = 0;
}

template <class Sample>
void VCOPinkNoise<Sample>::setSampleRate(double rate)
{
    sampleRate = rate;
    const int32_t table = rate > 192000.0 ? 3 : rate > 96000.0 ? 2 : rate > 48000.0 ? 1 : 0;
    for (int32_t k = 0; k < kFilters; k++)
        coefficients[k] = Sample(std::exp(-kTwoPi * kCorners[table][k] / rate));
    // The factor is 1/ln 2, so the scale is one over log2(rate - 20): at 44100 Hz 1 / 15.43, about
    // 0.065. The rate must exceed 21 Hz to keep the logarithm positive.
    scale = Sample(1.0 / (std::log(rate - kLowestFrequency) * 1.442695040889));
}

// The template bodies live in this source file, so another sample type needs its own instantiation
// here to link.
template class VCOPinkNoise<float>;

} // namespace DSP
