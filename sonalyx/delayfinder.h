// The delay finder: CDelayFinderImpl keeps the newest input of both channels and, on request,
// finds the lag between them from one or more impulse responses; DelayFinder is the public
// object that the main program owns and releases.
//
// Threads: feed on the audio thread; findDelay blocks the thread that calls it; setters from
// any thread. Locks: settings lock for the setters, input lock for the histories. findDelay
// holds the input lock only while it copies the newest input, never while it computes, so the
// audio thread's feed never waits longer than a copy.
#pragma once

#include "sonalyx/history.h"
#include "sonalyx/inputsignalsync.h"
#include "sonalyx/sonalyxspectra.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace sonalyxtransferfunction
{

class CMathModuleImpulseResponse;

// How long findDelay waits for input, derived from the analysis length and the rate: polls
// that together take about the budget, or at least a few when one poll is long.
struct DelayFinderTiming
{
    int32 analysisMs = 0; // the analysis length in whole milliseconds
    int32 firstWaitMs = 0;
    int32 pollPeriodMs = 0;
    int32 pollCount = 0;
};
constexpr int32 kDelayFinderPollBudgetMs = 2000;
DelayFinderTiming delayFinderTiming(int32 length, int32 sampleRate,
                                    int32 budgetMs = kDelayFinderPollBudgetMs);

class CDelayFinderImpl
{
public:
    static constexpr int32 kHistoryLength = 620288;
    static constexpr int32 kBitDepth = 24;

    CDelayFinderImpl();
    // Computes with this module (run(true) computes one frame) instead of one of its own.
    explicit CDelayFinderImpl(std::unique_ptr<CMathModuleImpulseResponse> module);
    ~CDelayFinderImpl();

    void setLength(int32 samples);
    bool setSampleRate(int32 rate);
    bool setAverages(int32 averages);
    // How long findDelay waits for input that does not come (kDelayFinderPollBudgetMs unless
    // set): a test of a stalled stream need not wait out the full budget.
    void setPollBudget(int32 ms);
    bool feed(const float* measurement, const float* reference, int32 n);
    void reset();
    // The delay in ms, or -1 when there is no length or rate, input does not arrive in time, an
    // input is clipped or drops out, or the progress callback cancels.
    float findDelay(sonalyxspectra::IDelayFinderProgress* progress);

private:
    bool haveInput(int32 length) const;
    bool waitForFreshInput(int32 length, int32 frame, int32 frames, int32 timeoutMs,
                           sonalyxspectra::IDelayFinderProgress* progress);

    juce::CriticalSection settingsLock;
    mutable juce::CriticalSection inputLock;
    int32 length = 0;
    int32 sampleRate = 0;
    int32 averages = 0;
    int32 pollBudgetMs = kDelayFinderPollBudgetMs;
    float lastResult = -1.0f;
    int32 referenceCount = 0;
    int32 measurementCount = 0;
    History reference{kHistoryLength};
    History measurement{kHistoryLength};
    CInputSignalSync inputSync{&reference, &measurement, inputLock};
    juce::WaitableEvent inputArrived;
    std::unique_ptr<CMathModuleImpulseResponse> module;
};

} // namespace sonalyxtransferfunction

namespace sonalyxspectra
{

class DelayFinder final : public IDelayFinder
{
public:
    // Null when memory is exhausted.
    static DelayFinder* create();

    void setLength(int32 samples) override;
    bool setSampleRate(int32 rate) override;
    bool setAverages(int32 averages) override;
    bool feed(const float* measurement, const float* reference, int32 count) override;
    void reset() override;
    float findDelay(IDelayFinderProgress* progress) override;
    void release() override;

private:
    DelayFinder();
    ~DelayFinder();

    std::unique_ptr<sonalyxtransferfunction::CDelayFinderImpl> impl;
};

} // namespace sonalyxspectra
