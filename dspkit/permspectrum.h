// PermSpectrum: a view of an FFT result in the packed "Perm" layout of N floats: element 0 the
// real DC value, element 1 the real Nyquist value, elements 2k and 2k+1 bin k. Valid bins are
// 0 .. N/2. PermSpectrumBuffer owns its array.
#pragma once

#include "dspkit/alignedfloatbuffer.h"

namespace DSPKit
{

class PermSpectrum
{
public:
    virtual ~PermSpectrum() = default;

    virtual void setSize(int32 n);
    virtual void setData(float* p);
    virtual float magnitude(int32 k) const;
    virtual float power(int32 k) const;
    virtual float binFrequency(float x) const;
    virtual void scaleBin(int32 k, float factor);

    float* data() const { return values; }
    int32 count() const { return n; }
    float getSampleRate() const { return sampleRate; }
    void setSampleRate(float rate) { sampleRate = rate; }

protected:
    float* values = nullptr; // not owned
    int32 n = 1;
    float inverseN = 1.0f;
    float* real = nullptr;
    float* imaginary = nullptr;
    float sampleRate = 44100.0f;
};

class PermSpectrumBuffer : public PermSpectrum
{
public:
    // Resizes the owned array (kept when the memory cannot be had) and points the view at it.
    void setSize(int32 n) override;
    void zero() { buffer.fill(0.0f); }

private:
    AlignedFloatBuffer buffer;
};

} // namespace DSPKit
