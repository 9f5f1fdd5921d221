// The kit device of the hardware-access plug-in: it fans every notification out to its
// device_listeners, in attach order.
//
// Owner: its kit bus and whoever holds a reference. Threads: any; see listener_fanout for what
// a fan-out promises while listeners come and go.
#pragma once

#include "hwaccess/korviadevice/kit/devicelistener.h"
#include "hwaccess/korviadevice/kit/listenerhost.h"
#include "platform/firewire/kit/device.h"

namespace Vantorin::QX
{

class event_device : public listener_host<event_device, tcat::dice::device, device_listener>
{
public:
    using listener_host::listener_host;

    void notify(tcat::dice::device_notification code, uint32 arg1, uint32 arg2) override;
};

} // namespace Vantorin::QX
