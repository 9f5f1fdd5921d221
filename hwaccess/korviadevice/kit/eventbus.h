// The kit bus of the hardware-access plug-in: its devices are event_devices, and it fans every
// notification out to its bus_listeners, in attach order, after the kit's own handling.
//
// Owner: the kit system and whoever holds a reference. Threads: any; see listener_fanout for
// what a fan-out promises while listeners come and go.
#pragma once

#include "hwaccess/korviadevice/kit/buslistener.h"
#include "hwaccess/korviadevice/kit/eventdevice.h"
#include "hwaccess/korviadevice/kit/listenerhost.h"
#include "platform/firewire/kit/bus.h"

namespace Vantorin::QX
{

// The listener_host's mount is the kit's mount, then attached on every listener; its unmount
// the kit's unmount (which tells the devices), then detached on every listener.
class event_bus : public listener_host<event_bus, tcat::dice::bus<event_device>, bus_listener>
{
public:
    event_bus(Zyk::FireWire::IFireWireDriver& driver, uint32 id);

    // The kit's own handling, then the listeners' operation for the notification.
    void notify(tcat::dice::bus_notification code, uint32 arg1, uint32 arg2) override;
};

} // namespace Vantorin::QX
