/*
 * Guards the held device reference with a mutex, but drops it and calls the device only after
 * unlocking.
 */
#include "hwaccess/korviadevice/kit/devicelistener.h"

#include "hwaccess/korviadevice/kit/eventdevice.h"

#include <utility>

namespace Vantorin::QX
{

void device_listener::attached(tcat::dice::reference<event_device> device)
{
    // Outlives the guard, so the previous reference is let go after the unlock.
    tcat::dice::reference<event_device> old;
    std::lock_guard guard(lock);
    old = std::exchange(held, std::move(device));
}

void device_listener::detached()
{
    tcat::dice::reference<event_device> old;
    std::lock_guard guard(lock);
    old = std::move(held);
}

device_listener::~device_listener()
{
    tcat::dice::reference<event_device> device;
    {
        std::lock_guard guard(lock);
        device = std::move(held);
    }
    // Empty after a detach, so there is nothing to remove; otherwise removal runs unlocked because
    // it can call detached.
    if (device)
        device->remove_listener(this);
}

tcat::dice::reference<event_device> device_listener::device() const
{
    std::lock_guard guard(lock);
    return held;
}

} // namespace Vantorin::QX
