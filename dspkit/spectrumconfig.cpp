/*
 * Keeps the band edges that split a spectrum into octaves and third octaves, compares two
 * configurations field by field, and reads a power's logarithm from its float bits.
 */
#include "dspkit/spectrumconfig.h"

#include <bit>
#include <cmath>

namespace DSPKit
{

const float kOctaveBandEdges[kOctaveBandCount] = {45, 90, 180, 355, 710, 1400, 2800, 5600, 11200, 22400};
const float kThirdOctaveBandEdges[kThirdOctaveBandCount] = {
    22.4f, 28,   35.5f, 45,   56,   71,   90,   112,  140,  180,  224,  280,   355,   450,   560,  710,
    900,   1120, 1400,  1800, 2240, 2800, 3550, 4500, 5600, 7100, 9000, 11200, 14000, 18000, 22400};

bool SpectrumConfig::differs(const SpectrumConfig& o) const
{
    return flags != o.flags || fftSize != o.fftSize || !(releaseStep == o.releaseStep) ||
           !(timeStep == o.timeStep) || holdFrames != o.holdFrames || !(holdDecay == o.holdDecay) ||
           !(averaging == o.averaging) || !(minLevel == o.minLevel) || !(maxLevel == o.maxLevel) ||
           !(minFreq == o.minFreq) || !(maxFreq == o.maxFreq) || mode != o.mode ||
           channelMode != o.channelMode;
}

float fastPowerToDb(float p)
{
    // Scaled by 2^-23, the bits read as the exponent plus 127 plus the mantissa fraction: 1.5
    // gives 127.5, so e is 127, f is 0.5 and log2p about 0.586, or 1.76 dB.
    const float v = float(std::bit_cast<int32>(p)) * (1.0f / 8388608.0f);
    const float e = std::trunc(v);
    const float f = v - e;
    const float log2p = ((e + 1.344f * f) - (0.344f * f) * f) - 127.0f;
    return (log2p * 0.30103f) * 10.0f;
}

} // namespace DSPKit
