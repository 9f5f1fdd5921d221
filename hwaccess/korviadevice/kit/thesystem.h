// The driver-kit system of the hardware-access plug-in: its buses are event_buses, and its
// refresh ends with the device sync of the current bus listener, the family manager that was
// constructed last.
//
// Owner: the family manager, through a counted reference. Threads: open, refresh and close on
// the host's main thread.
#pragma once

#include "hwaccess/korviadevice/kit/eventbus.h"
#include "platform/firewire/kit/system.h"

namespace Vantorin::QX
{

class TheSystem : public tcat::dice::system<event_bus>
{
public:
    // What a refresh runs last; the family manager implements it.
    class CurrentBusListener
    {
    public:
        virtual void syncDevices() = 0;

    protected:
        ~CurrentBusListener() = default;
    };

    // On the process-wide driver unless another is given.
    explicit TheSystem(Zyk::FireWire::IFireWireDriver& driver = Zyk::FireWire::getFireWireDriver());

    // The kit's refresh, then, under the kit's lock, syncDevices of the current bus listener.
    void refresh() override;

    // A family registers itself on construction; clearing it takes effect only while it is
    // still the current one.
    static void setCurrentBusListener(CurrentBusListener* listener);
    static void clearCurrentBusListener(CurrentBusListener* listener);
};

} // namespace Vantorin::QX
