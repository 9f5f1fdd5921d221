// SonalyxServerComponent: the measurement server of one mixer. A server tree of one component
// whose parameters are the room-analysis wizard's state (built from the model "sonalyxdefs.xml",
// template "SonalyxComponent"), announced on the device network as "<mixer name>.vqe" of type
// "VQE", so that the mixer's panel and remote apps drive the wizard through it and receive
// spectra and traces.
//
// While a client keeps "active" set, the server plays pink noise on output 0 of the audio
// engine's device, meters the microphone (input port: the mixer's "line" channels + 12), and
// measures delays and the room's transfer function on that port. The delay finder answers
// later, on the main loop: a room analysis then starts the transfer function, a system-delay
// measurement writes the delay of the page that was current when it started. A page change, a
// deactivation or the server's end cancels a running measurement, and its result is dropped.
// A delay of -1 (nothing found) stays a failure: "delayValue" becomes -1 and "applyDelay" is
// disabled. An audio engine without a device (none, one that did not start, one that was lost),
// or a device without the microphone's or the generator's port, is named in "audioStatus" at
// the activation, whenever the engine's trouble changes while the wizard is active, and at
// every start of a room analysis, which first asks the engine to try its device again and stops
// when it still cannot run (the engine itself skips missing ports without a word).
//
// The generator, level processor, delay finder and transfer function are reference-counted
// objects of their own, which the audio engine holds while they run; terminate takes them off
// the engine (generator and level processor) and stops the transfer function before anything
// goes. The two measurement captures stay in the engine after a deactivation, inactive.
//
// SpectrumServer: the spectrum of one input port streamed to the clients that subscribed to it
// ("SubscribeSpectrum"), as 'SpcP' chunks of at most 2048 values, every 20 ms. A client is
// listed once per port: subscribing again is answered again and adds nothing. The number of
// spectrum servers is capped.
//
// Made and owned by the SonalyxServerManager, one per mixer in the launcher. Main thread only;
// the audio thread reaches only the processors.
#pragma once

#include "app/audio/levelprocessor.h"
#include "app/audio/noiseprocessor.h"
#include "app/audio/spectrumprovider.h"
#include "app/measurement/sonalyxdelayfinder.h"
#include "app/measurement/sonalyxtransferfunction.h"
#include "componenttree/server/serverroot.h"
#include "dspkit/levelmeter.h"

#include <memory>
#include <vector>

namespace Vantorin::QX
{

class NetworkItem;

class SonalyxServerComponent : public ServerRootComponent
{
    ZYK_DECLARE_CLASS(SonalyxServerComponent, ServerRootComponent)

    // Parameter tags: the positions in the model's list.
    enum Tags : Zyk::int32
    {
        kActive = 0,
        kClientList = 1,
        kCurrentTab = 2,
        kCurrentPage = 3,
        kAnalysisType = 4,
        kShowEq = 8,
        kAnalyze = 9,
        kOutputList = 10,
        kDelayReferenceList = 11,
        kDelayTargetList = 12,
        kGeneratorGain = 14,
        kGeneratorMute = 15,
        kInputMeter = 16,
        kDelayValue = 17,
        kDelayTimeReference = 18,
        kDelayTimeRemote = 19,
        kApplyDelay = 20,
        kAudioStatus = 42
    };

    enum WizardTabs : Zyk::int32
    {
        kRoomAnalysisTab = 0,
        kSystemDelayTab = 1,
        kOutputCheckTab = 2
    };

    static constexpr const char* kTemplateName = "SonalyxComponent";
    static constexpr const char* kServerTitle = "Sonalyx Server";
    static constexpr const char* kServerType = "VQE";
    static constexpr const char* kIdentifierSuffix = ".vqe";
    static constexpr Zyk::int32 kIdlePeriodMs = 50;
    static constexpr float kFadeInMilliseconds = 500.0f;
    // The audio thread renders at least one block at the gain of 0 before the generator leaves.
    static constexpr Zyk::int32 kSilenceBeforeRemovalMs = 100;
    // The microphone's input port lies this far after the mixer's line channels.
    static constexpr Zyk::int32 kMicrophonePortOffset = 12;
    static constexpr Zyk::int32 kSubCount = 4;
    static constexpr const char* kNoDeviceEntry = "-- no device --";
    static constexpr const char* kRemoteClientType = "iPad";
    // "audioStatus" when the audio engine has no device.
    static constexpr const char* kNoAudioDevice =
        "No audio device: start a JACK server, or choose a driver in asiodrivers.conf";

    // Spectrum streaming: values per 'SpcP' chunk, the chunk's header, and the cap on spectrum
    // servers (each runs a 16384-point analysis every 20 ms).
    static constexpr Zyk::int32 kSpectrumChunkValues = 2048;
    static constexpr Zyk::int32 kSpectrumChunkHeaderBytes = 24;
    static constexpr Zyk::int32 kMaxSpectrumServers = 32;
    static constexpr Zyk::uint32 kSpectrumChunkCode = Zyk::FourCC("SpcP");

    // The item of the mixer served (retained), or null for a server without one (a test's).
    explicit SonalyxServerComponent(NetworkItem* device = nullptr);
    ~SonalyxServerComponent() override;

