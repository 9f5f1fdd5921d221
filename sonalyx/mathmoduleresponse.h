// CMathModuleResponse: computes, continuously on its own thread, the transfer function of a
// measurement channel against a reference channel (H = G_rm / G_rr per frequency point), its
// magnitude, averaged spectra and coherence, and publishes each frame as a CDataSetResponse.
// Either one real FFT of a power-of-two size, or (FFT size 1) the multi-time-window mode: the
// bands added with addBand are analysed with windows of their own length at successively
// decimated rates and merged into one frequency axis.
//
// Threads: feed on the audio thread, the setters and latestResult on the caller's other threads,
// the run loop on the module's thread. Locks, in nesting order: the module lock (a whole loop
// iteration and every setter), the input lock (histories), the result lock (the latest frame).
#pragma once

#include "sonalyx/average.h"
#include "sonalyx/datasetresponse.h"
#include "sonalyx/fft.h"
#include "sonalyx/history.h"
#include "sonalyx/inputsignalsync.h"
#include "sonalyx/mathmodule.h"

#include <array>
#include <memory>
#include <vector>

namespace sonalyxtransferfunction
{

class CMathModuleResponse : public IMathModule
{
public:
    // One analysis band of the multi-time-window mode. decimation is relative to the band
    // before (0: no further decimation); length is the window in points at the band's rate.
    struct Band
    {
        int32 decimation = 0;
        float length = 0.0f;
        float lowest = 0.0f;  // Hz
        float highest = 0.0f; // Hz
    };

    // Where a band's bins land on the merged axis.
    struct BandState
    {
        Band band;
        const double* filter = nullptr; // decimation filter for factors 2, 3 and 4
        int32 filterLength = 0;
        int32 firstBin = 0;
        int32 binCount = 0;
        int32 firstPosition = 0; // index of the band's lowest bin on the merged axis
        double rate = 0.0;       // Hz
        std::unique_ptr<CFFT> fft;
    };

    static constexpr int32 kMultiTimeWindow = 1;
    static constexpr double kDefaultReferenceFloorDb = -58.0;

    explicit CMathModuleResponse(const juce::String& name);
    ~CMathModuleResponse() override;

    void reset() override;
    bool setAverager(IAverage* prototype) override;
    bool isRunning() const override;
    bool run(bool on) override;
    bool feed(const float* reference, const float* measurement, int32 n, float rate, int32 bits) override;

    // feed without the running check, for callers that drive processOnce themselves.
    bool appendInput(const float* reference, const float* measurement, int32 n, float rate, int32 bits);
    void setFFTSize(int32 size);
    bool setDelay(float milliseconds);
    void setReferenceFloor(double levelDb);
    bool addBand(const Band& band);
    // Sets the module's sample rate; a change clears the histories.
    void setSampleRate(float rate);
    // Empties both histories.
    void clearHistories();

    // The latest published frame, or null.
    std::shared_ptr<const CDataSetResponse> latestResult() const;
    // The merged axis and the positions of each band after the last set-up (for inspection).
    std::vector<float> frequencyAxis() const;
    std::vector<BandState> bandLayout() const;
    // Samples each history must hold before a frame is computed.
    int32 historyCapacity() const;

    // One iteration of the run loop without the sleep; the module's thread calls it.
    void processOnce();

private:
    class Thread;
    struct Setup;
    class FrameStore;

    static constexpr int32 kAveragerCount = 7;
    static constexpr int32 kMinHistoryLength = 8192;
    static constexpr int32 kInitialHistoryCapacity = 98000;
    static constexpr float kMaxDelayMs = 1000.0f;
    static constexpr int32 kStopTimeoutMs = 10000;

    bool isAveraging() const;
    bool setupIfChanged(float rate);
    bool buildSingleAxis();
    bool buildMultiTimeWindowAxis();
    void buildReferenceFloor();
    bool computeSpectra(std::vector<double>& refRe, std::vector<double>& refIm, std::vector<double>& meaRe,
                        std::vector<double>& meaIm);
    bool computeBandSpectra(std::vector<double>& signal, BandState& state, std::vector<double>& re,
                            std::vector<double>& im);
    void computeFrame(CDataSetResponse& frame, const std::vector<double>& refRe,
                      const std::vector<double>& refIm, const std::vector<double>& meaRe,
                      const std::vector<double>& meaIm);
    void averageFrame(CDataSetResponse& frame);

    std::unique_ptr<Thread> thread;
    juce::CriticalSection inputLock;
    mutable juce::CriticalSection resultLock;
    juce::String measurementLabel{"Mea"};
    juce::String referenceLabel{"Ref"};
    std::shared_ptr<const CDataSetResponse> latest;
    // Shared with the frames' deleters: a frame can outlive the module in a reader's hands.
    std::shared_ptr<FrameStore> frameStore;
    std::array<std::unique_ptr<IAverage>, kAveragerCount> averagers;
    History referenceHistory{kInitialHistoryCapacity};
    History measurementHistory{kInitialHistoryCapacity};
    CInputSignalSync inputSync{&referenceHistory, &measurementHistory, inputLock};
    double referenceFloorDb = kDefaultReferenceFloorDb;
    std::vector<double> referenceFloor; // power per point
    std::vector<Band> bands;
    bool bandsChanged = false;
    std::vector<BandState> bandStates;
    std::unique_ptr<Setup> setup;
};

} // namespace sonalyxtransferfunction
