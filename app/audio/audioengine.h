// AudioEngine: the program's host for one audio device of the plug-in category "AudioDevice".
// It keeps the port processors ordered by priority, opens a device when the first processor
// arrives, enables on it exactly the ports its processors use, runs every processor once per
// block on the device's audio thread, and closes the device when the last processor leaves.
// Without a device it reports 44100 Hz.
//
// The device is the first class of the category whose name contains the maker's name and that
// has not failed before: a class whose device cannot be made, prepared or started is left out
// for the engine's life, and the next one is tried at once.
//
// A device that asks for a reset and cannot be made again was lost (its JACK server went away,
// say): the engine reports "Audio device lost: <name>" (in the log, and to its observers as
// "deviceTroubleChanged"), stays closed and does not leave the class out; it opens a device
// again only when reopenDevice asks it to (the room analysis's next start).
//
// A component singleton under the root ("AudioEngine"). Every operation runs on the main thread
// except process, which the device calls on its audio thread, and requestReset, which any
// thread may call. List changes that need the device, the first opening aside, run later on the
// main thread, as the deferred messages "onProcessorsChanged" and "requestReset".
//
// The audio thread never waits for the main thread. The rules for everything it runs (process
// and every processor's process):
// - no lock that another thread holds longer than a copy;
// - no allocation or freeing;
// - no file, socket or network call;
// - no logging and no debug output.
// So the processor list is an immutable list published through one atomic pointer: the main
// thread builds a new list for every change, publishes it, waits until the blocks that started
// with the old list have left (the audio thread counts the blocks it starts and finishes), and
// frees the old list itself. A processor removed is never called after removeProcessor returns.
// While the device does not stream no block is in flight, and a change returns at once.
#pragma once

#include "Plugins/Ovado/audio/iaudiodevice.h"
#include "app/audio/portprocessor.h"
#include "framework/components/application/componentsingleton.h"
#include "framework/components/component.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Vantorin::QX
{

class AudioEngine : public Zyk::Component,
                    public Zyk::ComponentSingleton<AudioEngine>,
                    public Devices::IDeviceHost,
                    public Devices::IAudioDeviceHost,
                    public Devices::IAudioDeviceProcessCallback
{
public:
    static constexpr const char* kName = "AudioEngine";
    static constexpr const char* kDeviceCategory = "AudioDevice";
    // A device class qualifies when its name contains this.
    static constexpr const char* kMakerName = "Vantorin";
    static constexpr float kDefaultSampleRate = 44100.0f;
    static constexpr const char* kProcessorsChanged = "onProcessorsChanged";
    static constexpr const char* kRequestReset = "requestReset";
    // Signalled to the engine's observers when getDeviceTrouble changes.
    static constexpr const char* kDeviceTroubleChanged = "deviceTroubleChanged";

    AudioEngine();
    ~AudioEngine() override;
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Prepares the processor for an open device, then inserts it after every processor of equal
    // or higher priority. The first processor opens a device at once.
    void addProcessor(PortProcessor* processor);
    // Takes out this very processor; the audio thread never calls it again once this returns.
    // The device follows later (closed after the last one, its ports reconfigured otherwise).
    void removeProcessor(PortProcessor* processor);
    Zyk::int32 countProcessors() const;
    PortProcessor* getProcessor(Zyk::int32 index) const;

    // The open device's rate, or kDefaultSampleRate.
    float getSampleRate();
    bool isDeviceOpen() const { return device != nullptr; }
    // The open device; null while closed. Not counted for the caller.
    Devices::IAudioDevice* getDevice() const { return device; }
    // The open device's name (its class's name) and its number of audio ports of a direction
    // (PortProcessor::kInput or kOutput); empty and 0 while closed.
    Zyk::String getDeviceName() const;
    Zyk::int32 countPorts(Zyk::int32 direction) const;
    // The class chosen last; it stays after a close, so the next opening takes it again.
    const Zyk::UIDBytes& getDeviceClass() const { return deviceClass; }
    // Classes whose device could not be made, prepared or started.
    const std::vector<Zyk::UIDBytes>& getExcludedClasses() const { return excludedClasses; }
    // Why no device is open although processors want one: "Audio device lost: <name>", or
    // "<name> did not start: check its entry in <driver settings file>" for the class tried last;
    // empty while a device is open, before any opening and once no processor is left.
    const Zyk::String& getDeviceTrouble() const { return deviceTrouble; }
    // Forgets a lost device and opens one for the processors, trying every class again that
    // was not left out; true when a device is open afterwards.
    bool reopenDevice();

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Zyk::Component)

    // Closes the device and drops the deferred messages not yet delivered.
    Zyk::tresult terminate() override;
    // "onProcessorsChanged" and "requestReset".
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

    // Devices::IDeviceHost: requestReset closes and reopens the device later, on the main thread.
    Zyk::tresult requestReset(Devices::IAudioPortDevice* device) override;
    Zyk::tresult reservedHostOperation1() override { return Zyk::kNotImplemented; }
    Zyk::tresult reservedHostOperation2() override { return Zyk::kNotImplemented; }
    Zyk::tresult reservedHostOperation3() override { return Zyk::kNotImplemented; }
    Zyk::tresult reservedHostOperation4() override { return Zyk::kNotImplemented; }

    // Devices::IAudioDeviceHost: the engine reads rate and size again whenever it opens.
    Zyk::tresult sampleRateChanged(Devices::IAudioDevice*, float) override { return Zyk::kResultOk; }
    Zyk::tresult latenciesChanged(Devices::IAudioDevice*) override { return Zyk::kResultOk; }
    Zyk::tresult reservedNotification() override { return Zyk::kResultOk; }

    // Devices::IAudioDeviceProcessCallback: every processor whose port the block has, in list
    // order, on the port's first channel. Audio thread; takes no lock and allocates nothing.
    Zyk::tresult process(const Devices::ProcessTimeInfo* timeInfo,
                         const Devices::PortBufferSet* ports) override;
    Zyk::tresult reservedCallback() override { return Zyk::kResultOk; }

private:
    // The chosen class, or a new choice among the plug-in manager's classes; false when none.
    bool chooseDeviceClass();
    // A device of the chosen class, started with the engine as its context; false when none.
    bool createDevice();
    // True when a device is open afterwards.
    bool openDevice();
    // Prepares the device and the processors and starts streaming; false when it cannot stream.
    bool startDevice();
    // Enables the ports the processors use; false, touching nothing, when they use none. With
    // restart, changes only what differs and streams again afterwards.
    bool configurePorts(bool restart);
    void closeDevice();
    // After a reset: a device of the same class again, or the class marked lost.
    void reopenAfterReset();
    void setDeviceTrouble(const Zyk::String& text);
    struct ProcessorList;
    const ProcessorList& currentList() const;
    // Publishes the list to the audio thread, waits until no block runs with the one before and
    // frees that one.
    void publish(std::unique_ptr<ProcessorList> next);
    // After every list change.
    void onProcessorsChanged();
    void post(const char* id);

    Devices::IAudioDevice* device = nullptr; // one reference from the plug-in manager
    Zyk::UIDBytes deviceClass;
    Zyk::String deviceClassName;
    std::vector<Zyk::UIDBytes> excludedClasses;
    bool deviceLost = false; // until reopenDevice
    Zyk::String deviceTrouble;
    // Written by the main thread only, read by the audio thread; never null.
    std::atomic<const ProcessorList*> processors;
    // Blocks the audio thread started and finished; equal while no block runs.
    std::atomic<Zyk::uint64> blocksStarted{0};
    std::atomic<Zyk::uint64> blocksFinished{0};
};

} // namespace Vantorin::QX
