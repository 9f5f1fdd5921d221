/*
 * Lists the plug-in manager's demo classes once, switches a demo's server instance on and off, and
 * starts a simulated mixer for each device of the simulated bus that matches a listed demo. A menu
 * entry carries only an index into the device list, so the order of that list ties an entry to its
 * mixer. The list has to be filled before the simulated mixers start, because they find their demo
 * in it by name. On release the mixers stop before the demos are let go.
 */
#include "app/devices/demodevicemanager.h"

#include "app/devices/simulatedmixer.h"
#include "platform/base/icomponent.h"
#include "platform/firewire/firewiredriver.h"
#include "platform/firewire/simulateddriver.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(DemoDevice, Object)

namespace
{

// A menu entry's handler: runs one operation of the manager with the entry's argument.
class CommandDelegate final : public RefCounted<ICommandHandler>
{
public:
    using Operation = bool (DemoDeviceManager::*)(const CommandMsg&, const Variant&);

    CommandDelegate(DemoDeviceManager& target, Operation operation, const Variant& argument)
        : target(&target), operation(operation), argument(argument)
    {
    }

    bool checkCommandCategory(const CommandMsg&) override { return true; }
    bool interpretCommand(const CommandMsg& message) override
    {
        return (target.get()->*operation)(message, argument);
    }

private:
    // Held by counted reference, so the manager stays alive as long as a menu entry that can still
    // call it.
    SharedPtr<DemoDeviceManager> target;
    Operation operation;
    Variant argument;
};

// Reads the index from a whole number or a float, whose fraction is cut off (2.9 gives 2). Any
// other type gives 0, the first demo.
int32 indexOf(const Variant& argument)
{
    if (argument.getType() == VariantData::kInt)
        return int32(argument.asInt64());
    if (argument.getType() == VariantData::kFloat)
        return int32(argument.asDouble());
    return 0;
}

} // namespace

DemoDevice::DemoDevice(const String& name, const UIDBytes& classId) : name(name), classId(classId) {}

DemoDevice::~DemoDevice()
{
    // Does nothing for a demo that is not running, since the requested state already holds.
    setEnabled(false);
}

void DemoDevice::setEnabled(bool on)
{
    // Besides making repeated calls harmless, this guarantees that instance is null when starting
    // and set when stopping, so the stop path needs no null check.
    if (on == isRunning())
        return;
    IPlugInManager& plugIns = GetPlugInManager();
    if (on)
    {
        // A demo without a class id of its own asks for the class registered under the component
        // interface's id.
        const UIDBytes id = classId.isNull() ? IComponent::iid : classId;
        IComponent* made = nullptr;
        // On failure instance stays null, so isRunning() still answers false and a later call can
        // try again.
        if (plugIns.createInstance(id, IComponent::iid, reinterpret_cast<void**>(&made)) != kResultOk ||
            !made)
            return;
        // Stored before initialize, so isRunning() is already true for anything that asks while
        // the server starts up.
        instance = made;
        instance->initialize(nullptr);
        return;
    }
    // The member is cleared before terminate, so a nested call to switch the demo off returns at
    // the top instead of terminating the server twice. The local pointer keeps it reachable until
    // its reference is given back.
    IComponent* running = instance;
    instance = nullptr;
    running->terminate();
    plugIns.releaseInstance(running);
}

DemoDeviceManager::DemoDeviceManager() : Component(String("DemoManager")) {}

DemoDeviceManager::~DemoDeviceManager()
{
    releaseDevices();
}

void DemoDeviceManager::start()
{
    // The flag is not reset by releaseDevices(), so a call to start() after a release lists
    // nothing.
    if (started)
        return;
    started = true;
    IPlugInManager& plugIns = GetPlugInManager();
    const int32 count = plugIns.countClasses();
    for (int32 i = 0; i < count; ++i)
    {
        ClassDesc description;
        if (plugIns.getClassDescription(description, i) && description.category == kDemoServerCategory)
            devices.push_back(makeShared<DemoDevice>(description.name, description.classID));
    }
    startSimulatedMixers();
}

void DemoDeviceManager::startSimulatedMixers()
{
    FireWire::SimulatedDriver* simulation = FireWire::getSimulatedDriver();
    if (!simulation)
        return;
    constexpr uint32 kMostDevices = 63; // the nodes a bus can have beside the computer
    uint64 guids[kMostDevices] = {};
    uint32 count = 0;
    if (simulation->getDevices(FireWire::kSimulationBus, guids, kMostDevices, &count) != kResultOk)
        return;
    // The second bound keeps the reads inside guids even if the driver reports more devices than
    // the array holds.
    for (uint32 i = 0; i < count && i < kMostDevices; ++i)
    {
        const char* demoName = SimulatedMixer::demoNameOf(guids[i]);
        // An unlisted name makes findDevice return -1, which getDevice turns into null, so the one
        // check below covers both a device without a demo name and a demo that is not installed.
        DemoDevice* demo = demoName ? getDevice(findDevice(String(demoName))) : nullptr;
        if (!demo)
            continue;
        auto mixer = makeShared<SimulatedMixer>(*simulation, guids[i]);
        // Only mixers that started are kept; the others are freed at the end of this pass.
        if (mixer->start(demo->getClassId()))
            simulatedMixers.push_back(mixer);
    }
}

SimulatedMixer* DemoDeviceManager::getSimulatedMixer(int32 index) const
{
    return index >= 0 && index < countSimulatedMixers() ? simulatedMixers[size_t(index)].get() : nullptr;
}

void DemoDeviceManager::releaseDevices()
{
    // Taken out first: a demo that stops may reach the manager again.
    std::vector<SharedPtr<SimulatedMixer>> stoppingMixers;
    stoppingMixers.swap(simulatedMixers);
    // Stopped first: the running server holds its mixer as its context.
    for (const SharedPtr<SimulatedMixer>& mixer : stoppingMixers)
        mixer->stop();
    stoppingMixers.clear();
    std::vector<SharedPtr<DemoDevice>> stopping;
    // Dropping the list's references destroys each demo not held elsewhere, and its destructor
    // stops the running server.
    stopping.swap(devices);
    stopping.clear();
}

DemoDevice* DemoDeviceManager::getDevice(int32 index) const
{
    return index >= 0 && index < countDevices() ? devices[size_t(index)].get() : nullptr;
}

int32 DemoDeviceManager::findDevice(const String& name) const
{
    // With duplicate names the first one listed wins.
    for (int32 i = 0; i < countDevices(); ++i)
        if (devices[size_t(i)]->getName() == name)
            return i;
    return -1;
}

void DemoDeviceManager::buildMenu(IContextMenu& menu)
{
    for (int32 i = 0; i < countDevices(); ++i)
    {
        // The entry's position is bound into the handler: the third demo carries 2, and
        // toggleDevice looks up that index when the entry is chosen.
        auto handler = SharedPtr<CommandDelegate>::adopt(
            new CommandDelegate(*this, &DemoDeviceManager::toggleDevice, Variant(i)));
        menu.addCommandItem(devices[size_t(i)]->getName().getChars(), kCategory, kEnableCommand,
                            handler.get());
    }
}

bool DemoDeviceManager::toggleDevice(const CommandMsg& command, const Variant& argument)
{
    DemoDevice* device = getDevice(indexOf(argument));
    if (!device)
        return false;
    // A check only reports the state to the invoker and must not switch anything; a real command
    // flips it.
    if (command.checkOnly())
        SetMenuItemChecked(command.invoker, device->isRunning());
    else
        device->setEnabled(!device->isRunning());
    return true;
}

} // namespace Vantorin::QX
