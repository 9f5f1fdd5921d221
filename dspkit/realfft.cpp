#include "dspkit/realfft.h"

#include "dspkit/fftwplanner.h"

#include <fftw3.h>

#include <cstring>

namespace DSPKit
{

RealFFT::~RealFFT()
{
    freeBuffers();
}

void RealFFT::freeBuffers()
{
    fftwf_free(input);
    fftwf_free(output);
    input = nullptr;
    output = nullptr;
}

bool RealFFT::setSize(int32 n)
{
    if (!isPowerOfTwo(n))
        return false;
    if (n == size)
        return true;
    freeBuffers();
    plan = nullptr;
    size = n;
    // The buffers come from FFTW's allocator, so they have the alignment the plan was made for.
    input = fftwf_alloc_real(size_t(n));
    output = reinterpret_cast<float*>(fftwf_alloc_complex(size_t(n / 2 + 1)));
    if (!input || !output)
    {
        freeBuffers();
        return true;
    }
    plan = forwardRealPlan(n);
    return true;
}

void RealFFT::forward(const float* source, float* destination)
{
    if (!plan)
        return;
    std::memcpy(input, source, size_t(size) * sizeof(float));
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(plan), input, reinterpret_cast<fftwf_complex*>(output));
    // FFTW gives bins 0 .. N/2 as (re, im) pairs; Perm keeps the real Nyquist value in slot 1.
    const int32 half = size / 2;
    destination[0] = output[0];
    destination[1] = output[2 * half];
    std::memcpy(destination + 2, output + 2, size_t(size - 2) * sizeof(float));
}

} // namespace DSPKit
