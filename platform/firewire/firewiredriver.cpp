#include "platform/firewire/firewiredriver.h"
#include "platform/firewire/raw1394driver.h"
#include "platform/firewire/simulateddriver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Zyk::FireWire
{

namespace
{

// A list of device GUIDs (decimal, or hexadecimal with 0x), separated by commas: the
// simulation then has a mounted bus 0 with these devices plugged, as a machine with mixers on
// its FireWire bus would have when the program starts.
constexpr const char* kSimulationVariable = "ZYK_FIREWIRE_SIMULATION";

void plugConfiguredDevices(SimulatedDriver& driver, const char* list)
{
    driver.addBus(kSimulationBus, true);
    std::string text(list);
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        start = end + 1;
        if (item.empty())
            continue;
        errno = 0;
        char* rest = nullptr;
        const unsigned long long guid = std::strtoull(item.c_str(), &rest, 0);
        if (errno != 0 || !rest || *rest != '\0' || item[0] == '-')
        {
            std::fprintf(stderr, "%s: \"%s\" is no device GUID; left out\n", kSimulationVariable,
                         item.c_str());
            continue;
        }
        driver.plugDevice(kSimulationBus, uint64(guid));
    }
}

struct ProcessDriver
{
    IFireWireDriver* driver = nullptr;
    SimulatedDriver* simulated = nullptr;
};

const ProcessDriver& processDriver()
{
    // Never destroyed: no destructor races a driver thread at exit; the client's close stops them.
    static const ProcessDriver chosen = []
    {
        ProcessDriver made;
        const char* list = std::getenv(kSimulationVariable);
        if (!list)
        {
            made.driver = new Raw1394Driver;
            return made;
        }
        made.simulated = new SimulatedDriver(SimulatedDriver::Delivery::threaded);
        plugConfiguredDevices(*made.simulated, list);
        made.driver = made.simulated;
        return made;
    }();
    return chosen;
}

} // namespace

IFireWireDriver& getFireWireDriver()
{
    return *processDriver().driver;
}

SimulatedDriver* getSimulatedDriver()
{
    return processDriver().simulated;
}

} // namespace Zyk::FireWire
