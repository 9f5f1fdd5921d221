/*
 * Keeps the list of buses in step with the driver from two sides: open and refresh ask for the
 * whole bus list, driver events report single arrivals and removals, and both meet in bus_arrived.
 * The list is touched under kit_lock, but mounting, unmounting and notifying use references taken
 * from it and run after the lock is released.
 */
#include "platform/firewire/kit/system.h"

#include "platform/firewire/kit/exceptions.h"

#include <algorithm>
#include <new>

namespace tcat::dice
{

using Zyk::FireWire::DriverEvent;

std::recursive_mutex& kit_lock()
{
    // Never destroyed: a driver thread may still take it while the process exits. Kept in
    // static storage, not on the heap, so that a module carrying the kit leaves nothing behind
    // when it is unloaded.
    alignas(std::recursive_mutex) static unsigned char storage[sizeof(std::recursive_mutex)];
    // A local static is initialised once even when several threads make the first call together,
    // so they all get the same mutex.
    static auto* lock = new (storage) std::recursive_mutex;
    return *lock;
}

system_impl::system_impl(Zyk::FireWire::IFireWireDriver& driver) : driver_(driver) {}

system_impl::~system_impl()
{
    close();
}

void system_impl::open()
{
    if (opened)
        return;
    uint32 version = 0;
    if (driver_.open(&events_, &version) != Zyk::kResultOk)
        throw xptn_driver_access();
    if (version != Zyk::FireWire::kDriverInterfaceVersion)
    {
        // opened is still false here, so a later close() would return early and leave the driver
        // open.
        driver_.close();
        throw xptn_driver_version();
    }
    // Set before the buses are taken in: if that throws, close() still shuts the driver down.
    opened = true;
    take_in_buses();
}

void system_impl::refresh()
{
    take_in_buses();
    for (auto& each : buses())
        each->notify(bus_notification::configurationReloaded, 0, 0);
}

void system_impl::close()
{
    if (!opened)
        return;
    opened = false;
    // Called without the kit's lock, because a driver may wait here for its event thread, and that
    // thread may itself be waiting for the lock in bus_arrived or find.
    driver_.close();
    std::vector<reference<bus_impl>> left;
    {
        std::lock_guard guard(kit_lock());
        left.swap(list);
    }
    for (auto& each : left)
        each->unmount();
}

std::vector<reference<bus_impl>> system_impl::buses() const
{
    std::lock_guard guard(kit_lock());
    return list;
}

reference<bus_impl> system_impl::find(uint32 id) const
{
    std::lock_guard guard(kit_lock());
    for (const auto& each : list)
        if (each->id() == id)
            return each;
    return {};
}

void system_impl::take_in_buses()
{
    std::vector<uint32> ids(4);
    for (;;)
    {
        uint32 count = 0;
        throw_on_failure(driver_.getBuses(ids.data(), static_cast<uint32>(ids.size()), &count));
        // Checked before the resize, so a wrong count cannot cause a huge allocation. With 6 buses
        // the first call reports 6 for 4 slots, the vector grows to 6 and the second call fits;
        // with 2 buses the resize trims it to 2 and the loop ends.
        if (count > kMaxBuses)
            throw xptn_answer_too_large();
        const bool fits = count <= ids.size();
        ids.resize(count);
        if (fits)
            break;
    }
    for (uint32 id : ids)
        bus_arrived(id);
}

void system_impl::bus_arrived(uint32 id)
{
    reference<bus_impl> arrived;
    {
        std::lock_guard guard(kit_lock());
        // The same bus may be reported by an event and by take_in_buses; checking and adding under
        // one lock keeps a single entry per id.
        if (std::any_of(list.begin(), list.end(), [id](const auto& each) { return each->id() == id; }))
            return;
        arrived = create_bus(id);
        list.push_back(arrived);
    }
    // A bus that leaves while it is mounted is taken out by its removal event.
    try
    {
        // A kit error while mounting is swallowed and the bus stays in the list.
        arrived->mount();
    }
    catch (const exception::base&)
    {
    }
}

void system_impl::bus_removed(uint32 id)
{
    reference<bus_impl> left;
    {
        std::lock_guard guard(kit_lock());
        auto found =
            std::find_if(list.begin(), list.end(), [id](const auto& each) { return each->id() == id; });
        if (found == list.end())
            return;
        // This copy keeps the bus alive after the erase, until unmount has returned.
        left = *found;
        list.erase(found);
    }
    left->unmount();
}

void system_impl::events::driverEvent(const DriverEvent& event)
{
    using Zyk::FireWire::DeviceNotification;
    using Zyk::FireWire::kFirstBusNotification;
    using Zyk::FireWire::kFirstDeviceNotification;
    using Zyk::FireWire::kLastBusNotification;
    using Zyk::FireWire::kLastDeviceNotification;
    // The kit's errors end at this boundary: an event whose handling failed (its bus left
    // meanwhile) is dropped, as is one with a code the kit does not know.
    try
    {
        switch (event.kind)
        {
        case DriverEvent::busArrived:
            owner.bus_arrived(event.bus);
            break;
        case DriverEvent::busRemoved:
            owner.bus_removed(event.bus);
            break;
        case DriverEvent::devicesChanged:
            if (auto found = owner.find(event.bus))
                found->notify(bus_notification::devicesUpdated, 0, 0);
            break;
        case DriverEvent::busChanged:
            // The range is checked before the cast, so notify receives only codes between the
            // first and last bus notification.
            if (event.code < kFirstBusNotification || event.code > kLastBusNotification)
                break;
            if (auto found = owner.find(event.bus))
                found->notify(static_cast<bus_notification>(event.code), event.arg1, event.arg2);
            break;
        case DriverEvent::deviceChanged:
            if (event.code < kFirstDeviceNotification || event.code > kLastDeviceNotification)
                break;
            if (auto found = owner.find(event.bus))
                if (auto target = found->find(event.guid))
                    target->notify(static_cast<DeviceNotification>(event.code), event.arg1, event.arg2);
            break;
        }
    }
    catch (...)
    {
    }
}

} // namespace tcat::dice
