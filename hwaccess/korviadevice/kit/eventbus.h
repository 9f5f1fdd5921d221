// The kit bus of the hardware-access plug-in: its devices are event_devices, and it fans every
// notification out to its bus_listeners, in attach order, after the kit's own handling.
//
// Owner: the kit system and whoever holds a reference. Threads: any; see listener_fanout for
// what a fan-out promises while listeners come and go.
#pragma once

#include "hwaccess/korviadevice/kit/buslistener.h"
#include "hwaccess/korviadevice/kit/eventdevice.h"
#include "hwaccess/korviadevice/kit/listenerfanout.h"
#include "platform/firewire/kit/bus.h"

namespace Vantorin::QX
{

class event_bus : public tcat::dice::bus<event_device>
{
public:
    event_bus(Zyk::FireWire::IFireWireDriver& driver, uint32 id);

    // Under the kit's lock: appends the listener, then tells it attached with a reference to
    // this bus before returning. A listener already attached is left as it is.
    void add_listener(bus_listener* listener);
    // Under the kit's lock: tells the listener detached, then takes it out; returns once no
    // other thread is inside one of its calls.
    void remove_listener(bus_listener* listener);

    // The kit's mount, then attached on every listener.
    void mount() override;
    // The kit's unmount (which tells the devices), then detached on every listener.
    void unmount() override;
    // The kit's own handling, then the listeners' operation for the notification.
    void notify(tcat::dice::bus_notification code, uint32 arg1, uint32 arg2) override;

private:
    listener_fanout<bus_listener> listeners;
};

} // namespace Vantorin::QX
