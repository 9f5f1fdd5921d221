// CWindow: multiplies blocks of samples by one of nine analysis windows, caching the
// coefficients for the last length used. Owned by a measurement module and used under its lock.
#pragma once

#include "platform/base/types.h"

#include <vector>

namespace sonalyxtransferfunction
{

using Zyk::int32;

class CWindow
{
public:
    // Window types. All but kTriangular are scaled so that the mean of the squared
    // coefficients is 1, so a windowed signal keeps its RMS.
    enum Type : int32
    {
        kTriangular = 1,
        kBlackman = 2,
        kBlackmanHarris = 3,
        kFlatTop = 4,
        kHamming = 5,
        kHann = 6,
        kTriangularNormalised = 7,
        kTukey = 8,
        kWelch = 9
    };

    explicit CWindow(int32 type = kHann);

    int32 type() const { return windowType; }
    // False for an unknown type or fewer than two samples.
    bool apply(double* samples, int32 n);

private:
    bool compute(int32 n);

    int32 windowType;
    int32 cachedLength = 0;
    std::vector<double> coefficients;
};

} // namespace sonalyxtransferfunction
