// CMathModuleImpulseResponse: the impulse response between a reference and a measurement block
// of n samples (any n), from H = G_rm / G_rr over the positive frequencies, and the lag of its
// peak. With averagers installed it also keeps an averaged H and its impulse response. Used by
// the delay finder on the thread that runs findDelay; every operation takes the module lock.
#pragma once

#include "sonalyx/average.h"
#include "sonalyx/fft.h"
#include "sonalyx/mathmodule.h"

#include <array>
#include <memory>
#include <vector>

namespace sonalyxtransferfunction
{

class CMathModuleImpulseResponse : public IMathModule
{
public:
    CMathModuleImpulseResponse();

    void reset() override;
    bool setAverager(IAverage* prototype) override;
    bool isRunning() const override; // a computation is in progress
    bool run(bool on) override;      // computes once
    bool feed(const float* reference, const float* measurement, int32 n, float rate, int32 bits) override;

    bool setLength(int32 n);
    // Needs both arrays, count >= the length, rate > 0 and bits > 0. Clears every result and
    // copies the first length samples of each.
    bool setInput(const double* reference, const double* measurement, int32 count, float rate, int32 bits);
    bool compute();

    // The plain or the averaged impulse response (real part, length samples); null when not
    // available.
    const double* impulseResponse(bool averaged) const;
    float delayMs() const;
    int32 lagSamples() const;
    bool referenceUnusable() const;
    bool measurementUnusable() const;

private:
    bool prepare();
    bool inverse(const std::vector<double>& re, const std::vector<double>& im, std::vector<double>& outRe,
                 std::vector<double>& outIm);

    int32 length = 0;
    int32 preparedLength = 0;
    std::vector<double> reference, measurement;
    std::vector<double> refRe, refIm, meaRe, meaIm;
    std::vector<double> reH, imH, avgReH, avgImH;
    std::vector<double> impulse, impulseIm, avgImpulse, avgImpulseIm;
    CFFT fft;
    std::array<std::unique_ptr<IAverage>, 2> averagers;
    bool busy = false;
    bool referenceBad = false;
    bool measurementBad = false;
    bool impulseAvailable = false;
    bool averagedImpulseAvailable = false;
    int32 lag = 0;
};

} // namespace sonalyxtransferfunction
