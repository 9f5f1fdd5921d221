// The transfer-function measurement: CTransferFunctionImpl owns the response module, the
// smoother and the snapshot work arrays; TransferFunction is the public object that the main
// program owns and releases.
//
// Threads: feed on the audio thread, everything else on the caller's other threads. The setters,
// start, stop and the snapshot take the object's lock, so they are serialised; feed does not
// take it; it only appends to the module's histories under the module's short input lock, so
// the audio thread never waits while a snapshot is built and smoothed.
#pragma once

#include "sonalyx/mathmoduleresponse.h"
#include "sonalyx/smoothing.h"
#include "sonalyx/sonalyxspectra.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

namespace sonalyxtransferfunction
{

struct CDataSetTransferFunction;

class CTransferFunctionImpl
{
public:
    static constexpr double kReferenceFloorDb = -70.0;
    static constexpr int32 kMaxFftSize = 32767;
    static constexpr int32 kBitDepth = 24;

    // Builds the module with the six analysis bands of the multi-time-window mode.
    CTransferFunctionImpl();

    // A power of two up to kMaxFftSize; 1 selects the multi-time-window mode.
    bool setFFTSize(int32 size);
    bool setSampleRate(int32 rate);
    bool setAverages(int32 averages);
    bool setSmoothing(int32 fraction);
    // Smooths the snapshots with this smoother (null: none), whose axis is loaded at the next
    // snapshot; setSmoothing makes its own.
    void setSmoother(std::unique_ptr<CSmoothing> smoothing);
    bool setDelay(float milliseconds);
    // Audio thread; false unless started.
    bool feed(const float* measurement, const float* reference, int32 n);
    bool start();
    void stop();
    // A new snapshot of the latest result; null when there is none or it cannot be built.
    std::unique_ptr<CDataSetTransferFunction> buildDataSet();

    CMathModuleResponse& responseModule() { return module; }

private:
    bool isIdle() const { return !module.isRunning(); }
    // Smooths the given magnitudes and real parts, and the imaginary work array, together.
    bool smoothInPlace(double* magnitude, double* real, int32 count);

    mutable juce::CriticalSection lock;
    CMathModuleResponse module{"CTransferFunctionImpl"};
    std::unique_ptr<CSmoothing> smoother;
    bool axisChanged = true;
    std::vector<double> workImaginary;
    int32 fftSize = 0;
    // Read by feed without the lock.
    std::atomic<int32> sampleRate{0};
    std::atomic<bool> feeding{false};
    int32 averages = 0;
    float delayMs = 0.0f;
};

} // namespace sonalyxtransferfunction

namespace sonalyxspectra
{

class TransferFunction final : public ITransferFunction
{
public:
    // Null when memory is exhausted.
    static TransferFunction* create();

    bool setFFTSize(int32 size) override;
    bool setSampleRate(int32 rate) override;
    bool setAverages(int32 averages) override;
    bool setSmoothing(int32 fraction) override;
    bool setDelay(float milliseconds) override;
    bool feed(const float* measurement, const float* reference, int32 count) override;
    bool start() override;
    void stop() override;
    IDataSetTransferFunction* getDataSet() override;
    void release() override;

private:
    TransferFunction() = default;
    ~TransferFunction();

    std::unique_ptr<sonalyxtransferfunction::CTransferFunctionImpl> impl;
};

} // namespace sonalyxspectra
