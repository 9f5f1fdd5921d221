#include "sonalyx/transferfunction.h"

#include "sonalyx/datasettransferfunction.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <numbers>

namespace sonalyxtransferfunction
{

namespace
{
using Band = CMathModuleResponse::Band;
// The multi-time-window analysis, from high to low frequency: decimation relative to the band
// before, window length in points, lowest and highest frequency in Hz.
constexpr Band kBands[] = {
    {0, 360.0f, 9600.0f, 20100.0f}, {2, 900.0f, 1850.0f, 9599.0f}, {4, 750.0f, 560.0f, 1849.0f},
    {3, 512.0f, 280.0f, 559.0f},    {0, 1024.0f, 140.0f, 279.0f},  {2, 1024.0f, 10.0f, 139.0f},
};
} // namespace

CTransferFunctionImpl::CTransferFunctionImpl()
{
    for (const Band& band : kBands)
        module.addBand(band);
    module.setReferenceFloor(kReferenceFloorDb);
}

bool CTransferFunctionImpl::setFFTSize(int32 size)
{
    // A size that is not a power of two would be accepted and then never give a frame, so it
    // is refused here; 1 is the multi-time-window mode.
    const bool powerOfTwo = size > 0 && (size & (size - 1)) == 0;
    const juce::ScopedLock guard(lock);
    if (!isIdle() || !powerOfTwo || size > kMaxFftSize)
        return false;
    module.setFFTSize(size);
    fftSize = size;
    axisChanged = true;
    return true;
}

bool CTransferFunctionImpl::setSampleRate(int32 rate)
{
    const juce::ScopedLock guard(lock);
    if (!isIdle() || rate < 1)
        return false;
    sampleRate = rate;
    module.setSampleRate(float(rate));
    return true;
}

bool CTransferFunctionImpl::setAverages(int32 n)
{
    const juce::ScopedLock guard(lock);
    if (!isIdle())
        return false;
    averages = 0;
    if (n < 1)
        return module.setAverager(nullptr);
    auto* prototype = new (std::nothrow) CAverageVariable(n + 1);
    if (!prototype)
    {
        module.setAverager(nullptr);
        return false;
    }
    if (!module.setAverager(prototype))
        return false;
    averages = n;
    return true;
}

bool CTransferFunctionImpl::setSmoothing(int32 fraction)
{
    if (fraction < 1)
    {
        setSmoother(nullptr);
        return true;
    }
    std::unique_ptr<CSmoothing> made(new (std::nothrow) CSmoothing(fraction));
    const bool ok = made != nullptr;
    setSmoother(std::move(made));
    return ok;
}

void CTransferFunctionImpl::setSmoother(std::unique_ptr<CSmoothing> smoothing)
{
    const juce::ScopedLock guard(lock);
    smoother = std::move(smoothing);
    axisChanged = true;
}

bool CTransferFunctionImpl::setDelay(float milliseconds)
{
    const juce::ScopedLock guard(lock);
    if (!module.setDelay(milliseconds))
        return false;
    delayMs = milliseconds;
    return true;
}

bool CTransferFunctionImpl::feed(const float* measurement, const float* reference, int32 n)
{
    // The flag, not the module's thread, says whether samples are taken: feed must not touch
    // what start and stop change.
    if (!feeding.load(std::memory_order_acquire) || !measurement || !reference || n <= 0)
        return false;
    const int32 rate = sampleRate.load(std::memory_order_relaxed);
    return rate > 0 && module.appendInput(reference, measurement, n, float(rate), kBitDepth);
}

bool CTransferFunctionImpl::start()
{
    const juce::ScopedLock guard(lock);
    if (sampleRate <= 0 || fftSize == 0 || !module.run(true))
        return false;
    feeding.store(true, std::memory_order_release);
    return true;
}

void CTransferFunctionImpl::stop()
{
    const juce::ScopedLock guard(lock);
    feeding.store(false, std::memory_order_release);
    module.run(false);
}

bool CTransferFunctionImpl::smoothInPlace(double* magnitude, double* real, int32 count)
{
    if (!smoother)
        return true;
    double* const arrays[] = {magnitude, real, workImaginary.data()};
    return smoother->applyTogether(arrays, count);
}

std::unique_ptr<CDataSetTransferFunction> CTransferFunctionImpl::buildDataSet()
{
    const juce::ScopedLock guard(lock);
    const auto result = module.latestResult();
    if (!result || result->count <= 0)
        return nullptr;
    const int32 count = result->count;
    const size_t n = size_t(count);
    const bool averaged = result->isAveraged();
    if (smoother && axisChanged)
    {
        if (!smoother->setFrequencies(result->frequency.data(), count))
            return nullptr;
        axisChanged = false;
    }

    // The snapshot's arrays start as copies of the frame's and are worked on in place: the
    // magnitudes smoothed, the real part smoothed where the phase will stand, the coherence
    // marked. Zeroing them first and copying point by point after was a tenth of the work here.
    // Entry 0 is never shown and stays 0.
    auto snapshot = std::make_unique<CDataSetTransferFunction>();
    snapshot->count = count;
    snapshot->hasCoherence = averaged;
    snapshot->frequency.assign(result->frequency.begin(),
                               result->frequency.begin() +
                                   std::ptrdiff_t(std::min(n, result->frequency.size())));
    snapshot->frequency.resize(n, 0.0f);
    snapshot->frequency[0] = 0.0f;
    snapshot->magnitude = averaged ? result->magnitudeAveraged : result->magnitude;
    snapshot->magnitude[0] = 0.0;
    // The phase of the smoothed complex response, not the smoothed phase, so that wrapping
    // does not smear it.
    snapshot->phase = averaged ? result->reHAveraged : result->reH;
    workImaginary = averaged ? result->imHAveraged : result->imH;
    if (!smoothInPlace(snapshot->magnitude.data(), snapshot->phase.data(), count))
        return nullptr;
    snapshot->phase[0] = 0.0;
    if (averaged)
    {
        snapshot->coherence = result->coherence;
        snapshot->coherence.resize(n, 0.0);
        snapshot->coherence[0] = 0.0;
    }

    const auto& valid = averaged ? result->validAveraged : result->valid;
    double* const magnitude = snapshot->magnitude.data();
    double* const phase = snapshot->phase.data();
    double* const coherence = averaged ? snapshot->coherence.data() : nullptr;
    for (size_t i = 1; i < n; ++i)
    {
        // The phase only where it is shown.
        if (i < valid.size() && valid[i])
        {
            phase[i] = std::atan2(workImaginary[i], phase[i]) * 180.0 / std::numbers::pi;
            continue;
        }
        magnitude[i] = kMissingValue;
        phase[i] = kMissingValue;
        if (coherence)
            coherence[i] = kMissingValue;
    }
    snapshot->missingValue = kMissingValue;
    snapshot->averages = averaged ? averages : 0;
    snapshot->delayMs = delayMs;
    return snapshot;
}

} // namespace sonalyxtransferfunction

