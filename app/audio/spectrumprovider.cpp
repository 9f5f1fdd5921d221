/*
 * Feeds a spectrum analyzer from a metering ring on one input port, driven by a timer. setPort
 * starts the timer, puts a new ring on the engine and keeps both if a device is open; onIdleTimer
 * then passes the ring and the receiver to the analyzer. stop undoes this and may be called
 * repeatedly, as the destructor relies on.
 */
#include "app/audio/spectrumprovider.h"

#include "app/audio/audioengine.h"

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(SpectrumProvider, Object)

SpectrumProvider::SpectrumProvider()
{
    // The ring is one channel.
    analyzer.setInputChannels(1);
}

SpectrumProvider::~SpectrumProvider()
{
    stop();
}

tresult SpectrumProvider::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ITimerTask, iid, object)
    return Object::queryInterface(iid, object);
}

bool SpectrumProvider::setPort(int32 portIndex, DSPKit::SpectrumReceiver* newReceiver)
{
    receiver = newReceiver;
    // The same port keeps its ring and the samples in it; just the receiver changes.
    if (buffer && buffer->getPortIndex() == portIndex)
        return true;
    if (analyzer.fftSize() != kFFTSize)
        analyzer.setFFTSize(kFFTSize);
    startTimer(kTimerPeriodMilliseconds, true);

    releaseBuffer();
    buffer = makeShared<PortMeteringBuffer>(portIndex);
    AudioEngine& engine = AudioEngine::instance();
    engine.addProcessor(buffer.get());
    // Asked after adding the ring, because adding it may open the device.
    if (engine.isDeviceOpen())
        return true;
    stop();
    return false;
}

void SpectrumProvider::stop()
{
    stopTimer();
    receiver = nullptr;
    releaseBuffer();
}

void SpectrumProvider::releaseBuffer()
{
    // The engine is looked up without creating it, and the ring leaves its list before this
    // reference is dropped.
    if (!buffer)
        return;
    // The engine may be gone already when the provider outlives the program's components.
    if (AudioEngine* engine = AudioEngine::peekInstance())
        engine->removeProcessor(buffer.get());
    buffer.reset();
}

void SpectrumProvider::onIdleTimer()
{
    if (buffer && receiver)
        analyzer.analyze(buffer.get(), receiver);
}

} // namespace Vantorin::QX
