// SpectrumProvider: the power spectrum of one input port of the audio engine's device, for a
// receiver that shows or sends it. setPort puts a metering ring on the port (which may open the
// device); every 20 ms the newest 16384 samples of the ring, Hann-windowed, become 8192 power
// values (|X(k)|^2 / 16384^2) handed to the receiver in one call. Nothing is delivered while the
// ring holds fewer samples.
//
// Owned by its user (the measurement server's spectrum service); the receiver is not owned and
// must outlive the provider's activity (stop forgets it). Main thread only: the timer runs on
// the GUI's idle tick and reads the ring beside the audio thread without a lock.
#pragma once

#include "app/audio/portbuffer.h"
#include "dspkit/spectrumanalyzer.h"
#include "framework/components/idleclient.h"
#include "framework/core/objects/metaclass.h"
#include "platform/base/sharedptr.h"

namespace Vantorin::QX
{

class SpectrumProvider : public Zyk::Object, public Zyk::IdleClient
{
    ZYK_DECLARE_CLASS(SpectrumProvider, Zyk::Object)

    static constexpr Zyk::int32 kFFTSize = 16384;
    static constexpr Zyk::int64 kTimerPeriodMilliseconds = 20;

    SpectrumProvider();
    // Stops as stop does.
    ~SpectrumProvider() override;

    // Analyses input port portIndex for receiver from now on. True when the engine runs a device
    // for it (at once, for the same port again); false, and idle, when the engine has none.
    bool setPort(Zyk::int32 portIndex, DSPKit::SpectrumReceiver* receiver);
    // Stops the timer, forgets the receiver and takes the ring off the engine.
    void stop();
    bool isActive() const { return buffer != nullptr; }
    // The ring of the analysed port; null while idle.
    PortMeteringBuffer* getBuffer() const { return buffer.get(); }
    const DSPKit::SpectrumAnalyzer& getAnalyzer() const { return analyzer; }

    // Also answers ITimerTask, the idle task part.
    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Zyk::Object)

protected:
    // One spectrum of the newest samples, when the ring holds enough.
    void onIdleTimer() override;

private:
    // Takes the ring off the engine and lets it go.
    void releaseBuffer();

    Zyk::SharedPtr<PortMeteringBuffer> buffer;
    DSPKit::SpectrumAnalyzer analyzer;
    DSPKit::SpectrumReceiver* receiver = nullptr;
};

} // namespace Vantorin::QX
