// RealFFT: the forward real transform of the spectrum analyser, unscaled, with its result in the
// packed "Perm" layout (DC, Nyquist, then re/im of bins 1 .. N/2-1). FFTW computes it; the
// plan for each size is made once per process, under the planner lock (see fftwplanner.h).
//
// Owned by one analyser and used on its thread; the plans themselves are shared and never
// change once made.
#pragma once

#include "platform/base/types.h"

namespace DSPKit
{

using Zyk::int32;

class RealFFT
{
public:
    RealFFT() = default;
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;
    ~RealFFT();

    static bool isPowerOfTwo(int32 n) { return n >= 2 && (n & (n - 1)) == 0; }

    // Refuses (false, nothing changed) a size that is not a power of two of at least 2. When
    // the plan cannot be made no transform is held and forward does nothing.
    bool setSize(int32 n);
    int32 getSize() const { return size; }
    bool isValid() const { return plan != nullptr; }
    // N samples in, N floats out in the Perm layout; source and destination may be the same.
    void forward(const float* source, float* destination);

private:
    int32 size = 0;
    void* plan = nullptr;    // fftwf_plan, shared, owned by the plan cache
    float* input = nullptr;  // N floats, FFTW-aligned
    float* output = nullptr; // N/2 + 1 complex values

    void freeBuffers();
};

} // namespace DSPKit
