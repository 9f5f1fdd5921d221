/*
 * Runs FFTW transforms through plans that own their buffers. A set-up call creates the plan for
 * one direction and size; the transform calls then copy the input into the plan's buffers, execute
 * it and copy the result out, scaled if asked. They fail unless a plan of exactly that size and
 * direction has been set up. Creating and destroying plans goes through one mutex shared by all
 * objects, while executing takes no lock.
 */
#include "sonalyx/fft.h"

#include <fftw3.h>

#include <mutex>

namespace sonalyxtransferfunction
{

namespace
{

std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// A power of two has a single bit set, which n - 1 clears: 16 & 15 is 0, but 12 & 11 is 8.
bool isPowerOfTwo(int32 n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

} // namespace

// A plan with its own aligned buffers; created and destroyed under the planner lock.
struct CFFT::Plan
{
    int32 size = 0;
    double* real = nullptr;          // real FFT input or output
    fftw_complex* complex = nullptr; // spectrum (real FFT) or DFT input
    fftw_complex* complexOut = nullptr;
    fftw_plan plan = nullptr;

    ~Plan()
    {
        const std::lock_guard<std::mutex> lock(plannerMutex());
        if (plan)
            fftw_destroy_plan(plan);
        fftw_free(real);
        fftw_free(complex);
        fftw_free(complexOut);
    }

    static std::unique_ptr<Plan> makeReal(int32 n, bool forward)
    {
        // Must be declared before the lock: on a failed return the lock is then released first,
        // and only afterwards does ~Plan take the same non-recursive mutex. The other order would
        // deadlock.
        auto p = std::make_unique<Plan>();
        p->size = n;
        const std::lock_guard<std::mutex> lock(plannerMutex());
        p->real = fftw_alloc_real(size_t(n));
        // The spectrum of real input is symmetric, so n / 2 + 1 bins suffice: 5 for n = 8.
        p->complex = fftw_alloc_complex(size_t(n / 2 + 1));
        if (!p->real || !p->complex)
            return nullptr;
        p->plan = forward ? fftw_plan_dft_r2c_1d(n, p->real, p->complex, FFTW_ESTIMATE)
                          : fftw_plan_dft_c2r_1d(n, p->complex, p->real, FFTW_ESTIMATE);
        return p->plan ? std::move(p) : nullptr;
    }

    static std::unique_ptr<Plan> makeDft(int32 n, bool forward)
    {
        auto p = std::make_unique<Plan>();
        p->size = n;
        const std::lock_guard<std::mutex> lock(plannerMutex());
        p->complex = fftw_alloc_complex(size_t(n));
        p->complexOut = fftw_alloc_complex(size_t(n));
        if (!p->complex || !p->complexOut)
            return nullptr;
        p->plan = fftw_plan_dft_1d(n, p->complex, p->complexOut, forward ? FFTW_FORWARD : FFTW_BACKWARD,
                                   FFTW_ESTIMATE);
        return p->plan ? std::move(p) : nullptr;
    }
};

CFFT::CFFT() = default;
CFFT::~CFFT() = default;

bool CFFT::setupRealFFT(int32 n, Direction direction)
{
    if (!isPowerOfTwo(n) || (direction != kForward && direction != kInverse))
        return false;
    auto& slot = realPlans[direction == kForward ? 0 : 1];
    // The old plan goes first, so a failed set-up leaves the slot empty and later transforms
    // return false.
    slot.reset();
    slot = Plan::makeReal(n, direction == kForward);
    return slot != nullptr;
}

bool CFFT::setupDFT(int32 n, Direction direction)
{
    if (n <= 0 || (direction != kForward && direction != kInverse))
        return false;
    auto& slot = dftPlans[direction == kForward ? 0 : 1];
    slot.reset();
    slot = Plan::makeDft(n, direction == kForward);
    return slot != nullptr;
}

bool CFFT::realForward(const double* input, double* re, double* im, int32 n, bool scaled)
{
    Plan* p = realPlans[0].get();
    if (!p || p->size != n || !input || !re || !im)
        return false;
    for (int32 i = 0; i < n; ++i)
        p->real[i] = input[i];
    fftw_execute(p->plan);
    // Example with n = 8: a cosine of amplitude 1 on bin 1 yields 4, and 4 * 2 / 8 restores the
    // amplitude 1.
    const double scale = scaled ? 2.0 / double(n) : 1.0;
    for (int32 k = 0; k <= n / 2; ++k)
    {
        re[k] = p->complex[k][0] * scale;
        im[k] = p->complex[k][1] * scale;
    }
    return true;
}

bool CFFT::dftForward(const double* inRe, const double* inIm, double* outRe, double* outIm, int32 n,
                      bool scaled)
{
    Plan* p = dftPlans[0].get();
    if (!p || p->size != n || !inRe || !outRe || !outIm)
        return false;
    // All input is copied before any output is written, so the output arrays may be the input
    // arrays.
    for (int32 i = 0; i < n; ++i)
    {
        p->complex[i][0] = inRe[i];
        p->complex[i][1] = inIm ? inIm[i] : 0.0;
    }
    fftw_execute(p->plan);
    const double scale = scaled ? 2.0 / double(n) : 1.0;
    for (int32 k = 0; k < n; ++k)
    {
        outRe[k] = p->complexOut[k][0] * scale;
        outIm[k] = p->complexOut[k][1] * scale;
    }
    return true;
}

// Works in place, replacing re and im. FFTW does not normalise: an unscaled forward and inverse
// pair returns n times the input, so 1.0 comes back as 8.0 for n = 8.
bool CFFT::dftInverse(double* re, double* im, int32 n, bool scaled)
{
    Plan* p = dftPlans[1].get();
    if (!p || p->size != n || !re || !im)
        return false;
    for (int32 i = 0; i < n; ++i)
    {
        p->complex[i][0] = re[i];
        p->complex[i][1] = im[i];
    }
    fftw_execute(p->plan);
    const double scale = scaled ? 2.0 / double(n) : 1.0;
    for (int32 k = 0; k < n; ++k)
    {
        re[k] = p->complexOut[k][0] * scale;
        im[k] = p->complexOut[k][1] * scale;
    }
    return true;
}

} // namespace sonalyxtransferfunction
