// Unit conversions, level helpers and the input check shared by the measurement modules.
// Plain functions without state; any thread.
#pragma once

#include "platform/base/types.h"

#include <bit>
#include <cstdint>

namespace sonalyxtransferfunction
{

using Zyk::int32;

// Marks a frequency point without valid data in every per-point array of the engine.
constexpr double kMissingValue = 1234.5678;

// On a loop over frequency points that vectorises: a second copy for processors with AVX2,
// chosen once at load time. The copies compute the same IEEE operations (no fused multiply-add
// is enabled), so results stay bit for bit whichever runs. Not under ThreadSanitizer, whose
// runtime is not ready when the copy is chosen at load time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define SONALYX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SONALYX_VECTOR_CLONES
#endif

// a where the mask is all ones, b where it is zero: a select that vectorises where a branch or
// a conditional store would not.
inline double selectByMask(std::uint64_t mask, double a, double b)
{
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & mask) |
                                 (std::bit_cast<std::uint64_t>(b) & ~mask));
}

// Rounded to the nearest sample; 0 when either argument is <= 0.
int32 msToSamples(float milliseconds, float sampleRate);
// 0 when either argument is <= 0.
float samplesToMs(int32 samples, float sampleRate);

// 20*log10 of a converter's full-scale value. 18 and 20 bits are expressed in 24-bit units.
double fullScaleDb(int32 bits);

// In place over n values: 10*log10|x| and 20*log10|x|; an exact 0 becomes zeroDb.
void powerToDb(double* values, int32 n, double zeroDb = -fullScaleDb(24));
void amplitudeToDb(double* values, int32 n, double zeroDb = -fullScaleDb(24));
// In place: 10^(x/20).
void dbToAmplitude(double* values, int32 n);

// Index of the largest value (or largest absolute value); the first of equal maxima wins;
// -1 for no data.
int32 peakIndex(const double* values, int32 n, bool absolute);

// True when samples 1..n-1 contain more than 10 exact zeros in a row (a drop-out) or more than
// clipThreshold samples in a row at or beyond +-0.99 (clipping).
bool isInputUnusable(const double* samples, int32 n, int32 clipThreshold);

} // namespace sonalyxtransferfunction
