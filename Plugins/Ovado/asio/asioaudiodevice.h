// AsioAudioDevice: the audio device of one installed low-latency driver (iasio.h). Its ports
// are the driver's channels; it opens the driver through the driver manager when the host
// initialises it, offers the driver's rates and its preferred buffer size, creates the driver's
// double buffers when the host prepares streaming, and on every buffer switch converts the
// driver's input samples into the host's float or double port buffers, calls the host's process
// callback and converts the output port buffers back into the driver's format.
//
// Made by the service's per-driver create function; the host owns it by its references. Every
// operation but the four driver callbacks runs on the host's main thread. The callbacks run on
// the driver's thread (asioMessage on any driver thread); the block path takes no lock and
// allocates nothing: it counts itself in flight before it looks at the running flag, and stop
// clears that flag and then waits until no block is counted, so that after a successful stop no
// block runs and the port buffers may be changed or freed.
#pragma once

#include "Plugins/Ovado/asio/asiodrivermanager.h"
#include "Plugins/Ovado/asio/iasioaudiodevice.h"
#include "Plugins/Ovado/audio/audiobuffer.h"
#include "Plugins/Ovado/audio/audiodevice.h"
#include "Plugins/Ovado/audio/iaudiotoolbox.h"
#include "platform/base/listenerlist.h"

#include <array>
#include <atomic>
#include <vector>

namespace Zyk
{

// One driver channel as a port, with the host-side samples and the converter of its format.
class AsioChannel : public Devices::DevicePort
{
public:
    explicit AsioChannel(Asio::ASIOSampleType sampleType);

    // The bits a sample of the type carries for the host: what getBitDepth answers.
    static int32 getBitDepth(Asio::ASIOSampleType sampleType);

    const Asio::ASIOSampleType sampleType;
    // The channel's samples while streaming; no samples otherwise.
    AudioBuffer buffer;
    // Null for the types no converter reads (32-bit containers of fewer bits): such a channel
    // is not converted in either direction.
    SharedPtr<IFloatConverter> converter;
};

class AsioAudioDevice : public Devices::AudioDevice, public AsioCallbackTarget, public IAsioAudioDevice
{
public:
    // The device of the driver the manager lists under classID; the driver opens in initialize.
    explicit AsioAudioDevice(const UIDBytes& classID);
    ~AsioAudioDevice() override;

    // Also answers IAsioAudioDevice.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(AudioDevice)

    // IComponent: initialize opens and reads the driver (1 when it cannot be made or started);
    // terminate hands it back to the driver manager. Neither stops nor disposes.
    tresult initialize(IUnknown* context) override;
    tresult terminate() override;

    // IAudioPortDevice streaming.
    tresult prepare() override;
    // 1, keeping every buffer, while a block of a stop that timed out is still running.
    tresult dispose() override;
    // 1 while a block of a stop that timed out is still running.
    tresult start() override;
    // 1 when a block is still running after the wait (5 ms steps, at most 1000); running stays
    // cleared, so the block leaves without processing, and a later stop waits again.
    tresult stop() override;
    bool isRunning() override { return running.load(); }

    // IAudioDevice
    int32 getBufferSize() override { return bufferSize; }
    tresult setBufferSize(int32 frames) override;
    int32 getInputLatency() override { return getLatency(kInput); }
    int32 getOutputLatency() override { return getLatency(kOutput); }
    double getSampleRate() override;
    tresult setSampleRate(double rate) override;
    int32 getBitDepth() override;
    int32 getPrecision() override { return precision; }
    bool isPrecisionSupported(int32 newPrecision) override { return newPrecision == 0 || newPrecision == 1; }
    tresult setPrecision(int32 newPrecision) override;
    bool hasControlPanel() override { return true; }
    tresult showControlPanel() override;

    // AsioCallbackTarget: the driver's thread.
    void bufferSwitch(int32 index, Asio::ASIOBool directProcess) override;
    void sampleRateDidChange(Asio::ASIOSampleRate rate) override;
    int32 asioMessage(int32 selector, int32 value, void* message, double* opt) override;
    Asio::ASIOTime* bufferSwitchTimeInfo(Asio::ASIOTime* params, int32 index,
                                         Asio::ASIOBool directProcess) override;

    // IAsioAudioDevice
    bool isDirectMonitorSupported() override;
    bool setInputMonitor(int32 input, int32 output, float gain, float pan, bool on) override;
    void addMonitorClient(IAsioMonitorClient* client) override { monitorClients.add(client); }
    void removeMonitorClient(IAsioMonitorClient* client) override { monitorClients.remove(client); }

    // Seams for tests of the streaming path. blockCounted runs on the driver's thread between
    // counting a block in flight and testing the running flag; stopWaitStep is one step of
    // stop's wait for blocks in flight (by default a 5 ms sleep).
    struct StreamingHooks
    {
        virtual void blockCounted() {}
        virtual void stopWaitStep();

    protected:
        ~StreamingHooks() = default;
    };
    // Null restores the defaults. Only while not streaming.
    void setStreamingHooks(StreamingHooks* newHooks) { hooks = newHooks; }

    static constexpr int32 kStopWaitSteps = 1000;
    static constexpr int32 kStopWaitStepMs = 5;

private:
    using PortTable = std::array<void*, Devices::PortBufferEntry::kMaxChannels>;

    AsioChannel* getChannel(int32 direction, int32 index) const;
    // The driver's latency of the direction, judged against the buffer size.
    int32 getLatency(int32 direction) const;
    // The index among the active ports of the direction of the port at index; -1 when no
    // active port is at or before it.
    int32 countActiveBefore(int32 direction, int32 index) const;
    // Tells every monitor client that the device is gone and forgets them.
    void releaseMonitorClients();
    // Points each port's buffer entry at its channel buffer (null while inactive).
    void bindPortBuffers(int32 direction);
    void freePortBuffers();

    UID driverClassID;
    Asio::IASIO* driver = nullptr;
    bool buffersCreated = false;
    std::atomic<bool> running{false};
    int32 bufferSize = -1;
    int64 sampleCounter = 0; // frames, when the driver gives no sample position
    std::atomic<bool> overload{false};
    bool firstBuffer = false;                      // the next block skips the gap test
    bool postOutput = false;                       // the driver takes outputReady
    std::vector<Asio::ASIOBufferInfo> bufferInfos; // the active inputs, then the active outputs
    int32 activeInputs = 0;
    int32 activeOutputs = 0;
    Devices::PortBufferSet portBuffers;
    std::vector<Devices::PortBufferEntry> outputEntries;
    std::vector<Devices::PortBufferEntry> inputEntries;
    std::vector<PortTable> outputTables;
    std::vector<PortTable> inputTables;
    Devices::ProcessTimeInfo timeInfo;
    int32 precision = 0;
    std::atomic<double> cachedSampleRate{-1.0};
    std::atomic<bool> resetRequested{false};
    std::atomic<int32> inFlight{0}; // blocks running now
    StreamingHooks* hooks = nullptr;
    ListenerList<IAsioMonitorClient> monitorClients; // not retained
};

} // namespace Zyk
