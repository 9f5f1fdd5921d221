// The receiver of a kit bus's notifications, one operation per notification. The base holds the
// bus it is attached to: attached replaces the held reference, detached drops it, every other
// notification does nothing; its destructor removes the listener from the held bus.
//
// Owner: whoever derives from it (the family manager). Threads: the notifications arrive on the
// kit's threads, or on the thread that adds the listener (attached) or removes it (detached),
// as listener_host says. A derived class that may still hear notifications while it is destroyed
// removes itself from its bus in its own destructor, since the base's runs too late for it.
#pragma once

#include "platform/firewire/kit/reference.h"

#include <mutex>

namespace Vantorin::QX
{

using Zyk::uint32;
class event_bus;

class bus_listener
{
public:
    bus_listener() = default;
    bus_listener(const bus_listener&) = delete;
    bus_listener& operator=(const bus_listener&) = delete;

    // Attached to a bus, or the bus was mounted.
    virtual void attached(tcat::dice::reference<event_bus> bus);
    // Detached from the bus, or the bus was unmounted.
    virtual void detached();
    virtual void driver_status_changed() {}
    virtual void sample_rate_changed() {}
    virtual void clock_source_changed() {}
    virtual void name_changed() {}
    virtual void bus_status_changed() {}
    virtual void devices_updated() {}
    virtual void configuration_reloaded() {}
    virtual void bus_status2_changed() {}
    virtual void mode_changed() {}
    virtual void driver_status2_changed() {}
    virtual void driver_status3_changed() {}
    virtual void driver_status4_changed() {}
    virtual void driver_status5_changed() {}
    virtual void driver_status6_changed() {}
    virtual void driver_status7_changed() {}
    virtual void speaker_mask_changed() {}
    // A WDM channel-map entry changed: the map the direction selects, the endpoint index.
    virtual void channel_map_changed(bool direction, uint32 index)
    {
        (void)direction;
        (void)index;
    }
    virtual void buffer_size_changed() {}
    virtual void bus_status3_changed() {}
    virtual ~bus_listener();

    // The bus held since attached, or empty.
    tcat::dice::reference<event_bus> bus() const;

private:
    mutable std::mutex lock;
    tcat::dice::reference<event_bus> held;
};

} // namespace Vantorin::QX
