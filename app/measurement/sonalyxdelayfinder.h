// SonalyxDelayFinder: measures once the delay between the generator's noise (the reference) and
// the microphone, with the measurement engine's delay finder, which exists only during the
// measurement.
//
// The engine's finder blocks its caller until it has its result (its own time-outs bound the
// wait), so it runs on a worker thread of its own while the main thread keeps going; the result
// comes back to the main thread as a deferred message, and the finder's observers then receive
// "delayMeasured" with the delay in milliseconds (a float; -1 when no delay was found). A
// measurement that is cancelled (cancel, or the audio engine opening its device again, which
// breaks the stream the finder collects) ends at the finder's next progress call and gives -1.
//
// Owned by the measurement server, which attaches the captures. Main thread only, except the
// captures' blocks (audio thread) and the worker.
#pragma once

#include "app/measurement/sonalyxdataprocessor.h"
#include "framework/core/objects/metaclass.h"
#include "framework/core/objects/thread.h"
#include "sonalyx/sonalyxspectra.h"

namespace Vantorin::QX
{

class SonalyxDelayFinder : public Zyk::Object,
                           public SonalyxDataProcessor,
                           private sonalyxspectra::IDelayFinderProgress
{
    ZYK_DECLARE_CLASS(SonalyxDelayFinder, Zyk::Object)

    // Sent to the observers with the delay in ms, -1 when none was found.
    static constexpr const char* kDelayMeasured = "delayMeasured";
    static constexpr Zyk::int32 kLength = 16384; // samples of one impulse response
    static constexpr Zyk::int32 kAverages = 4;

    SonalyxDelayFinder();
    // Cancels a measurement, waits for its worker and detaches the captures.
    ~SonalyxDelayFinder() override;

    // Starts a measurement; exactly one "delayMeasured" follows. False, and nothing more, while
    // one runs.
    bool measure();
    // The running measurement ends with -1.
    void cancel();
    bool isMeasuring() const { return measuring; }

    // The worker's result.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

private:
    class Worker : public Zyk::Thread
    {
    public:
        explicit Worker(SonalyxDelayFinder& owner) : Thread("Delay finder"), owner(owner) {}

    protected:
        Zyk::int32 run() override;

    private:
        SonalyxDelayFinder& owner;
    };

    static constexpr const char* kWorkerDone = "workerDone";

    void feed(const float* measurement, const float* reference, Zyk::int32 frames) override;
    void capturePrepared() override { cancel(); }
    // Worker: false once the measurement is cancelled.
    bool progress(Zyk::int32 waiting, Zyk::int32 averagesDone, Zyk::int32 averagesTotal) override;
    // Main thread: joins the worker and lets the engine's finder go.
    void endMeasurement();
    void postResult(float milliseconds);

    sonalyxspectra::IDelayFinder* finder = nullptr; // the engine's, during a measurement
    bool measuring = false;
    Worker worker;
};

} // namespace Vantorin::QX
