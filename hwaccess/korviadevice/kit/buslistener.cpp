/*
 * Guards the held bus reference with a mutex, but drops it and calls the bus only after unlocking.
 */
#include "hwaccess/korviadevice/kit/buslistener.h"

#include "hwaccess/korviadevice/kit/eventbus.h"

#include <utility>

namespace Vantorin::QX
{

void bus_listener::attached(tcat::dice::reference<event_bus> bus)
{
    // Declared before the guard, so it is destroyed after the unlock.
    tcat::dice::reference<event_bus> old;
    std::lock_guard guard(lock);
    old = std::exchange(held, std::move(bus));
}

void bus_listener::detached()
{
    tcat::dice::reference<event_bus> old;
    std::lock_guard guard(lock);
    old = std::move(held);
}

bus_listener::~bus_listener()
{
    tcat::dice::reference<event_bus> bus;
    {
        std::lock_guard guard(lock);
        bus = std::move(held);
    }
    // Called unlocked, since removal can call detached, which takes the same mutex.
    if (bus)
        bus->remove_listener(this);
}

tcat::dice::reference<event_bus> bus_listener::bus() const
{
    std::lock_guard guard(lock);
    return held;
}

} // namespace Vantorin::QX
