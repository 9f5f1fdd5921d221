/*
 * Turns the numeric notifications of a bus into calls on its listeners. A notification enters
 * through notify, goes to the base class first, and is then translated once per listener into the
 * matching virtual operation. Listeners that don't override an operation fall back on the empty
 * one in bus_listener.
 */
#include "hwaccess/korviadevice/kit/eventbus.h"

namespace Vantorin::QX
{

using tcat::dice::bus_notification;

namespace
{

// There is no default case, so a code not listed here reaches no listener. A new code needs both a
// case here and an operation in bus_listener.
void deliver(bus_listener& listener, bus_notification code, uint32 arg1, uint32 arg2)
{
    switch (code)
    {
    case bus_notification::driverStatus:
        return listener.driver_status_changed();
    case bus_notification::sampleRate:
        return listener.sample_rate_changed();
    case bus_notification::clockSource:
        return listener.clock_source_changed();
    case bus_notification::name:
        return listener.name_changed();
    case bus_notification::busStatus:
        return listener.bus_status_changed();
    case bus_notification::devicesUpdated:
        return listener.devices_updated();
    case bus_notification::configurationReloaded:
        return listener.configuration_reloaded();
    case bus_notification::busStatus2:
        return listener.bus_status2_changed();
    case bus_notification::operatingMode:
        return listener.mode_changed();
    case bus_notification::driverStatus2:
        return listener.driver_status2_changed();
    case bus_notification::driverStatus3:
        return listener.driver_status3_changed();
    case bus_notification::driverStatus4:
        return listener.driver_status4_changed();
    case bus_notification::driverStatus5:
        return listener.driver_status5_changed();
    case bus_notification::driverStatus6:
        return listener.driver_status6_changed();
    case bus_notification::driverStatus7:
        return listener.driver_status7_changed();
    case bus_notification::speakerMask:
        return listener.speaker_mask_changed();
    case bus_notification::channelMap:
        // The one case that uses the arguments: arg1 = 1 and arg2 = 3 become
        // channel_map_changed(true, 3), and any nonzero arg1 counts as true.
        return listener.channel_map_changed(arg1 != 0, arg2);
    case bus_notification::bufferSize:
        return listener.buffer_size_changed();
    case bus_notification::busStatus3:
        return listener.bus_status3_changed();
    }
}

} // namespace

event_bus::event_bus(Zyk::FireWire::IFireWireDriver& driver, uint32 id) : listener_host(driver, id) {}

void event_bus::notify(bus_notification code, uint32 arg1, uint32 arg2)
{
    bus::notify(code, arg1, arg2);
    // Runs after the base has handled the code, so listeners see the bus as the base left it.
    listeners.for_each([&](bus_listener& each) { deliver(each, code, arg1, arg2); });
}

} // namespace Vantorin::QX
