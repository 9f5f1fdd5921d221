/*
 * Measures the lag between a reference and a measurement stream. The audio thread's feed appends
 * both channels to the histories and counts the new samples; findDelay waits until the histories
 * hold one analysis length, copies the newest part out, has the impulse-response module compute
 * each frame and returns the module's delay. With two or more frames it waits for half a length of
 * new input between them. Feed accepts nothing before a sample rate is set, and findDelay fails
 * without a length. DelayFinder forwards to this and reports failure as false or -1.
 */
#include "sonalyx/delayfinder.h"

#include "sonalyx/average.h"
#include "sonalyx/mathmoduleimpulseresponse.h"

#include <algorithm>
#include <new>
#include <vector>

namespace sonalyxtransferfunction
{

namespace
{
constexpr int32 kMinWaitMs = 2;
constexpr int32 kMinPolls = 4;
constexpr int32 kFreshInputStepMs = 10;
constexpr int32 kProgressPeriodMs = 100;
} // namespace

// Example: 4800 samples at 48000 Hz last 100 ms, so polls come every 50 ms and a budget of 2000 ms
// allows 40. 65536 samples last 1365 ms, which makes the period 682 ms; four such polls already
// exceed the budget, so kMinPolls applies.
DelayFinderTiming delayFinderTiming(int32 length, int32 rate, int32 budgetMs)
{
    DelayFinderTiming t;
    if (length <= 0 || rate <= 0)
        return t;
    t.analysisMs = int32(double(length) / double(rate) * 1000.0);
    // At least 2 ms, so that the halved poll period cannot become 0 and the division by it stays
    // defined.
    t.firstWaitMs = std::max(t.analysisMs, kMinWaitMs);
    t.pollPeriodMs = t.firstWaitMs / 2;
    t.pollCount = 4 * t.pollPeriodMs >= budgetMs ? kMinPolls : budgetMs / t.pollPeriodMs;
    return t;
}

CDelayFinderImpl::CDelayFinderImpl() = default;
CDelayFinderImpl::CDelayFinderImpl(std::unique_ptr<CMathModuleImpulseResponse> module)
    : module(std::move(module))
{
}
// Defined here because the header only declares the module's class, and the unique_ptr needs the
// complete type to delete it.
CDelayFinderImpl::~CDelayFinderImpl() = default;

void CDelayFinderImpl::setLength(int32 samples)
{
    const juce::ScopedLock guard(settingsLock);
    length = samples;
}

bool CDelayFinderImpl::setSampleRate(int32 rate)
{
    if (rate < 1)
        return false;
    const juce::ScopedLock guard(settingsLock);
    sampleRate = rate;
    return true;
}

// Even a budget of 0 leaves kMinPolls polls, as delayFinderTiming goes no lower.
void CDelayFinderImpl::setPollBudget(int32 ms)
{
    const juce::ScopedLock guard(settingsLock);
    pollBudgetMs = std::max(ms, 0);
}

// Negative counts become 0. Both 0 and 1 analyse a single frame; from 2 on, the averaged impulse
// response is used.
bool CDelayFinderImpl::setAverages(int32 n)
{
    const juce::ScopedLock guard(settingsLock);
    averages = std::max(n, 0);
    return true;
}

bool CDelayFinderImpl::feed(const float* mea, const float* ref, int32 n)
{
    {
        const juce::ScopedLock guard(settingsLock);
        if (sampleRate <= 0)
            return false;
    }
    // The sync takes its own lock before the input lock, so it is called outside the latter.
    if (!inputSync.feed(ref, mea, n))
        return false;
    {
        const juce::ScopedLock input(inputLock);
        referenceCount += n;
        measurementCount += n;
    }
    inputArrived.signal();
    return true;
}

void CDelayFinderImpl::reset()
{
    // Called before the input lock is taken: the sync takes its own lock first and then the input
    // lock, so the reverse order here could deadlock with a concurrent feed.
    inputSync.reset(true);
    const juce::ScopedLock input(inputLock);
    referenceCount = 0;
    measurementCount = 0;
}

bool CDelayFinderImpl::haveInput(int32 n) const
{
    const juce::ScopedLock input(inputLock);
    return reference.size() >= size_t(n) && measurement.size() >= size_t(n);
}

bool CDelayFinderImpl::waitForFreshInput(int32 n, int32 frame, int32 frames, int32 timeoutMs,
                                         sonalyxspectra::IDelayFinderProgress* progress)
{
    // Half a length must be new, so with n = 4800 the next frame is due after 2400 samples on both
    // channels.
    const int32 needed = n / 2;
    int32 waitedMs = 0;
    int32 sinceProgressMs = 0;
    for (;;)
    {
        {
            const juce::ScopedLock input(inputLock);
            if (referenceCount >= needed && measurementCount >= needed)
                return true;
        }
        // Without input the wait ends: a stalled audio stream must not block the caller forever.
        if (waitedMs >= timeoutMs)
            return false;
        inputArrived.wait(kFreshInputStepMs);
        waitedMs += kFreshInputStepMs;
        sinceProgressMs += kFreshInputStepMs;
        if (sinceProgressMs >= kProgressPeriodMs)
        {
            sinceProgressMs = 0;
            if (progress && !progress->progress(1, frame, frames))
                return false;
        }
    }
}

float CDelayFinderImpl::findDelay(sonalyxspectra::IDelayFinderProgress* progress)
{
    int32 n = 0, rate = 0, frames = 0, averageCount = 0, budgetMs = 0;
    {
        // Copied once, so a setter called during the measurement takes effect only at the next
        // findDelay.
        const juce::ScopedLock guard(settingsLock);
        n = length;
        rate = sampleRate;
        averageCount = averages;
        budgetMs = pollBudgetMs;
        lastResult = -1.0f;
    }
    frames = std::max(averageCount, 1);
    // The histories cannot hold more than kHistoryLength samples, so waiting for a longer analysis
    // would be in vain.
    if (n <= 0 || rate <= 0 || n > kHistoryLength)
        return -1.0f;
    if (!module)
    {
        module.reset(new (std::nothrow) CMathModuleImpulseResponse());
        if (!module)
            return -1.0f;
    }
    module->setLength(n);

    const DelayFinderTiming timing = delayFinderTiming(n, rate, budgetMs);
    // This sleep takes place even when the histories are already full enough, and progress is not
    // asked until it ends.
    juce::Thread::sleep(timing.firstWaitMs);
    bool ready = false;
    for (int32 poll = 0; poll < timing.pollCount && !ready; ++poll)
    {
        ready = haveInput(n);
        if (ready)
            break;
        if (progress && !progress->progress(1, 0, averageCount))
            return -1.0f;
        juce::Thread::sleep(timing.pollPeriodMs);
    }
    if (!ready)
        return -1.0f;

    if (averageCount >= 1)
    {
        // Ownership of the averager passes to the module, which clones and deletes it.
        if (!module->setAverager(new (std::nothrow) CAverageInfinite()))
            return -1.0f;
    }
    else
    {
        module->setAverager(nullptr);
    }

    std::vector<double> ref(static_cast<std::size_t>(n));
    std::vector<double> mea(static_cast<std::size_t>(n));
    const bool needAveraged = frames > 1;
    const int32 freshInputTimeoutMs = timing.pollCount * timing.pollPeriodMs;
    for (int32 frame = 1; frame <= frames; ++frame)
    {
        {
            // Only the copy holds the input lock, which the audio thread's feed takes: the
            // impulse response is computed outside it. Input arriving from here on is fresh.
            const juce::ScopedLock input(inputLock);
            // Checked again because a reset after the poll may have emptied the histories.
            if (!copyNewest(reference, ref.data(), n) || !copyNewest(measurement, mea.data(), n))
                return -1.0f;
            referenceCount = 0;
            measurementCount = 0;
        }
        module->setInput(ref.data(), mea.data(), n, float(rate), kBitDepth);
        module->run(true);
        if (!module->impulseResponse(needAveraged))
            return -1.0f;
        if (progress && !progress->progress(0, frame, frames))
            return -1.0f;
        if (frames >= 2 && !waitForFreshInput(n, frame, frames, freshInputTimeoutMs, progress))
            return -1.0f;
    }
    if (!module->impulseResponse(needAveraged))
        return -1.0f;
    const float result = module->delayMs();
    const juce::ScopedLock guard(settingsLock);
    lastResult = result;
    return result;
}

} // namespace sonalyxtransferfunction

