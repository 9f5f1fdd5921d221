#include "sonalyx/signaltools.h"

#include <algorithm>
#include <cmath>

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
// need not be counted.
bool hasNoRunStart(const double* samples, int32 n)
{
    // Blocks without an early exit inside, so the test of a block runs in vector registers.
    constexpr int32 kBlock = 256;
    for (int32 start = 1; start < n; start += kBlock)
    {
        const int32 end = std::min(n, start + kBlock);
        bool found = false;
        for (int32 i = start; i < end; ++i)
        {
            const double x = samples[i];
            found |= !(std::fabs(x) < kClipLevel) | (x == 0.0);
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
