// SonalyxTransferFunction: runs the measurement engine's transfer function of the microphone
// against the generator's noise and, every 200 ms, turns its latest data set into a trace of at
// most 819 points on a fixed grid of 820 logarithmic frequencies from 20 Hz to 20 kHz, which it
// broadcasts to every client of its owner: the grid indexes of the points ('TrcA', after every
// start) and their values ('TrcD', every tick).
//
// A point's value is the mean magnitude of the bins in its grid interval in trace units (1 is
// 15 dB) less a running mean level, or one of two markers: the low-coherence value when a bin of
// the interval has a coherence below 0.5, else the missing value when a bin has no data. The
// running level follows the mean of each trace by a fifth per tick.
//
// Owned by the measurement server, which attaches the captures and sets itself as owner. Main
// thread only, except the captures' blocks (audio thread).
#pragma once

#include "app/measurement/sonalyxdataprocessor.h"
#include "framework/components/idleclient.h"
#include "framework/core/objects/metaclass.h"
#include "sonalyx/sonalyxspectra.h"

#include <cstdlib>
#include <vector>

namespace Vantorin::QX
{

class ServerImplementation;

class SonalyxTransferFunction : public Zyk::Object, public SonalyxDataProcessor, public Zyk::IdleClient
{
    ZYK_DECLARE_CLASS(SonalyxTransferFunction, Zyk::Object)

    static constexpr Zyk::int32 kGridSize = 820;
    static constexpr Zyk::int32 kAverages = 72;
    static constexpr Zyk::int32 kFFTSize = 16384;
    static constexpr Zyk::int32 kSmoothingFraction = 3; // 1/3 octave
    static constexpr Zyk::int64 kTimerPeriodMilliseconds = 200;
    // Trace units per dB: a trace value of 1 is 15 dB.
    static constexpr float kTraceUnitPerDecibel = 0.06666667f;
    // A bin whose coherence is below this marks its grid point.
    static constexpr double kCoherenceLimit = 0.5;
    static constexpr Zyk::uint32 kTraceGridCode = Zyk::FourCC("TrcA");
    static constexpr Zyk::uint32 kTraceDataCode = Zyk::FourCC("TrcD");

    SonalyxTransferFunction();
    // Stops and detaches the captures.
    ~SonalyxTransferFunction() override;

    // Where the traces go: every client of the server (not owned; null sends nothing).
    void setOwner(ServerImplementation* server) { owner = server; }
    // The delay compensation handed to the engine at the next start, in milliseconds.
    void setDelay(float milliseconds) { delayMs = milliseconds; }
    float getDelay() const { return delayMs; }

    // Configures and starts the engine's transfer function (made at the first start), feeds it
    // from now on and starts the 200 ms pull; the next broadcast carries the grid again. False
    // when the engine has no transfer function to give.
    bool start();
    // Stops the pull and the feeding, stops the engine's transfer function and lets it go.
    void stop();
    bool isRunning() const { return engineFunction != nullptr; }

    // One tick's work, in its three steps. takeDataSet copies a data set into the arrays (false,
    // keeping the arrays as they were, when it has no data or they cannot grow to its size);
    // reduce makes the trace of the arrays; broadcast sends it.
    bool takeDataSet(const sonalyxspectra::IDataSetTransferFunction& dataSet);
    void reduce();
    void broadcast();

    // The trace: grid indexes, ascending, then -1 (and -1 after it); the values in their order
    // (the missing value after the last point).
    const Zyk::int32* getPointIndex() const { return pointIndex.data(); }
    const float* getPointValue() const { return pointValue.data(); }
    Zyk::int32 getGridSize() const { return kGridSize; }
    float getLevelOffset() const { return levelOffset; }
    double getMissingValue() const { return missingValue; }
    double getLowCoherenceValue() const { return lowCoherenceValue; }
    Zyk::int32 getBinCount() const { return binCount; }

    // Grid frequency i in Hz: 20 * 1000^(i / 820), in single precision.
    static float gridFrequency(Zyk::int32 index);

    // Also answers ITimerTask, the idle task part.
    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Zyk::Object)

protected:
    // Pulls, reduces and broadcasts.
    void onIdleTimer() override;

private:
    // An array on a 128-byte boundary that keeps its size when it cannot grow.
    template <class T>
    class AlignedArray
    {
    public:
        static constexpr std::size_t kAlignmentBytes = 128;
        AlignedArray() = default;
        AlignedArray(const AlignedArray&) = delete;
        AlignedArray& operator=(const AlignedArray&) = delete;
        ~AlignedArray() { std::free(items); }
        // False, keeping the old array, when the memory is not there.
        bool resize(Zyk::int32 count);
        T* data() const { return items; }
        Zyk::int32 size() const { return count; }

    private:
        T* items = nullptr;
        Zyk::int32 count = 0;
    };

    void feed(const float* measurement, const float* reference, Zyk::int32 frames) override;
    void send(Zyk::uint32 code, const std::vector<Zyk::uint8>& payload);

    sonalyxspectra::ITransferFunction* engineFunction = nullptr; // the engine's, while running
    ServerImplementation* owner = nullptr;
    float delayMs = 0.0f;
    Zyk::int32 binCount = 0;
    AlignedArray<double> magnitude;
    AlignedArray<double> coherence;
    AlignedArray<float> frequency;
    double missingValue = 0.0;
    double lowCoherenceValue = 1.0;
    std::vector<Zyk::int32> pointIndex;
    std::vector<float> pointValue;
    float levelOffset = 0.0f;
    Zyk::int32 sentGridSize = 0;
    // The payloads, reused every tick.
    std::vector<Zyk::uint8> gridPayload;
    std::vector<Zyk::uint8> dataPayload;
};

} // namespace Vantorin::QX
