// DemoDeviceManager: the offline demo mixers the panel plug-ins offer (classes of the category
// "DemoServer"). It lists them once at start, fills the "DEMO" menu with one entry per mixer
// ("Demo"/"Enable Device", titled with the mixer's name, checked while it runs) and switches a
// mixer on or off when its entry is chosen. A running demo serves through the device network
// library, so the launcher finds and opens it like any mixer.
//
// A component singleton under the root ("DemoManager"); main thread only.
#pragma once

#include "framework/components/application/componentsingleton.h"
#include "framework/components/component.h"

#include <vector>

namespace Zyk
{
struct IComponent;
struct IContextMenu;
} // namespace Zyk

namespace Vantorin::QX
{

class SimulatedMixer;

// One demo mixer class and, while it runs, its server instance.
class DemoDevice : public Zyk::Object
{
    ZYK_DECLARE_CLASS(DemoDevice, Zyk::Object)

    DemoDevice(const Zyk::String& name = Zyk::String(), const Zyk::UIDBytes& classId = Zyk::UIDBytes());
    // Stops a running demo server.
    ~DemoDevice() override;

    const Zyk::String& getName() const { return name; }
    const Zyk::UIDBytes& getClassId() const { return classId; }
    bool isRunning() const { return instance != nullptr; }
    // The running demo server; null while stopped.
    Zyk::IComponent* getInstance() const { return instance; }
    // Starts (creates and initialises) or stops (terminates and gives back) the demo server.
    void setEnabled(bool on);

private:
    Zyk::String name;
    Zyk::UIDBytes classId;
    Zyk::IComponent* instance = nullptr; // one reference from the plug-in manager
};

class DemoDeviceManager : public Zyk::Component, public Zyk::ComponentSingleton<DemoDeviceManager>
{
public:
    static constexpr const char* kCategory = "Demo";
    static constexpr const char* kEnableCommand = "Enable Device";
    static constexpr const char* kDemoServerCategory = "DemoServer";

    DemoDeviceManager();
    ~DemoDeviceManager() override;

    // Lists the demo classes of the plug-in manager, once, and starts the simulated mixers.
    void start();
    // One entry per demo mixer, in list order.
    void buildMenu(Zyk::IContextMenu& menu);
    // The entry's command: the argument is the mixer's index. A check asks for the state.
    bool toggleDevice(const Zyk::CommandMsg& command, const Zyk::Variant& argument);
    // Stops every running demo and simulated mixer and empties the lists.
    void releaseDevices();

    Zyk::int32 countDevices() const { return Zyk::int32(devices.size()); }
    DemoDevice* getDevice(Zyk::int32 index) const;
    // The index of the demo of that name; -1 when none.
    Zyk::int32 findDevice(const Zyk::String& name) const;

    Zyk::int32 countSimulatedMixers() const { return Zyk::int32(simulatedMixers.size()); }
    SimulatedMixer* getSimulatedMixer(Zyk::int32 index) const;

private:
    std::vector<Zyk::SharedPtr<DemoDevice>> devices;
    std::vector<Zyk::SharedPtr<SimulatedMixer>> simulatedMixers;

    void startSimulatedMixers();
    bool started = false;
};

} // namespace Vantorin::QX
