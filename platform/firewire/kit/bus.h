// One bus interface of the FireWire driver: its devices, kept in ascending order of their 64-bit
// GUID with one entry per GUID, its audio settings, its two channel-name lists and two WDM
// channel maps (each selected by a direction flag), its WDM speaker mask, and the wait until it
// is ready after a change.
//
// Owner: the system holds one reference while the bus is there; anybody may hold more. Threads:
// any. The device list changes under the kit's lock; the hooks run on the kit's threads (or on
// the thread that opens, refreshes or closes the system), outside the lock. Every operation
// that asks the driver throws the kit's errors (xptn_bus_removed once the bus is gone).
#pragma once

#include "platform/firewire/kit/device.h"

#include <string>
#include <vector>

namespace tcat::dice
{

using bus_notification = Zyk::FireWire::BusNotification;

class bus_impl : public counted
{
public:
    uint32 id() const { return id_; }
    bool mounted() const { return mounted_.load(std::memory_order_acquire); }

    // The devices as they stand, in ascending GUID order.
    std::vector<reference<device>> devices() const;
    uint32 size() const;
    // The device with this GUID (searched linearly), or an empty reference.
    reference<device> find(uint64 guid) const;

    // Sample-rate code: 1 to 4 for 44.1, 48, 88.2 and 96 kHz.
    int32 sample_rate() const;
    void set_sample_rate(int32 code);
    int32 clock_source() const;
    void set_clock_source(int32 value);
    int32 buffer_size() const;
    void set_buffer_size(int32 samples);
    int32 operating_mode() const;
    void set_operating_mode(int32 mode);
    int32 speaker_mask() const;
    // UTF-8 names of the list the direction selects. A list or a name longer than any bus has
    // throws xptn_answer_too_large.
    std::vector<std::string> channel_names(bool direction) const;
    static constexpr uint32 kMaxChannelNames = 1024;
    static constexpr uint32 kMaxChannelNameBytes = 1024;
    // A bus has at most 63 nodes; a longer device list throws xptn_answer_too_large.
    static constexpr uint32 kMaxDevices = 63;
    int32 wdm_channel(bool direction, uint32 endpoint) const;
    void set_wdm_channel(bool direction, uint32 endpoint, int32 channel);
    // Returns once the bus is ready after a change; xptn_device_timeout when it is not within
    // kReadyTimeoutMs.
    void ready_wait();
    static constexpr uint32 kReadyTimeoutMs = 2000;

    // Hooks the kit calls; a derived class adds to them. mount loads the device list and
    // mounts the devices; unmount tells every device that it is unmounted and lets them go.
    virtual void mount();
    virtual void unmount();
    // The kit's own handling of a driver notification: a device-list update reloads the list,
    // a configuration reload is passed to every device.
    virtual void notify(bus_notification code, uint32 arg1, uint32 arg2);

protected:
    bus_impl(Zyk::FireWire::IFireWireDriver& driver, uint32 id);
    ~bus_impl() override = default;

    // The device factory: a derived kit bus creates its own device class.
    virtual reference<device> create_device(uint64 guid) = 0;
    Zyk::FireWire::IFireWireDriver& driver() const { return driver_; }

private:
    Zyk::FireWire::IFireWireDriver& driver_;
    const uint32 id_;
    std::atomic<bool> mounted_{false};
    std::vector<reference<device>> list; // under the kit's lock

    int32 setting(Zyk::FireWire::BusSetting which) const;
    void set_setting(Zyk::FireWire::BusSetting which, int32 value);
    void update_devices();
};

// A kit bus whose devices are of class Device (constructed with the driver, the bus id and the
// GUID).
template <class Device>
class bus : public bus_impl
{
public:
    bus(Zyk::FireWire::IFireWireDriver& driver, uint32 id) : bus_impl(driver, id) {}

    std::vector<reference<Device>> devices() const
    {
        std::vector<reference<Device>> typed;
        for (auto& each : bus_impl::devices())
            typed.emplace_back(static_cast<Device*>(each.get()));
        return typed;
    }
    reference<Device> find(uint64 guid) const
    {
        return reference<Device>(static_cast<Device*>(bus_impl::find(guid).get()));
    }

protected:
    reference<device> create_device(uint64 guid) override
    {
        return Zyk::makeShared<Device>(driver(), id(), guid);
    }
};

} // namespace tcat::dice
