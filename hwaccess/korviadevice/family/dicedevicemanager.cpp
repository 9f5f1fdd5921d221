/*
 * Joins a host that calls in on its main thread to a driver kit that calls back on its own
 * threads. initialize opens the system and attaches to a bus; the kit's callbacks then run
 * syncDevices, which adds the missing device objects, and set atomic flags that idle turns into
 * reports to the host. Calls that need the bus first take their own reference to it, so that they
 * work on one bus throughout even if another thread detaches meanwhile. The settings and mailbox
 * calls turn kit exceptions into false or a fallback value.
 */
#include "hwaccess/korviadevice/family/dicedevicemanager.h"

#include "hwaccess/korviadevice/core/debugprintf.h"
#include "hwaccess/korviadevice/family/textcopy.h"
#include "platform/firewire/kit/exceptions.h"

#include <cstring>
#include <vector>

namespace Vantorin::QX
{

using Core::Portable::debugPrintf;
using tcat::dice::reference;

namespace
{

constexpr uint32 kOutgoingMailboxOffset = 0xF0091C;
constexpr uint32 kIncomingMailboxOffset = 0xF00408;
constexpr uint8 kMailboxReadAgain = 0xFE;
constexpr uint8 kMailboxFrameStart = 0xF0;
constexpr uint32 kQuadletBytes = 4;

uint64_t joinGuid(uint32 low, uint32 high)
{
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 0x0000000100000002.
    return (uint64_t(high) << 32) | low;
}

uint32 quadletsFor(uint32 bytes)
{
    // Rounds up to whole quadlets: 5 bytes give (5 + 3) / 4 = 2, 8 bytes give 2, and 0 bytes give
    // 0.
    return (bytes + kQuadletBytes - 1) / kQuadletBytes;
}

} // namespace

DiceDeviceManager::DiceDeviceManager(Zyk::FireWire::IFireWireDriver& driver) : driver(driver)
{
    TheSystem::setCurrentBusListener(this);
}

DiceDeviceManager::~DiceDeviceManager()
{
    shutdown();
}

void DiceDeviceManager::shutdown()
{
    // Taken back first, so that a refresh no longer finds this family while the bus and the system
    // are being closed below.
    TheSystem::clearCurrentBusListener(this);
    // Held in a local because unmounting can lead to detached, which drops the bus; the listener
    // must still be removed from it at the end.
    reference<event_bus> attachedBus = bus();
    try
    {
        if (attachedBus)
            attachedBus->unmount();
    }
    catch (const tcat::exception::base&)
    {
    }
    // Moved out under the lock but closed outside it: a callback made during close may reach
    // getSystem, which takes the same lock.
    reference<TheSystem> closing;
    {
        std::lock_guard guard(systemLock);
        closing = std::move(system);
    }
    if (closing)
        closing->close();
    closing = nullptr;
    // The bus may outlive us in somebody's hands: it must not keep calling a listener that is gone.
    if (reference<event_bus> still = bus())
        attachedBus = still;
    if (attachedBus)
        attachedBus->remove_listener(this);
    // The qualified call drops the bus without setting devicesChanged, as the override in this
    // class would.
    bus_listener::detached();
}

reference<TheSystem> DiceDeviceManager::getSystem()
{
    std::lock_guard guard(systemLock);
    return system;
}

int32 DiceDeviceManager::initialize(IDeviceFamilyListener* listener)
{
    host = listener;
    // With a bus already attached, a repeated call only replaces the listener.
    if (bus())
        return 0;
    try
    {
        auto opened = Zyk::makeShared<TheSystem>(driver);
        opened->open();
        // Holds a system left by an earlier initialize that ended without a bus. It is swapped out
        // under the lock and closed after the lock is released.
        reference<TheSystem> previous;
        {
            std::lock_guard guard(systemLock);
            previous = std::exchange(system, opened);
        }
        if (previous)
            previous->close();
        // The new system is already stored in the member here, because the refresh leads to
        // syncDevices, which finds the buses through getSystem.
        opened->refresh();
        // Finding no bus with devices is not a failure: the answer is still 0, and a later
        // syncDevices tries again.
        attachToFirstBusWithDevices();
    }
    catch (const tcat::dice::xptn_driver_access&)
    {
        // No bus to open: the driver told the user why, once; a second line here would only
        // make a computer without FireWire look broken.
        return kInitializeFailed;
    }
    catch (const tcat::exception::base& error)
    {
        debugPrintf("korviadevice: the FireWire driver cannot be opened: %s\n", error.description());
        return kInitializeFailed;
    }
    catch (const std::exception& error)
    {
        debugPrintf("korviadevice: the FireWire driver cannot be opened: %s\n", error.what());
        return kInitializeFailed;
    }
    return 0;
}

void DiceDeviceManager::attachToFirstBusWithDevices()
{
    reference<TheSystem> current = getSystem();
    if (!current)
        return;
    for (auto& each : current->buses())
    {
        // Once add_listener has led to attached, bus() is set and the walk ends here. Buses
        // without devices are passed over.
        if (bus())
            return;
        if (each->size() > 0)
            each->add_listener(this);
    }
}

void DiceDeviceManager::report(std::atomic<bool>& flag, int32 code)
{
    // The exchange reads and clears in one step, so a change set by a kit thread cannot fall
    // between the two. It also runs when there is no host, so such a change is cleared and not
    // kept for a later listener.
    if (flag.exchange(false) && host)
        host->devicesChanged(this, code);
}

void DiceDeviceManager::idle()
{
    // Polling comes first, so that a change flagged by a poll is reported in the same idle.
    pollDevices();
    report(devicesChanged, IDeviceFamilyListener::kDevicesChanged);
    report(settingsChanged, IDeviceFamilyListener::kSettingsChanged);
    report(channelMapChanged, IDeviceFamilyListener::kChannelMapChanged);
}

void DiceDeviceManager::attached(reference<event_bus> attachedBus)
{
    // The base takes the bus before the sync, because syncDevices works on bus() and would
    // otherwise go looking for one to attach to.
    bus_listener::attached(std::move(attachedBus));
    try
    {
        syncDevices();
    }
    catch (const tcat::exception::base&)
    {
    }
    // Set even when the sync threw, as devices may have been listed before the failure.
    devicesChanged.store(true);
}

void DiceDeviceManager::detached()
{
    bus_listener::detached();
    devicesChanged.store(true);
}

void DiceDeviceManager::devices_updated()
{
    // A kit exception ends here and does not travel back into the kit's notification. Devices
    // listed before it stay listed, and the next sync looks only for those still missing.
    try
    {
        syncDevices();
    }
    catch (const tcat::exception::base&)
    {
    }
}

void DiceDeviceManager::syncDevices()
{
    if (!bus())
    {
        // Attaching can call attached, which runs this method again from inside. The loop below
        // then finds those devices listed and creates only what is still missing.
        attachToFirstBusWithDevices();
        devicesChanged.store(true);
        if (!bus())
            return;
    }
    reference<event_bus> attachedBus = bus();
    // Another thread may have detached since the test above, so the copy is tested as well.
    if (!attachedBus)
        return;
    for (auto& kitDevice : attachedBus->devices())
    {
        const uint32 low = kitDevice->guid_low();
        const uint32 high = kitDevice->guid_high();
        DiceDevice* created = nullptr;
        {
            // This lock is not the one that guards the list: findDevice has released that one by
            // the time createDevice calls appendDevice, which takes it again.
            std::lock_guard guard(addLock());
            const bool listed = findDevice(
                [&](Device& each)
                {
                    // The cast relies on a derived family listing nothing but DiceDevice objects.
                    auto& dice = static_cast<DiceDevice&>(each);
                    return dice.getGuidLow() == low && dice.getGuidHigh() == high;
                });
            if (!listed)
                created = createDevice(low, high);
        }
        // Outside the family's locks: the kit calls the listener under its own.
        if (created)
            kitDevice->add_listener(created);
    }
    devicesChanged.store(true);
}

void DiceDeviceManager::deviceChanged()
{
    devicesChanged.store(true);
}

bool DiceDeviceManager::isDevicePresent(uint32 guidLow, uint32 guidHigh)
{
    reference<event_bus> attachedBus = bus();
    return attachedBus && attachedBus->find(joinGuid(guidLow, guidHigh));
}

// Reads the mailbox once, then again without a pause while the first byte is still 0xFE, at most
// retries more times: retries 3 means up to four reads. The answer is true only when the first
// byte of the last read is 0xF0.
bool DiceDeviceManager::readMailbox(uint32 guidLow, uint32 guidHigh, uint8* buffer, Zyk::uint16 size,
                                    uint32 retries)
{
    if (!buffer || size == 0)
        return false;
    // Set before the bus is looked up, so that when the bus or the device is missing the first
    // byte holds this mark and not an old frame start.
    buffer[0] = kMailboxReadAgain;
    reference<event_bus> attachedBus = bus();
    if (!attachedBus)
        return false;
    try
    {
        auto target = attachedBus->find(joinGuid(guidLow, guidHigh));
        if (!target)
            return false;
        // The bus is read in whole quadlets while the caller's buffer may be shorter, so the read
        // goes through this vector. Size 6 reads 8 bytes and copies 6.
        std::vector<uint32> quadlets(quadletsFor(size));
        auto readOnce = [&]
        {
            target->ohci_read(kOutgoingMailboxOffset, quadlets.data(), uint32(quadlets.size()));
            std::memcpy(buffer, quadlets.data(), size);
        };
        readOnce();
        for (uint32 i = 0; i < retries && buffer[0] == kMailboxReadAgain; i++)
            readOnce();
        return buffer[0] == kMailboxFrameStart;
    }
    catch (const tcat::exception::base&)
    {
        return false;
    }
}

bool DiceDeviceManager::writeMailbox(uint32 guidLow, uint32 guidHigh, const uint8* buffer, Zyk::uint16 size)
{
    reference<event_bus> attachedBus = bus();
    if (!buffer || !attachedBus)
        return false;
    try
    {
        auto target = attachedBus->find(joinGuid(guidLow, guidHigh));
        if (!target)
            return false;
        // Zero-filled because the last quadlet may be used only in part: size 5 sends 8 bytes, the
        // last three of them 0.
        std::vector<uint32> quadlets(quadletsFor(size), 0);
        std::memcpy(quadlets.data(), buffer, size);
        target->ohci_write(kIncomingMailboxOffset, quadlets.data(), uint32(quadlets.size()));
        return true;
    }
    catch (const tcat::exception::base&)
    {
        return false;
    }
}

void DiceDeviceManager::setProperty(PropertyRecord* record)
{
    auto* entry = recordAs<WdmChannelMapEntry>(record, kWdmChannelMapCode);
    reference<event_bus> attachedBus = bus();
    if (!entry || !attachedBus)
        return;
    try
    {
        // Only the low byte of direction counts: 0x100 means false and 0x101 means true.
        // getProperty reads the map entry by the same rule, so both reach the same endpoint.
        attachedBus->set_wdm_channel((entry->direction & 0xFF) != 0, entry->endpoint, entry->channel);
        attachedBus->ready_wait();
    }
    catch (const tcat::exception::base& error)
    {
        debugPrintf("korviadevice: setting WDM endpoint %u failed: %s\n", entry->endpoint,
                    error.description());
    }
}

void DiceDeviceManager::getProperty(PropertyRecord* record)
{
    reference<event_bus> attachedBus = bus();
    try
    {
        if (auto* name = recordAs<ChannelNameRecord>(record, kChannelNameCode))
        {
            if (!attachedBus)
                return;
            // The host counts the names asked with direction 0 by the list for flag true.
            const auto names = attachedBus->channel_names(name->direction == 0);
            // An index past the end leaves the record's name as the host passed it in.
            if (name->channelIndex < names.size())
                copyTextCut(name->name, kChannelNameBytes, names[name->channelIndex].c_str());
        }
        else if (auto* counts = recordAs<WdmChannelCounts>(record, kWdmChannelCountsCode))
        {
            // Cleared before the bus is asked, so that without a bus, or after an exception, a
            // list not yet counted reads as empty.
            counts->status = 0;
            counts->falseListLength = 0;
            counts->trueListLength = 0;
            if (!attachedBus)
                return;
            counts->falseListLength = uint32(attachedBus->channel_names(false).size());
            counts->trueListLength = uint32(attachedBus->channel_names(true).size());
        }
        else if (auto* mask = recordAs<WdmSpeakerMask>(record, kWdmSpeakerMaskCode))
        {
            mask->status = 0;
            mask->speakerMask = attachedBus ? attachedBus->speaker_mask() : -1;
        }
        else if (auto* entry = recordAs<WdmChannelMapEntry>(record, kWdmChannelMapCode))
            entry->channel =
                attachedBus ? attachedBus->wdm_channel((entry->direction & 0xFF) != 0, entry->endpoint) : -1;
    }
    catch (const tcat::exception::base&)
    {
    }
}

int32 DiceDeviceManager::getBufferSize()
{
    reference<event_bus> attachedBus = bus();
    try
    {
        return attachedBus ? attachedBus->buffer_size() : -1;
    }
    catch (const tcat::exception::base&)
    {
        return -1;
    }
}

int32 DiceDeviceManager::getSampleRate()
{
    reference<event_bus> attachedBus = bus();
    try
    {
        // Codes start at 1, so code 3 gives kSampleRatesHz[2], 88200. The 0 used without a bus is
        // outside the range and falls through to -1, as does an unknown code such as 5.
        const int32 code = attachedBus ? attachedBus->sample_rate() : 0;
        if (code >= 1 && code <= int32(std::size(kSampleRatesHz)))
            return int32(kSampleRatesHz[code - 1]);
    }
    catch (const tcat::exception::base&)
    {
    }
    return -1;
}

int32 DiceDeviceManager::getClockSource()
{
    reference<event_bus> attachedBus = bus();
    try
    {
        return attachedBus ? attachedBus->clock_source() : 0;
    }
    catch (const tcat::exception::base&)
    {
        return 0;
    }
}

int32 DiceDeviceManager::getMode()
{
    reference<event_bus> attachedBus = bus();
    try
    {
        // The two fallbacks differ: 1 without a bus, 0 when reading the bus fails.
        return attachedBus ? attachedBus->operating_mode() : 1;
    }
    catch (const tcat::exception::base&)
    {
        return 0;
    }
}

void DiceDeviceManager::getSettings(AudioSettings* settings)
{
    if (!settings)
        return;
    // The record's fields are unsigned, so a buffer size or sample rate of -1 reaches the host as
    // 0xFFFFFFFF.
    settings->bufferSize = uint32(getBufferSize());
    settings->sampleRate = uint32(getSampleRate());
    settings->clockSource = uint32(getClockSource());
    settings->mode = uint32(getMode());
    settings->flags = 0;
}

bool DiceDeviceManager::setSampleRate(uint32 rateHz)
{
    reference<event_bus> attachedBus = bus();
    if (!attachedBus || float(rateHz) == float(getSampleRate()))
        return true;
    for (size_t i = 0; i < std::size(kSampleRatesHz); i++)
    {
        // Takes the first rate that is not below the one asked for, so the request is rounded up:
        // 50000 passes 44100 and 48000 and sets code 3, 88200 Hz. A 0xFFFFFFFF handed back from
        // getSettings is above them all and changes nothing.
        if (float(rateHz) > float(kSampleRatesHz[i]))
            continue;
        try
        {
            attachedBus->set_sample_rate(int32(i + 1));
            return true;
        }
        catch (const tcat::exception::base& error)
        {
            debugPrintf("korviadevice: setting the sample rate %u Hz failed: %s\n", rateHz,
                        error.description());
            return false;
        }
    }
    return true; // above every rate the driver knows: left as it is
}

bool DiceDeviceManager::setClockSource(uint32 value)
{
    reference<event_bus> attachedBus = bus();
    if (!attachedBus)
        return true;
    try
    {
        // Asks the bus directly and not through getClockSource, which answers 0 after an
        // exception: a failed read would then pass for a source 0 already set. Here it is logged
        // and answered with false.
        if (attachedBus->clock_source() == int32(value))
            return true;
        attachedBus->set_clock_source(int32(value));
        attachedBus->ready_wait();
        return true;
    }
    catch (const tcat::exception::base& error)
    {
        debugPrintf("korviadevice: setting the clock source %u failed: %s\n", value, error.description());
        return false;
    }
}

bool DiceDeviceManager::setBufferSize(uint32 samples)
{
    reference<event_bus> attachedBus = bus();
    if (!attachedBus)
        return true;
    try
    {
        // An equal size returns before the set, which spares the bus the change and the caller the
        // wait. As with the clock source, a failed read counts as a failure.
        if (attachedBus->buffer_size() == int32(samples))
            return true;
        attachedBus->set_buffer_size(int32(samples));
        attachedBus->ready_wait();
        return true;
    }
    catch (const tcat::exception::base& error)
    {
        debugPrintf("korviadevice: setting the buffer size %u failed: %s\n", samples, error.description());
        return false;
    }
}

bool DiceDeviceManager::setMode(uint32 mode)
{
    reference<event_bus> attachedBus = bus();
    // When the current mode cannot be read, getMode answers 0, and a request for another mode is
    // still sent.
    if (!attachedBus || int32(mode) == getMode())
        return true;
    try
    {
        attachedBus->set_operating_mode(int32(mode));
        return true;
    }
    catch (const tcat::exception::base& error)
    {
        debugPrintf("korviadevice: setting the operating mode %u failed: %s\n", mode, error.description());
        return false;
    }
}

bool DiceDeviceManager::applySettings(const AudioSettings* settings)
{
    if (!settings)
        return false;
    // Every step runs even after one failed, as the driver may take the others.
    bool applied = setSampleRate(settings->sampleRate);
    // The call stands left of && on purpose: with applied first, an earlier false would skip it.
    applied = setClockSource(settings->clockSource) && applied;
    applied = setBufferSize(settings->bufferSize) && applied;
    applied = setMode(settings->mode) && applied;
    return applied;
}

} // namespace Vantorin::QX
