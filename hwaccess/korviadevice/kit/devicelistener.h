// The receiver of a kit device's notifications, one operation per notification. The base holds
// the device it is attached to: attached replaces the held reference, detached drops it, every
// other notification does nothing; its destructor removes the listener from the held device.
//
// Owner: whoever derives from it (a mixer device object). Threads: as bus_listener; a derived
// class that may still hear notifications while it is destroyed removes itself first.
#pragma once

#include "platform/firewire/kit/reference.h"

#include <mutex>

namespace Vantorin::QX
{

using Zyk::uint32;
class event_device;

class device_listener
{
public:
    device_listener() = default;
    device_listener(const device_listener&) = delete;
    device_listener& operator=(const device_listener&) = delete;

    // Attached to a device, or the device was mounted.
    virtual void attached(tcat::dice::reference<event_device> device);
    // Detached from the device, or the device was unmounted.
    virtual void detached();
    virtual void status1_changed() {}
    virtual void status2_changed() {}
    virtual void status3_changed() {}
    virtual void status4_changed() {}
    virtual void status5_changed() {}
    virtual void status6_changed() {}
    virtual void status7_changed() {}
    virtual void status8_changed() {}
    virtual void status9_changed() {}
    virtual void message(uint32 arg1, uint32 arg2)
    {
        (void)arg1;
        (void)arg2;
    }
    virtual ~device_listener();

    // The device held since attached, or empty.
    tcat::dice::reference<event_device> device() const;

private:
    mutable std::mutex lock;
    tcat::dice::reference<event_device> held;
};

} // namespace Vantorin::QX
