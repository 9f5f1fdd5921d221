#include "platform/firewire/firewiredriver.h"
#include "platform/firewire/simulateddriver.h"

namespace Zyk::FireWire
{

IFireWireDriver& getFireWireDriver()
{
    // Never destroyed: no destructor races a driver thread at exit; the client's close stops them.
    static auto* driver = new SimulatedDriver(SimulatedDriver::Delivery::threaded);
    return *driver;
}

} // namespace Zyk::FireWire
