/*
 * Reads and scales single bins of a packed FFT result, treating DC and Nyquist apart because each
 * is one real number and the two share the first pair.
 */
#include "dspkit/permspectrum.h"

#include <cmath>

namespace DSPKit
{

void PermSpectrum::setSize(int32 count)
{
    n = count;
    inverseN = 1.0f / float(count);
}

void PermSpectrum::setData(float* p)
{
    values = p;
    real = p;
    // One element further on, so that index 2 * k picks the imaginary part of bin k just as it
    // picks the real one.
    imaginary = p ? p + 1 : nullptr;
}

float PermSpectrum::magnitude(int32 k) const
{
    return std::sqrt(power(k));
}

float PermSpectrum::power(int32 k) const
{
    if (k == 0)
        return values[0] * values[0];
    if (k == n / 2)
        return values[1] * values[1];
    const float re = real[2 * k];
    const float im = imaginary[2 * k];
    return re * re + im * im;
}

float PermSpectrum::binFrequency(float x) const
{
    return sampleRate * x * inverseN;
}

void PermSpectrum::scaleBin(int32 k, float factor)
{
    if (k == 0)
        values[0] *= factor;
    else if (k == n / 2)
        values[1] *= factor;
    else
    {
        real[2 * k] *= factor;
        imaginary[2 * k] *= factor;
    }
}

void PermSpectrumBuffer::setSize(int32 count)
{
    // On failure the old count and pointer stay together; on success the pointer is fetched again,
    // as the array may have moved.
    if (count != buffer.count() && !buffer.resize(count))
        return;
    PermSpectrum::setSize(count);
    setData(buffer.data());
}

} // namespace DSPKit