namespace sonalyxspectra
{

using sonalyxtransferfunction::CDelayFinderImpl;

DelayFinder* DelayFinder::create()
{
    auto* finder = new (std::nothrow) DelayFinder();
    // If only this allocation fails, the caller still gets an object; its null impl makes the
    // methods below do nothing or report failure.
    if (finder)
        finder->impl.reset(new (std::nothrow) CDelayFinderImpl());
    return finder;
}

DelayFinder::DelayFinder() = default;
DelayFinder::~DelayFinder() = default;

void DelayFinder::setLength(int32 samples)
{
    if (impl)
        impl->setLength(samples);
}

bool DelayFinder::setSampleRate(int32 rate)
{
    return impl && impl->setSampleRate(rate);
}

bool DelayFinder::setAverages(int32 averages)
{
    return impl && impl->setAverages(averages);
}

bool DelayFinder::feed(const float* measurement, const float* reference, int32 count)
{
    return impl && impl->feed(measurement, reference, count);
}

void DelayFinder::reset()
{
    if (impl)
        impl->reset();
}

float DelayFinder::findDelay(IDelayFinderProgress* progress)
{
    if (!impl)
        return -1.0f;
    // The sample buffers of findDelay are vectors, which throw when memory runs out; the caller
    // gets -1 instead of an exception.
    try
    {
        return impl->findDelay(progress);
    }
    catch (const std::bad_alloc&)
    {
        return -1.0f;
    }
}

void DelayFinder::release()
{
    delete this;
}

} // namespace sonalyxspectra