namespace sonalyxspectra
{

using sonalyxtransferfunction::CDataSetTransferFunction;
using sonalyxtransferfunction::CTransferFunctionImpl;

TransferFunction* TransferFunction::create()
{
    auto* tf = new (std::nothrow) TransferFunction();
    if (!tf)
        return nullptr;
    try
    {
        tf->impl = std::make_unique<CTransferFunctionImpl>();
    }
    catch (const std::bad_alloc&)
    {
        // The object answers every operation with its failure value.
    }
    return tf;
}

TransferFunction::~TransferFunction()
{
    if (impl)
        impl->stop();
}

bool TransferFunction::setFFTSize(int32 size)
{
    return impl && impl->setFFTSize(size);
}

bool TransferFunction::setSampleRate(int32 rate)
{
    return impl && impl->setSampleRate(rate);
}

bool TransferFunction::setAverages(int32 averages)
{
    return impl && impl->setAverages(averages);
}

bool TransferFunction::setSmoothing(int32 fraction)
{
    return impl && impl->setSmoothing(fraction);
}

bool TransferFunction::setDelay(float milliseconds)
{
    return impl && impl->setDelay(milliseconds);
}

bool TransferFunction::feed(const float* measurement, const float* reference, int32 count)
{
    return impl && impl->feed(measurement, reference, count);
}

bool TransferFunction::start()
{
    return impl && impl->start();
}

void TransferFunction::stop()
{
    if (impl)
        impl->stop();
}

IDataSetTransferFunction* TransferFunction::getDataSet()
{
    if (!impl)
        return nullptr;
    try
    {
        auto data = impl->buildDataSet();
        return data ? DataSetTransferFunction::create(std::move(data)) : nullptr;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void TransferFunction::release()
{
    delete this;
}

} // namespace sonalyxspectra
