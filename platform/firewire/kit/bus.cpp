/*
 * Holds the kit's view of one bus interface: a list of device objects sorted by GUID, plus calls
 * that pass settings, channel names and maps through to the driver and check each result code with
 * throw_on_failure. mount and the devicesUpdated notification run update_devices, which merges the
 * driver's device list into the stored one; unmount empties it. The list is guarded by kit_lock,
 * which update_devices and unmount release before they mount or unmount devices.
 */
#include "platform/firewire/kit/bus.h"

#include "platform/firewire/kit/exceptions.h"

#include <algorithm>

namespace tcat::dice
{

using Zyk::FireWire::BusSetting;

bus_impl::bus_impl(Zyk::FireWire::IFireWireDriver& driver, uint32 id) : driver_(driver), id_(id) {}

// Returns a copy, so a caller can walk it without the lock while update_devices installs another
// list.
std::vector<reference<device>> bus_impl::devices() const
{
    std::lock_guard guard(kit_lock());
    return list;
}

uint32 bus_impl::size() const
{
    std::lock_guard guard(kit_lock());
    return static_cast<uint32>(list.size());
}

reference<device> bus_impl::find(uint64 guid) const
{
    std::lock_guard guard(kit_lock());
    for (const auto& each : list)
        if (each->guid() == guid)
            return each;
    // An unknown GUID gives an empty reference, not an exception.
    return {};
}

int32 bus_impl::setting(BusSetting which) const
{
    int32 value = 0;
    throw_on_failure(driver_.getSetting(id_, which, &value));
    return value;
}

void bus_impl::set_setting(BusSetting which, int32 value)
{
    throw_on_failure(driver_.setSetting(id_, which, value));
}

int32 bus_impl::sample_rate() const
{
    return setting(BusSetting::sampleRate);
}
void bus_impl::set_sample_rate(int32 code)
{
    set_setting(BusSetting::sampleRate, code);
}
int32 bus_impl::clock_source() const
{
    return setting(BusSetting::clockSource);
}
void bus_impl::set_clock_source(int32 value)
{
    set_setting(BusSetting::clockSource, value);
}
int32 bus_impl::buffer_size() const
{
    return setting(BusSetting::bufferSize);
}
void bus_impl::set_buffer_size(int32 samples)
{
    set_setting(BusSetting::bufferSize, samples);
}
int32 bus_impl::operating_mode() const
{
    return setting(BusSetting::operatingMode);
}
void bus_impl::set_operating_mode(int32 mode)
{
    set_setting(BusSetting::operatingMode, mode);
}
int32 bus_impl::speaker_mask() const
{
    return setting(BusSetting::speakerMask);
}

std::vector<std::string> bus_impl::channel_names(bool direction) const
{
    uint32 count = 0;
    throw_on_failure(driver_.countChannelNames(id_, direction, &count));
    // Both limits in this method are checked before the driver's numbers size an allocation.
    if (count > kMaxChannelNames)
        throw xptn_answer_too_large();
    std::vector<std::string> names;
    names.reserve(count);
    std::string name;
    for (uint32 i = 0; i < count; i++)
    {
        uint32 length = 0;
        // With a capacity of 0 the driver copies nothing and only tells the length.
        throw_on_failure(driver_.getChannelName(id_, direction, i, nullptr, 0, &length));
        if (length > kMaxChannelNameBytes)
            throw xptn_answer_too_large();
        // One byte more than the length, because the driver copies a name only when the capacity
        // exceeds its length.
        name.assign(length + 1, '\0');
        throw_on_failure(driver_.getChannelName(id_, direction, i, name.data(), length + 1, &length));
        // The name can change between the two calls, and length is then the new one. The minimum
        // keeps the string inside the buffer, and the resize cuts off the terminating NUL.
        name.resize(std::min<std::size_t>(length, name.size() - 1));
        names.push_back(name);
    }
    return names;
}

int32 bus_impl::wdm_channel(bool direction, uint32 endpoint) const
{
    int32 channel = 0;
    throw_on_failure(driver_.getWdmChannel(id_, direction, endpoint, &channel));
    return channel;
}

void bus_impl::set_wdm_channel(bool direction, uint32 endpoint, int32 channel)
{
    throw_on_failure(driver_.setWdmChannel(id_, direction, endpoint, channel));
}

void bus_impl::ready_wait()
{
    throw_on_failure(driver_.waitReady(id_, kReadyTimeoutMs));
}

void bus_impl::update_devices()
{
    std::vector<reference<device>> arrived;
    std::vector<reference<device>> left;
    // Reading the driver's list and replacing ours in one step keeps two threads that update
    // at once from installing an older list over a newer one.
    std::unique_lock guard(kit_lock());
    std::vector<uint64> guids(8);
    // Asks again until the whole list fits. With 11 devices the first round reports 11 but copies
    // at most 8, so the vector grows to 11 and the second round fetches them all. If devices leave
    // meanwhile, the resize trims the surplus.
    for (;;)
    {
        uint32 count = 0;
        throw_on_failure(driver_.getDevices(id_, guids.data(), static_cast<uint32>(guids.size()), &count));
        if (count > kMaxDevices)
            throw xptn_answer_too_large();
        const bool fits = count <= guids.size();
        guids.resize(count);
        if (fits)
            break;
    }
    // The merge below needs ascending GUIDs without duplicates, so it does not rely on the
    // driver's order.
    std::sort(guids.begin(), guids.end());
    guids.erase(std::unique(guids.begin(), guids.end()), guids.end());

    {
        std::vector<reference<device>> next;
        next.reserve(guids.size());
        auto old = list.begin();
        for (uint64 guid : guids)
        {
            // Both lists are walked in step. With 1, 3, 5 stored and 3, 4 reported, 1 goes to
            // left, 3 is kept, 4 is created, and 5 goes to left after the loop.
            while (old != list.end() && (*old)->guid() < guid)
                left.push_back(*old++);
            if (old != list.end() && (*old)->guid() == guid)
            {
                // A device that stays keeps its object, so references held elsewhere still mean
                // the device in the list.
                next.push_back(*old++);
                continue;
            }
            next.push_back(create_device(guid));
            arrived.push_back(next.back());
        }
        left.insert(left.end(), old, list.end());
        // The stored list changes only here: an exception from the driver's answer or from
        // create_device leaves it as it was, with no device mounted or unmounted.
        list.swap(next);
    }
    // The device calls run without this lock, and devices that left are unmounted before new ones
    // are mounted.
    guard.unlock();
    for (auto& each : left)
        each->unmount();
    for (auto& each : arrived)
        each->mount();
}

void bus_impl::mount()
{
    // Set before the update, so the flag is already true when the devices' mount runs.
    mounted_.store(true, std::memory_order_release);
    update_devices();
}

void bus_impl::unmount()
{
    mounted_.store(false, std::memory_order_release);
    std::vector<reference<device>> left;
    {
        std::lock_guard guard(kit_lock());
        // The swap empties the list in one step under the lock; other threads see all the devices
        // or none.
        left.swap(list);
    }
    for (auto& each : left)
        each->unmount();
}

void bus_impl::notify(bus_notification code, uint32, uint32)
{
    // Other codes are ignored here. A reloaded configuration goes to a copy of the list, so the
    // lock is not held across the devices' calls.
    if (code == bus_notification::devicesUpdated)
        update_devices();
    else if (code == bus_notification::configurationReloaded)
        for (auto& each : devices())
            each->reload_configuration();
}

} // namespace tcat::dice
