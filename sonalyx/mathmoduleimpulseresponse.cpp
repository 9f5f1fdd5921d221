/*
 * Estimates how far a measurement block lags a reference block by dividing their spectra and
 * transforming the quotient back into an impulse response. The order is setLength, then setInput
 * (or feed, which widens floats and calls it), then compute, then the getters. The window is
 * applied to the stored blocks in place, so each compute needs a fresh setInput. Availability
 * flags decide whether impulseResponse hands out data. The lag comes from the plain response even
 * when averagers are installed.
 */
#include "sonalyx/mathmoduleimpulseresponse.h"

#include "sonalyx/signaltools.h"

#include <algorithm>

namespace sonalyxtransferfunction
{

CMathModuleImpulseResponse::CMathModuleImpulseResponse() : IMathModule("CMathModuleImpulseResponse") {}

void CMathModuleImpulseResponse::reset()
{
    const juce::ScopedLock guard(moduleLock);
    // Only the averaging history is dropped; the stored input, the lag and the availability flags
    // stay. Slots are null until averagers are installed.
    for (auto& averager : averagers)
        if (averager)
            averager->clear();
}

bool CMathModuleImpulseResponse::setAverager(IAverage* prototype)
{
    const juce::ScopedLock guard(moduleLock);
    return installAveragerClones(averagers, prototype);
}

bool CMathModuleImpulseResponse::isRunning() const
{
    const juce::ScopedLock guard(moduleLock);
    return busy;
}

bool CMathModuleImpulseResponse::run(bool on)
{
    // No thread is started here: the computation finishes before the call returns, so switching
    // off has nothing to stop.
    return on ? compute() : true;
}

bool CMathModuleImpulseResponse::feed(const float* ref, const float* mea, int32 n, float rate, int32 bits)
{
    if (!ref || !mea || n <= 0)
        return false;
    std::vector<double> r(ref, ref + n);
    std::vector<double> m(mea, mea + n);
    return setInput(r.data(), m.data(), n, rate, bits);
}

bool CMathModuleImpulseResponse::setLength(int32 n)
{
    if (n < 1)
        return false;
    const juce::ScopedLock guard(moduleLock);
    // The stored blocks keep their old size, so after a change of length compute fails until
    // setInput delivers blocks of the new one.
    length = n;
    fftSize = n;
    return true;
}

bool CMathModuleImpulseResponse::setInput(const double* ref, const double* mea, int32 count, float rate,
                                          int32 bits)
{
    const juce::ScopedLock guard(moduleLock);
    // Checked before anything is modified, so rejected input leaves the previous blocks and
    // results in place.
    if (!ref || !mea || length < 1 || count < length || rate <= 0.0f || bits <= 0)
        return false;
    impulseAvailable = false;
    averagedImpulseAvailable = false;
    referenceBad = false;
    measurementBad = false;
    lag = 0;
    sampleRate = rate;
    bitDepth = bits;
    reference.assign(ref, ref + length);
    measurement.assign(mea, mea + length);
    return true;
}

bool CMathModuleImpulseResponse::prepare()
{
    if (preparedLength == length)
        return true;
    // Zero marks the buffers as unprepared while they are rebuilt; if a transform setup fails, the
    // next compute tries again instead of taking the early return.
    preparedLength = 0;
    const size_t n = size_t(length);
    for (auto* v : {&refRe, &refIm, &meaRe, &meaIm, &reH, &imH, &avgReH, &avgImH, &impulse, &impulseIm,
                    &avgImpulse, &avgImpulseIm})
        v->assign(n, 0.0);
    if (!fft.setupDFT(length, CFFT::kForward) || !fft.setupDFT(length, CFFT::kInverse))
        return false;
    preparedLength = length;
    return true;
}

bool CMathModuleImpulseResponse::inverse(const std::vector<double>& re, const std::vector<double>& im,
                                         std::vector<double>& outRe, std::vector<double>& outIm)
{
    // Transforms copies, so the spectrum passed in stays intact.
    outRe = re;
    outIm = im;
    return fft.dftInverse(outRe.data(), outIm.data(), length, true);
}

bool CMathModuleImpulseResponse::compute()
{
    const juce::ScopedLock guard(moduleLock);
    busy = true;
    impulseAvailable = false;
    averagedImpulseAvailable = false;
    const int32 n = length;
    bool ok = n >= 1 && int32(reference.size()) == n && int32(measurement.size()) == n && prepare();
    if (ok && inputCheckEnabled)
    {
        // Checks the raw samples, before the window changes them. Both blocks are tested even if
        // the first fails, so each flag is meaningful.
        referenceBad = isInputUnusable(reference.data(), n, clipThreshold);
        measurementBad = isInputUnusable(measurement.data(), n, clipThreshold);
        ok = !referenceBad && !measurementBad;
    }
    ok = ok && window.apply(reference.data(), n) && window.apply(measurement.data(), n) &&
         fft.dftForward(reference.data(), nullptr, refRe.data(), refIm.data(), n, false) &&
         fft.dftForward(measurement.data(), nullptr, meaRe.data(), meaIm.data(), n, false);
    if (ok)
    {
        // H over bins 1..n/2 only; bin 0 and the negative frequencies stay 0.
        std::fill(reH.begin(), reH.end(), 0.0);
        std::fill(imH.begin(), imH.end(), 0.0);
        const int32 bins = n / 2 + 1;
        for (int32 k = 1; k < bins; ++k)
        {
            const double rr = refRe[size_t(k)], ri = refIm[size_t(k)];
            const double mr = meaRe[size_t(k)], mi = meaIm[size_t(k)];
            const double grr = rr * rr + ri * ri;
            // Without this skip an empty reference bin would give 0/0 and spread NaN through the
            // whole inverse transform.
            if (grr == 0.0)
                continue;
            // Measurement times conjugate reference, over reference power: R = 2i and M = 4i give
            // (0 + 8) / 4 = 2 with imaginary part 0, a gain of 2 without phase shift.
            reH[size_t(k)] = (mr * rr + mi * ri) / grr;
            imH[size_t(k)] = (mi * rr - mr * ri) / grr;
        }
        const bool averaging = averagers[0] && averagers[1];
        if (averaging)
        {
            averagers[0]->addFrame(reH.data(), bins);
            averagers[1]->addFrame(imH.data(), bins);
        }
        ok = inverse(reH, imH, impulse, impulseIm);
        if (ok)
        {
            impulseAvailable = true;
            // For n = 1000, a peak at 990 gives lag 10, the same as a peak at 10, so the direction
            // is lost.
            const int32 index = peakIndex(impulse.data(), n, true);
            // A peak in the second half is a negative lag; the delay is its size either way.
            lag = index > n / 2 ? n - index : std::max(index, 0);
            delayMilliseconds = samplesToMs(lag, sampleRate);
        }
        if (ok && averaging)
        {
            const double* re = averagers[0]->output();
            const double* im = averagers[1]->output();
            if (re && im)
            {
                std::fill(avgReH.begin(), avgReH.end(), 0.0);
                std::fill(avgImH.begin(), avgImH.end(), 0.0);
                std::copy(re, re + bins, avgReH.begin());
                std::copy(im, im + bins, avgImH.begin());
                // A failure here withholds only the averaged response; compute still reports the
                // plain one's success.
                averagedImpulseAvailable = inverse(avgReH, avgImH, avgImpulse, avgImpulseIm);
            }
        }
    }
    busy = false;
    return ok;
}

const double* CMathModuleImpulseResponse::impulseResponse(bool averaged) const
{
    const juce::ScopedLock guard(moduleLock);
    if (averaged)
        return averagedImpulseAvailable ? avgImpulse.data() : nullptr;
    // The pointer refers to the module's own buffer and the lock ends on return, so read it before
    // the next compute overwrites it.
    return impulseAvailable ? impulse.data() : nullptr;
}

float CMathModuleImpulseResponse::delayMs() const
{
    const juce::ScopedLock guard(moduleLock);
    return delayMilliseconds;
}

int32 CMathModuleImpulseResponse::lagSamples() const
{
    const juce::ScopedLock guard(moduleLock);
    return lag;
}

bool CMathModuleImpulseResponse::referenceUnusable() const
{
    const juce::ScopedLock guard(moduleLock);
    return referenceBad;
}

bool CMathModuleImpulseResponse::measurementUnusable() const
{
    const juce::ScopedLock guard(moduleLock);
    return measurementBad;
}

} // namespace sonalyxtransferfunction
