#include "sonalyx/signaltools.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace sonalyxtransferfunction
{

namespace
{
constexpr double kClipLevel = 0.99;
constexpr int32 kMaxZeroRun = 10;
// Below any value a peak search can meet; the absolute search starts just below the smallest
// normal float, as the vector kernels it replaces did.
constexpr double kSignedPeakStart = -9999999.0;
constexpr double kAbsolutePeakStart = -1.18e-38;
} // namespace

int32 msToSamples(float milliseconds, float sampleRate)
{
    if (milliseconds <= 0.0f || sampleRate <= 0.0f)
        return 0;
    return static_cast<int32>(std::lround(double(milliseconds) * double(sampleRate) / 1000.0));
}

float samplesToMs(int32 samples, float sampleRate)
{
    if (samples <= 0 || sampleRate <= 0.0f)
        return 0.0f;
    return static_cast<float>(double(samples) / (double(sampleRate) / 1000.0));
}

double fullScaleDb(int32 bits)
{
    double fullScale = 0.0;
    switch (bits)
    {
    case 16:
        fullScale = 32767.0;
        break;
    case 18:
        fullScale = 8388544.0;
        break;
    case 20:
        fullScale = 8388592.0;
        break;
    case 24:
        fullScale = 8388607.0;
        break;
    case 32:
        fullScale = 2147483647.0;
        break;
    default:
        fullScale = std::ldexp(1.0, bits - 1) - 1.0;
        break;
    }
    return 20.0 * std::log10(fullScale);
}

static void toDb(double* values, int32 n, double factor, double zeroDb)
{
    for (int32 i = 0; i < n; ++i)
        values[i] = values[i] == 0.0 ? zeroDb : factor * std::log10(std::fabs(values[i]));
}

void powerToDb(double* values, int32 n, double zeroDb)
{
    toDb(values, n, 10.0, zeroDb);
}

void amplitudeToDb(double* values, int32 n, double zeroDb)
{
    toDb(values, n, 20.0, zeroDb);
}

void dbToAmplitude(double* values, int32 n)
{
    for (int32 i = 0; i < n; ++i)
        values[i] = std::pow(10.0, values[i] * 0.05);
}

int32 peakIndex(const double* values, int32 n, bool absolute)
{
    if (!values || n <= 0)
        return -1;
    int32 index = -1;
    double peak = absolute ? kAbsolutePeakStart : kSignedPeakStart;
    for (int32 i = 0; i < n; ++i)
    {
        const double v = absolute ? std::fabs(values[i]) : values[i];
        if (v > peak)
        {
            peak = v;
            index = i;
        }
    }
    return index;
}

namespace
{
// True when no sample from 1 on is zero or at the clip level: no run can start, and the runs
// need not be counted. Tests the upper 32 bits of each sample as an integer, which vectorises:
// a zero or a magnitude at the clip level always fails the test; a few samples just below the
// clip level, tiny denormals and NaN fail it too and are left to the exact count of the runs.
bool hasNoRunStart(const double* samples, int32 n)
{
    constexpr uint32_t kClipHigh = uint32_t(std::bit_cast<uint64_t>(kClipLevel) >> 32);
    constexpr uint32_t kMagnitudeBits = 0x7fffffffu;
    constexpr int32 kBlock = 256;
    for (int32 start = 1; start < n; start += kBlock)
    {
        const int32 end = std::min(n, start + kBlock);
        uint32_t found = 0;
        for (int32 i = start; i < end; ++i)
        {
            uint64_t bits = 0;
            std::memcpy(&bits, samples + i, sizeof bits);
            const uint32_t high = uint32_t(bits >> 32) & kMagnitudeBits;
            // Zero wraps round to the largest value, so one comparison tests both.
            found |= uint32_t(high - 1u >= kClipHigh - 1u);
        }
        if (found)
            return false;
    }
    return true;
}
} // namespace

bool isInputUnusable(const double* samples, int32 n, int32 clipThreshold)
{
    if (clipThreshold >= 0 && hasNoRunStart(samples, n))
        return false;
    int32 zeroRun = 0;
    int32 positiveRun = 0;
    int32 negativeRun = 0;
    for (int32 i = 1; i < n; ++i)
    {
        const double x = samples[i];
        if (x == 0.0)
        {
            // A drop-out inside a clipped stretch does not end the clipping.
            ++zeroRun;
        }
        else
        {
            zeroRun = 0;
            if (x >= kClipLevel)
            {
                ++positiveRun;
                negativeRun = 0;
            }
            else if (x <= -kClipLevel)
            {
                ++negativeRun;
                positiveRun = 0;
            }
            else
            {
                positiveRun = 0;
                negativeRun = 0;
            }
        }
        if (zeroRun > kMaxZeroRun || positiveRun > clipThreshold || negativeRun > clipThreshold)
            return true;
    }
    return false;
}

} // namespace sonalyxtransferfunction
