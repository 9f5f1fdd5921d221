// Deterministic test signals for the engine's tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace sonalyxtest
{

// Uniform white noise in [-amplitude, amplitude) from a fixed seed.
inline std::vector<float> whiteNoise(size_t n, float amplitude, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    std::vector<float> samples(n);
    for (auto& s : samples)
        s = amplitude * (float(generator()) / 4294967296.0f * 2.0f - 1.0f);
    return samples;
}

// The signal moved later by delay samples (negative: earlier), circularly.
inline std::vector<float> shifted(const std::vector<float>& signal, long delay)
{
    const long n = long(signal.size());
    std::vector<float> out(signal.size());
    for (long i = 0; i < n; ++i)
        out[size_t(i)] = signal[size_t(((i - delay) % n + n) % n)];
    return out;
}

} // namespace sonalyxtest
