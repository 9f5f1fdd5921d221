/*
 * Pairs microphone and output blocks on the audio thread and passes each pair to the driver's
 * feed. Two port captures forward their blocks to receive, which keeps the measurement block until
 * the reference block arrives. The main thread opens and closes this path with an atomic flag, and
 * a count of running calls lets it wait until the path is empty.
 */
#include "app/measurement/sonalyxdataprocessor.h"

#include "app/audio/audioengine.h"

#include <algorithm>
#include <thread>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(SonalyxPortProcessor, PortProcessor)

SonalyxPortProcessor::SonalyxPortProcessor(int32 direction, int32 portIndex,
                                           SonalyxDataProcessor* dataProcessor)
    : PortProcessor(direction, portIndex, kPriority), dataProcessor(dataProcessor)
{
}

void SonalyxPortProcessor::prepare(int32, double)
{
    if (dataProcessor)
        dataProcessor->capturePrepared();
}

void SonalyxPortProcessor::process(float* buffer, int32 frames, const Devices::ProcessTimeInfo& timeInfo)
{
    if (dataProcessor)
        dataProcessor->receive(direction, buffer, frames, timeInfo.samplePosition);
}

SonalyxDataProcessor::~SonalyxDataProcessor()
{
    detach();
}

void SonalyxDataProcessor::attach(int32 microphonePort)
{
    detach();
    AudioEngine& engine = AudioEngine::instance();
    measurementCapture = makeShared<SonalyxPortProcessor>(PortProcessor::kInput, microphonePort, this);
    engine.addProcessor(measurementCapture.get());
    // Added second because receive needs the measurement block first; a reference block that came
    // before it would find nothing to pair with.
    referenceCapture = makeShared<SonalyxPortProcessor>(PortProcessor::kOutput, 0, this);
    engine.addProcessor(referenceCapture.get());
}

void SonalyxDataProcessor::detach()
{
    // The engine may be gone already when a driver outlives the program's components.
    AudioEngine* engine = AudioEngine::peekInstance();
    for (SharedPtr<SonalyxPortProcessor>* capture : {&measurementCapture, &referenceCapture})
    {
        // With the engine gone, only the references are dropped. Detaching twice is harmless, as
        // both pointers are null by then.
        if (*capture && engine)
            engine->removeProcessor(capture->get());
        capture->reset();
    }
}

int32 SonalyxDataProcessor::getMicrophonePort() const
{
    return measurementCapture ? measurementCapture->getPortIndex() : -1;
}

void SonalyxDataProcessor::activate()
{
    // What the driver set up before this call is visible to the audio thread once it reads the
    // flag as true.
    active.store(true, std::memory_order_release);
}

void SonalyxDataProcessor::deactivate()
{
    // Sequentially consistent with receive's count and read: either a block counted itself
    // before the flag fell, and is waited for here, or it reads the flag cleared.
    active.store(false, std::memory_order_seq_cst);
    while (receiving.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

// With a measurement block of 256 frames at position 4800, a reference block of 128 frames at 4800
// feeds 128 frames; one at 5056 feeds nothing, and the kept block is dropped either way.
void SonalyxDataProcessor::receive(int32 direction, const float* buffer, int32 frames, int64 position)
{
    receiving.fetch_add(1, std::memory_order_seq_cst);
    if (!active.load(std::memory_order_seq_cst))
        measurementBlock = nullptr;
    else if (direction == PortProcessor::kInput)
    {
        measurementBlock = buffer;
        measurementFrames = frames;
        measurementPosition = position;
    }
    else
    {
        if (measurementBlock && buffer && measurementPosition == position)
            feed(measurementBlock, buffer, std::min(frames, measurementFrames));
        measurementBlock = nullptr;
    }
    // Comes after the last use of the buffers and of feed, so a zero count tells deactivate that
    // this call is done with the engine object.
    receiving.fetch_sub(1, std::memory_order_release);
}

} // namespace Vantorin::QX