    // The parameters from the model, built once the model could be read; false otherwise.
    bool isBuilt() const { return built; }
    NetworkItem* getDevice() const { return device.get(); }
    // The name announced: the mixer's name in ASCII followed by ".vqe".
    std::string getIdentifier() const;

    // Announces the server and starts its timer, then initialises as a component.
    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    // Deactivates a running wizard, leaves the network and deletes the spectrum servers.
    Zyk::tresult terminate() override;

    // The reactions to the wizard's parameters, then the root's handling.
    bool paramChanged(Zyk::IParameter* parameter) override;
    // "SubscribeSpectrum" and "UnsubscribeSpectrum" from known clients, the delay finder's
    // result; everything else as the root handles it.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    // The root's idle work, then "inputMeter" from the level meter.
    void onIdle() override;

    bool isWizardActive() const { return wizardActive; }
    // Why the room analysis cannot run on the audio engine's device, as "audioStatus" shows it
    // since the wizard's activation or the last start of an analysis; empty while it can.
    std::string getAudioStatus() const;
    SonalyxNoiseProcessor& getGenerator() const { return *generator; }
    SonalyxDelayFinder& getDelayFinder() const { return *delayFinder; }
    SonalyxTransferFunction& getTransferFunction() const { return *transferFunction; }
    LevelProcessor* getLevelProcessor() const { return levelProcessor.get(); }
    Zyk::IParameter* getParameter(Zyk::int32 tag) const;

    // The spectrum subscriptions (see SpectrumServer below).
    void subscribe(Zyk::int32 clientId, Zyk::int32 port, bool exclusive);
    // Every port when port < 0.
    void unsubscribe(Zyk::int32 clientId, Zyk::int32 port);
    void dropVanishedClients();
    Zyk::int32 countSpectrumServers() const { return Zyk::int32(spectrumServers.size()); }

    class SpectrumServer : public DSPKit::SpectrumReceiver
    {
    public:
        SpectrumServer(SonalyxServerComponent& owner, Zyk::int32 port);
        ~SpectrumServer() override;

        Zyk::int32 getPort() const { return port; }
        const std::vector<Zyk::int32>& getSubscribers() const { return subscribers; }
        bool lists(Zyk::int32 clientId) const;
        // False when the client was listed already.
        bool add(Zyk::int32 clientId);
        // Stops the provider when no subscriber is left.
        void remove(Zyk::int32 clientId);
        // Starts the provider on the port unless it runs; false when the engine has no device.
        bool start();
        bool isRunning() const { return provider->isActive(); }

        // The provider's spectrum, split into chunks and sent to every subscriber.
        void receiveSpectrum(const float* values, Zyk::int32 count) override;

    private:
        SonalyxServerComponent& owner;
        Zyk::int32 port;
        Zyk::SharedPtr<SpectrumProvider> provider;
        std::vector<Zyk::int32> subscribers; // client ids
        std::vector<Zyk::uint8> stream;      // one chunk's payload, reused
    };
    const SpectrumServer* getSpectrumServer(Zyk::int32 index) const
    {
        return spectrumServers[size_t(index)].get();
    }

protected:
    // Rebuilds "clientList" and drops the subscriptions of clients that left.
    void clientsChanged() override;

private:
    // What the running delay measurement is for; its result is dropped when it was cancelled.
    enum class Measurement
    {
        kNone,
        kRoomAnalysis,
        kReferenceDelay,
        kRemoteDelay
    };

    Zyk::SharedPtr<NetworkItem> device;
    Zyk::SharedPtr<SonalyxNoiseProcessor> generator;
    Zyk::SharedPtr<SonalyxDelayFinder> delayFinder;
    Zyk::SharedPtr<SonalyxTransferFunction> transferFunction;
    // Declared first so that it goes last: it outlives every level processor that writes into it.
    std::unique_ptr<DSPKit::LevelMeter> levelMeter;
    Zyk::SharedPtr<LevelProcessor> levelProcessor; // while active
    std::vector<std::unique_ptr<SpectrumServer>> spectrumServers;
    bool built = false;
    bool wizardActive = false;
    Measurement measurement = Measurement::kNone;

    void activate();
    void deactivate();
    // The number of children of the mixer's component of that name; 0 when there is none.
    Zyk::int32 countDeviceChildren(const char* name) const;
    void fillLists();
    void onPageChanged(Zyk::int32 page);
    void onAnalyze(bool on);
    // Compares the microphone's and the generator's ports with the device's and writes the
    // outcome into "audioStatus"; false when the analysis cannot run.
    bool checkAudioDevice();
    void onGainChanged();
    void onMuteChanged();
    void onDelayTimesChanged();
    void onClientSelected();
    void startDelayMeasurement(Measurement purpose);
    void cancelMeasurement();
    void onDelayMeasured(float milliseconds);
    void sendNotice(const char* messageId, Zyk::int32 clientId);
    void broadcastNotice(const char* messageId);
    void deleteIdleSpectrumServers();
    // The value of the parameter with the tag (0 when missing).
    double valueOf(Zyk::int32 tag) const;
    void setValue(Zyk::int32 tag, double value, bool update);
};

} // namespace Vantorin::QX
