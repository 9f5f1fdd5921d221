// IMathModule: the base of the measurement modules (transfer-function response and impulse
// response): their name, analysis size, reference delay, lock, input format, window and the
// settings of the input check.
#pragma once

#include "sonalyx/window.h"

#include <juce_core/juce_core.h>

namespace sonalyxtransferfunction
{

class IAverage;

class IMathModule
{
public:
    explicit IMathModule(const juce::String& name) : name(name) {}
    virtual ~IMathModule() = default;
    IMathModule(const IMathModule&) = delete;
    IMathModule& operator=(const IMathModule&) = delete;

    // Clears the averages and the current result.
    virtual void reset() = 0;
    // Takes clones of the prototype (and deletes it); null drops the averagers.
    virtual bool setAverager(IAverage* prototype) = 0;
    // Running (the response thread) or busy (a computation in progress).
    virtual bool isRunning() const = 0;
    // Starts or stops the response thread; computes once for the impulse response.
    virtual bool run(bool on) = 0;
    virtual bool feed(const float* reference, const float* measurement, int32 n, float sampleRate,
                      int32 bitDepth) = 0;

    const juce::String& moduleName() const { return name; }

protected:
    static constexpr int32 kDefaultFftSize = 16384;
    static constexpr int32 kLoopPeriodMs = 42;

    juce::String name;
    int32 fftSize = kDefaultFftSize;
    float delayMilliseconds = 0.0f; // the reference is read this much further back
    int32 loopPeriodMs = kLoopPeriodMs;
    mutable juce::CriticalSection moduleLock;
    int32 bitDepth = 24;
    float sampleRate = 0.0f;
    CWindow window{CWindow::kHann};
    bool inputCheckEnabled = true;
    int32 clipThreshold = 3;
};

} // namespace sonalyxtransferfunction
