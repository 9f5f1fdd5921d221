/*
 * Runs a demo component as the server behind a simulated mixer. start() creates the component
 * through the plug-in manager and initializes it with this object as its context, and stop()
 * undoes both, also when initialization fails and on destruction.
 */
#include "app/devices/simulatedmixer.h"

#include "platform/base/icomponent.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

namespace Vantorin::QX
{

using namespace Zyk;

namespace
{

// The mixer models of the FireWire family that have a demo: the model code in bits 22 to 31 of
// the GUID's low half, and the demo class's name.
constexpr uint32 kModelShift = 22;
constexpr uint32 kModelMask = 0x3FF;
struct DemoModel
{
    uint32 code;
    const char* demoName;
};
constexpr DemoModel kDemoModels[] = {{0x14, "Korvia C32NX"}, {0x17, "Korvia R32 NX"}};

} // namespace

const char* SimulatedMixer::demoNameOf(uint64 guid)
{
    // A low half of 0x05C00000 shifted right by 22 gives 0x17, the second table entry.
    const uint32 model = (uint32(guid) >> kModelShift) & kModelMask;
    for (const DemoModel& each : kDemoModels)
        if (each.code == model)
            return each.demoName;
    return nullptr;
}

SimulatedMixer::SimulatedMixer(FireWire::SimulatedDriver& driver, uint64 guid) : firmware(driver, guid) {}

SimulatedMixer::~SimulatedMixer()
{
    stop();
}

bool SimulatedMixer::start(const UIDBytes& demoClassId)
{
    if (server)
        return true;
    IComponent* made = nullptr;
    if (GetPlugInManager().createInstance(demoClassId, IComponent::iid, reinterpret_cast<void**>(&made)) !=
            kResultOk ||
        !made)
        return false;
    server = made;
    if (server->initialize(static_cast<IServerNetwork*>(this)) != kResultOk)
    {
        stop();
        return false;
    }
    return true;
}

void SimulatedMixer::stop()
{
    IComponent* running = server;
    if (!running)
        return;
    // The member is cleared before terminate(), so a nested stop() or getServer() during the
    // teardown finds no server, and the instance is released just once.
    server = nullptr;
    running->terminate();
    GetPlugInManager().releaseInstance(running);
}

} // namespace Vantorin::QX
