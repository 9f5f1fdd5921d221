// CFFT: a real FFT of power-of-two size and a complex DFT of any size, both on FFTW, with
// separate real and imaginary arrays. Forward results are unscaled unless asked; "scaled"
// multiplies by 2/N. One object per user, used under its owner's lock; set-up (planning)
// is serialised process-wide because FFTW's planner is not thread-safe.
#pragma once

#include "platform/base/types.h"

#include <memory>

namespace sonalyxtransferfunction
{

using Zyk::int32;

class CFFT
{
public:
    enum Direction : int32
    {
        kForward = 1,
        kInverse = 2
    };

    CFFT();
    ~CFFT();
    CFFT(const CFFT&) = delete;
    CFFT& operator=(const CFFT&) = delete;

    // Replaces any earlier set-up of that direction. Real sizes must be powers of two.
    bool setupRealFFT(int32 n, Direction direction);
    bool setupDFT(int32 n, Direction direction);

    // Bins 0..n/2 of a real signal of n samples.
    bool realForward(const double* input, double* re, double* im, int32 n, bool scaled);
    // Bins 0..n-1; a null imaginary input counts as zeros.
    bool dftForward(const double* inRe, const double* inIm, double* outRe, double* outIm, int32 n,
                    bool scaled);
    bool dftInverse(double* re, double* im, int32 n, bool scaled);

private:
    struct Plan;
    std::unique_ptr<Plan> realPlans[2];
    std::unique_ptr<Plan> dftPlans[2];
};

} // namespace sonalyxtransferfunction
