// SonalyxDataProcessor: the base of the two drivers of the measurement engine (the delay finder
// and the transfer function). It puts two captures on the audio engine, one on the microphone's
// input port and one on output port 0, where the pink-noise generator plays, and hands each
// device block of the pair to the engine object the driver runs, while the driver is active.
//
// Both captures run before the generator (priority 50000 against 0), the measurement capture
// first: the reference capture therefore sees the output buffer as the device left it after the
// previous block, which is the noise the device plays during this block, one block behind the
// generator, as the input is one block behind the output.
//
// SonalyxPortProcessor: one capture. It holds a plain pointer to its data processor, which
// outlives it in the engine's list (detach takes it out before the data processor goes).
//
// Threads: attach, detach, activate and deactivate on the main thread; receive on the audio
// thread. The active flag is set with release and read with
// acquire; deactivate also waits for a feed already past the flag, so that the driver may
// release its engine object as soon as deactivate returns. The block pointers never outlive the
// engine's call for one device block: a reference block is paired only with the measurement
// block of the same device position, and both are forgotten after the feed.
#pragma once

#include "app/audio/portprocessor.h"
#include "platform/base/sharedptr.h"

#include <atomic>

namespace Vantorin::QX
{

class SonalyxDataProcessor;

class SonalyxPortProcessor : public PortProcessor
{
    ZYK_DECLARE_CLASS(SonalyxPortProcessor, PortProcessor)

    static constexpr Zyk::int32 kPriority = 50000;

    SonalyxPortProcessor(Zyk::int32 direction = kInput, Zyk::int32 portIndex = 0,
                         SonalyxDataProcessor* dataProcessor = nullptr);

    // The device was opened (again): the data processor hears of it.
    void prepare(Zyk::int32 blockSize, double sampleRate) override;
    // Hands the block to the data processor.
    void process(float* buffer, Zyk::int32 frames, const Devices::ProcessTimeInfo& timeInfo) override;

private:
    SonalyxDataProcessor* dataProcessor;
};

class SonalyxDataProcessor
{
public:
    SonalyxDataProcessor() = default;
    SonalyxDataProcessor(const SonalyxDataProcessor&) = delete;
    SonalyxDataProcessor& operator=(const SonalyxDataProcessor&) = delete;
    // A derived driver detaches in its own destructor, before its engine object goes.
    virtual ~SonalyxDataProcessor();

    // Detaches first, then puts the measurement capture (microphonePort) and the reference
    // capture (output 0) on the audio engine, in this order.
    void attach(Zyk::int32 microphonePort);
    // Takes both captures off the engine; the audio thread does not call them afterwards.
    void detach();
    bool isAttached() const { return measurementCapture != nullptr; }
    // The input port of the microphone while attached, else -1.
    Zyk::int32 getMicrophonePort() const;

    bool isActive() const { return active.load(std::memory_order_acquire); }

    // Audio thread: a block of one capture. Ignored while inactive; a measurement block is kept
    // for the reference block of the same device position, which then feeds the pair.
    void receive(Zyk::int32 direction, const float* buffer, Zyk::int32 frames, Zyk::int64 position);
    // Main thread: a capture was prepared because the engine opened its device (again).
    virtual void capturePrepared() {}

protected:
    // From now on blocks reach feed.
    void activate();
    // No block reaches feed after this returns.
    void deactivate();
    // Audio thread: one pair of blocks for the engine object.
    virtual void feed(const float* measurement, const float* reference, Zyk::int32 frames) = 0;

private:
    Zyk::SharedPtr<SonalyxPortProcessor> referenceCapture;
    Zyk::SharedPtr<SonalyxPortProcessor> measurementCapture;
    std::atomic<bool> active{false};
    // Calls of receive under way; deactivate waits until none is.
    std::atomic<Zyk::int32> receiving{0};
    // Audio thread only.
    const float* measurementBlock = nullptr;
    Zyk::int32 measurementFrames = 0;
    Zyk::int64 measurementPosition = 0;
};

} // namespace Vantorin::QX
