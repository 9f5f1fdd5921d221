// VCOPinkNoise: pink noise (power falling 3 dB per octave) from triangular white noise through
// seven leaky integrators whose corners depend on the sample rate; six are added and the
// slowest is taken away, which keeps the lowest octaves from piling up. The white noise is the
// difference of two successive draws of a 15-bit generator of the instance's own, so two
// generators never share state and the audio thread takes no lock for it.
//
// Owned by its processor; setSampleRate and reset on the main thread while it does not run,
// nextSample and generate on the audio thread.
#pragma once

#include "platform/base/types.h"

namespace DSP
{

template <class Sample>
class VCOPinkNoise
{
public:
    static constexpr int32_t kFilters = 7;

    VCOPinkNoise() { setSampleRate(44100.0); }

    Sample nextSample();
    // count successive samples.
    void generate(Sample* out, Zyk::int32 count);
    // Clears the filters; the random sequence goes on.
    void reset();
    void setSampleRate(double rate);

private:
    double sampleRate = 0.0;
    Sample states[kFilters] = {};
    Sample coefficients[kFilters] = {};
    Sample scale = 0;
    Zyk::uint32 randomState = 1;

    Zyk::int32 nextRandom();
};

} // namespace DSP
