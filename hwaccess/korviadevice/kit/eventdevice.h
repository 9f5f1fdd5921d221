// The kit device of the hardware-access plug-in: it fans every notification out to its
// device_listeners, in attach order.
//
// Owner: its kit bus and whoever holds a reference. Threads: any; see listener_fanout for what
// a fan-out promises while listeners come and go.
#pragma once

#include "hwaccess/korviadevice/kit/devicelistener.h"
#include "hwaccess/korviadevice/kit/listenerfanout.h"
#include "platform/firewire/kit/device.h"

namespace Vantorin::QX
{

class event_device : public tcat::dice::device
{
public:
    using tcat::dice::device::device;

    // Under the kit's lock: appends the listener, then tells it attached with a reference to
    // this device before returning. A listener already attached is left as it is.
    void add_listener(device_listener* listener);
    // Under the kit's lock: tells the listener detached, then takes it out; returns once no
    // other thread is inside one of its calls.
    void remove_listener(device_listener* listener);

    void mount() override;
    void unmount() override;
    void notify(tcat::dice::device_notification code, uint32 arg1, uint32 arg2) override;

private:
    listener_fanout<device_listener> listeners;
};

} // namespace Vantorin::QX
