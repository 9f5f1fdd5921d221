// SpectrumConfig: the spectrum analyser's configuration, copied by value between the spectrum
// component, its views, the painters and the EQ display; with the band-edge tables and the fast
// power-to-dB conversion that the outputs and painters share.
#pragma once

#include "platform/base/types.h"

namespace DSPKit
{

using Zyk::int32;
using Zyk::uint32;

struct SpectrumConfig
{
    enum Mode : int32
    {
        kModeNone = -1,
        kModeOctave = 0,
        kModeThirdOctave = 1,
        kModeFFT = 2,
        kModeFFTCurve = 3,
        kModeWaterfall = 4,
        kModeSonogram = 5,
        kModeTiltedWaterfall = 6
    };
    static constexpr uint32 kFlagLevelAxisOnly = 4;

    uint32 flags = 3;
    int32 fftSize = 1024;
    float releaseStep = 2.0f;
    float timeStep = 512.0f / 44100.0f;
    int32 holdFrames = 0;
    float holdDecay = 0.04f;
    float averaging = 0.0f;
    float minLevel = -84.0f;
    float maxLevel = 0.0f;
    float minFreq = 20.0f;
    float maxFreq = 20000.0f;
    int32 mode = kModeNone;
    int32 channelMode = 2;

    // True when any field differs; a NaN in a float field counts as a difference.
    bool differs(const SpectrumConfig& other) const;
};

constexpr int32 kOctaveBandCount = 10;
constexpr int32 kThirdOctaveBandCount = 31;
// Upper band edges in Hz; a band's lower edge is the upper edge of the band before it.
extern const float kOctaveBandEdges[kOctaveBandCount];
extern const float kThirdOctaveBandEdges[kThirdOctaveBandCount];

// The floor the outputs raise a power to before conversion: -160 dB.
constexpr float kPowerFloor = 1e-16f;

// 10 log10(p) within 0.03 dB from the float's bits. p must be positive.
float fastPowerToDb(float p);

} // namespace DSPKit
