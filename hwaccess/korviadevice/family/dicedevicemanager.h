// The family of FireWire devices behind the TCAT DICE driver kit: it opens the kit's system,
// attaches to the first bus that holds devices, creates a device object for each device it
// sees there (createDevice decides which), answers the host's WDM channel-map records from
// the bus, and reads and applies the devices' audio settings through it.
//
// The kit's notifications arrive on its threads (and on the main thread inside initialize and
// the destructor); they only set the change flags, take or drop the bus and add device objects.
// The flags are reported to the host from idle, in the order 1, 2, 4, each cleared before its
// report, so a change that lands after its flag was cleared is reported by the next idle.
//
// Owner: the host (release). Threads: the IDeviceFamilyManager and provider operations on the
// host's main thread; syncDevices and the bus_listener operations on any thread. A derived
// family calls shutdown() first in its destructor, so no kit thread reaches a half-destroyed
// object. One family exists at a time (the kit's refresh syncs the one constructed last).
#pragma once

#include "hwaccess/korviadevice/family/devicefamilymanager.h"
#include "hwaccess/korviadevice/family/dicedevice.h"
#include "hwaccess/korviadevice/family/dicedriverprovider.h"
#include "hwaccess/korviadevice/kit/buslistener.h"
#include "hwaccess/korviadevice/kit/thesystem.h"

#include <atomic>

namespace Vantorin::QX
{

class DiceDeviceManager : public DeviceFamilyManager,
                          public DiceDriverProvider,
                          public bus_listener,
                          private TheSystem::CurrentBusListener
{
public:
    // On the process-wide driver unless another is given.
    explicit DiceDeviceManager(Zyk::FireWire::IFireWireDriver& driver = Zyk::FireWire::getFireWireDriver());
    ~DiceDeviceManager() override;

    // IDeviceFamilyManager
    int32 initialize(IDeviceFamilyListener* listener) override;
    void idle() override;
    // 'WDMs' sets a map entry and waits for the bus; without a bus nothing.
    void setProperty(PropertyRecord* record) override;
    // 'AChn', 'WDMb', 'WDMi', 'WDMs'.
    void getProperty(PropertyRecord* record) override;

    // A device object for the GUID, already listed (appendDevice), or null when the family has
    // none for it. Called with addLock() held.
    virtual DiceDevice* createDevice(uint32 guidLow, uint32 guidHigh) = 0;

    // DiceDriverProvider
    void deviceChanged() override;
    bool isDevicePresent(uint32 guidLow, uint32 guidHigh) override;
    bool readMailbox(uint32 guidLow, uint32 guidHigh, uint8* buffer, Zyk::uint16 size,
                     uint32 retries) override;
    bool writeMailbox(uint32 guidLow, uint32 guidHigh, const uint8* buffer, Zyk::uint16 size) override;
    // Without a bus: buffer size -1, sample rate -1, clock source 0, mode 1.
    void getSettings(AudioSettings* settings) override;
    // Sample rate, clock source, buffer size, mode, each only when it differs from the bus's;
    // clock source and buffer size wait for the bus to be ready. Every step runs; false when
    // any failed or timed out (each failure is written to the debug output).
    bool applySettings(const AudioSettings* settings) override;

    // bus_listener
    void attached(tcat::dice::reference<event_bus> bus) override;
    void detached() override;
    void sample_rate_changed() override { settingsChanged.store(true); }
    void clock_source_changed() override { settingsChanged.store(true); }
    void configuration_reloaded() override { settingsChanged.store(true); }
    void devices_updated() override;
    void speaker_mask_changed() override { channelMapChanged.store(true); }
    void channel_map_changed(bool, uint32) override { channelMapChanged.store(true); }

    // Attaches to a bus when none is, then lists a device object for every device of the
    // attached bus that has none yet.
    void syncDevices() override;

    // The driver's rate codes 1 to 4 in Hz.
    static constexpr uint32 kSampleRatesHz[] = {44100, 48000, 88200, 96000};

protected:
    // Unmounts the attached bus, closes the system and leaves the bus; afterwards no kit thread
    // calls this family. Safe to call twice.
    void shutdown();

private:
    Zyk::FireWire::IFireWireDriver& driver;
    std::atomic<bool> settingsChanged{false};
    std::atomic<bool> devicesChanged{false};
    std::atomic<bool> channelMapChanged{false};
    std::mutex systemLock; // guards system: initialize sets it while kit threads sync
    tcat::dice::reference<TheSystem> system;

    tcat::dice::reference<TheSystem> getSystem();
    void attachToFirstBusWithDevices();
    void report(std::atomic<bool>& flag, int32 code);

    int32 getBufferSize();
    int32 getSampleRate();
    int32 getClockSource();
    int32 getMode();
    bool setSampleRate(uint32 rateHz);
    bool setClockSource(uint32 value);
    bool setBufferSize(uint32 samples);
    bool setMode(uint32 mode);
};

} // namespace Vantorin::QX
