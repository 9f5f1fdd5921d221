/*
 * Scales a block of samples in place by a window shape chosen at construction. Each call to apply
 * compares the block length with the cached one and has compute rebuild the table only when they
 * differ, so alternating lengths recompute every time. The cache is unguarded shared state, so
 * calls on one object must be serialised.
 */
#include "sonalyx/window.h"

#include <cmath>
#include <numbers>

namespace sonalyxtransferfunction
{

namespace
{

// Alternates the signs of the terms, starting with plus; with the Hann terms and n = 5, i = 2
// gives 0.5 - 0.5 * cos(pi) = 1. Needs n of at least 2, or the division is by zero.
double cosineSum(const double* a, int terms, int32 i, int32 n)
{
    const double x = 2.0 * std::numbers::pi * double(i) / double(n - 1);
    double sum = 0.0;
    double sign = 1.0;
    for (int k = 0; k < terms; ++k, sign = -sign)
        sum += sign * a[k] * std::cos(double(k) * x);
    return sum;
}

void normalise(std::vector<double>& w)
{
    double sumOfSquares = 0.0;
    for (double c : w)
        sumOfSquares += c * c;
    // A two-point kTriangularNormalised window is all zeros; it stays so instead of being divided
    // by zero.
    if (sumOfSquares <= 0.0)
        return;
    const double scale = 1.0 / std::sqrt(sumOfSquares / double(w.size()));
    for (double& c : w)
        c *= scale;
}

} // namespace

CWindow::CWindow(int32 type) : windowType(type) {}

bool CWindow::compute(int32 n)
{
    static constexpr double kBlackmanTerms[] = {0.42, 0.5, 0.08};
    static constexpr double kBlackmanHarrisTerms[] = {0.35875, 0.48829, 0.14128, 0.01168};
    static constexpr double kFlatTopTerms[] = {1.0, 1.93, 1.29, 0.388, 0.032};
    static constexpr double kHammingTerms[] = {0.54, 0.46};
    static constexpr double kHannTerms[] = {0.5, 0.5};

    std::vector<double> w(size_t(n), 1.0);
    const double half = double(n - 1) / 2.0;
    for (int32 i = 0; i < n; ++i)
    {
        switch (windowType)
        {
        case kTriangular:
            w[i] = 1.0 - std::fabs(2.0 * double(i) / double(n - 1) - 1.0);
            break;
        case kBlackman:
            w[i] = cosineSum(kBlackmanTerms, 3, i, n);
            break;
        case kBlackmanHarris:
            w[i] = cosineSum(kBlackmanHarrisTerms, 4, i, n);
            break;
        case kFlatTop:
            w[i] = cosineSum(kFlatTopTerms, 5, i, n);
            break;
        case kHamming:
            w[i] = cosineSum(kHammingTerms, 2, i, n);
            break;
        case kHann:
            w[i] = cosineSum(kHannTerms, 2, i, n);
            break;
        case kTriangularNormalised:
            w[i] = 1.0 - std::fabs((double(i) - half) / half);
            break;
        case kWelch:
        {
            // Centred on n / 2, so the shape is not symmetric: n = 4 gives 0, 0.75, 1, 0.75.
            const double x = (double(i) - double(n) / 2.0) / (double(n) / 2.0);
            w[i] = 1.0 - x * x;
            break;
        }
        case kTukey:
            break; // tapered below
        default:
            return false;
        }
    }
    if (windowType == kTukey)
    {
        const int32 taper = n / 4;
        for (int32 i = 0; i < taper; ++i)
        {
            // With n = 16 the taper is 4 and c runs 0.146, 0.5, 0.854, 1; i + 1 keeps the end
            // samples above zero.
            const double c = 0.5 - 0.5 * std::cos(std::numbers::pi * double(i + 1) / double(taper));
            w[i] = c;
            w[n - 1 - i] = c;
        }
    }
    if (windowType != kTriangular)
        normalise(w);
    // Swapped in only on success, so an unknown type leaves the cache unchanged.
    coefficients.swap(w);
    cachedLength = n;
    return true;
}

bool CWindow::apply(double* samples, int32 n)
{
    if (!samples || n < 2)
        return false;
    if (n != cachedLength && !compute(n))
        return false;
    for (int32 i = 0; i < n; ++i)
        samples[i] *= coefficients[i];
    return true;
}

} // namespace sonalyxtransferfunction
