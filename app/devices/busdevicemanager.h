// BusDeviceManager: the program's side of the FireWire device families. It loads the "Core"
// plug-ins of the deployment folder's "hwaccess", binds every class of the category
// "HardwareDeviceFamilyManager" that answers 'Dfmg' and initialises, polls the families at every
// GUI tick, keeps the list of the devices they report, and registers a device-network server
// ("AUD") for each online device that has an event handler, so that a FireWire mixer is opened
// like a network mixer. It chooses the focus device of its audio properties ("AudioProperties"),
// gives its WDM channel map ("WDMSetup") the first family to ask, and answers
// "Settings"/"Check Firmware".
//
// A component singleton under the root ("BusManager"), started and stopped by the application.
// Main thread only: the families report their changes from their idle call, and a report from
// any other thread is refused.
#pragma once

#include "framework/components/application/componentsingleton.h"
#include "framework/components/component.h"
#include "framework/components/idleclient.h"
#include "hwaccess/korviadevice/family/idevicefamilymanager.h"

#include <vector>

namespace Vantorin::QX
{

class AudioPropertyComponent;
class WdmChMapComponent;
struct INetworkManager;

// One bound family: the plug-in manager's instance and the family it made. Destroying it
// terminates and releases the family and gives the instance back.
class DeviceFamily : public Zyk::Object
{
    ZYK_DECLARE_CLASS(DeviceFamily, Zyk::Object)

    // Takes over the instance's reference (from the plug-in manager) and the family.
    explicit DeviceFamily(Zyk::IUnknown* instance = nullptr, IDeviceFamilyManager* manager = nullptr);
    DeviceFamily(const DeviceFamily&) = delete;
    DeviceFamily& operator=(const DeviceFamily&) = delete;
    ~DeviceFamily() override;

    IDeviceFamilyManager* getManager() const { return manager; }

private:
    Zyk::IUnknown* instance;
    IDeviceFamilyManager* manager;
};

// A device a family reported, listed once (entries are told apart by their device). registered:
// a server is registered for it. The device belongs to its family and stays valid while the
// family is bound.
class BusDevice : public Zyk::Object
{
public:
    explicit BusDevice(IDevice* device) : device(device) {}

    IDevice* getDevice() const { return device; }
    bool isRegistered() const { return registered; }
    void setRegistered(bool state) { registered = state; }

private:
    IDevice* device;
    bool registered = false;
};

class BusDeviceManager : public Zyk::Component,
                         public Zyk::IdleClient,
                         public Zyk::ComponentSingleton<BusDeviceManager>,
                         public IDeviceFamilyListener
{
    ZYK_DECLARE_CLASS(BusDeviceManager, Zyk::Component)

    static constexpr const char* kName = "BusManager";
    static constexpr const char* kFolderName = "hwaccess";
    static constexpr const char* kPlugInKind = "Core";
    static constexpr const char* kFamilyCategory = "HardwareDeviceFamilyManager";
    static constexpr const char* kUpdateDevices = "updateDevices";
    static constexpr Zyk::int32 kUpdateDelayMs = 1000;
    static constexpr const char* kServerType = "AUD";
    static constexpr Zyk::int32 kWrongThread = 102;
    static constexpr const char* kCategory = "Settings";
    static constexpr const char* kCheckFirmware = "Check Firmware";

    // The network manager serves the devices' servers; the program's by default.
    explicit BusDeviceManager(INetworkManager* network = nullptr);
    BusDeviceManager(const BusDeviceManager&) = delete;
    BusDeviceManager& operator=(const BusDeviceManager&) = delete;
    ~BusDeviceManager() override;
    // A manager of its own, not started.
    Object* clone() const override { return new BusDeviceManager(network); }

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Zyk::Component)

    // Binds the families of the folder (the deployment folder's "hwaccess" unless another is
    // given), starts polling and takes in their devices. A second start does nothing.
    void start(const Zyk::String& folder = Zyk::String());
    // Clears the focus device, removes every registered server, lets the devices and the
    // families go (each family terminated, released and its instance given back) and stops
    // polling.
    void stop();
    bool isStarted() const { return started; }

    // Takes in the devices the families list, follows their online state with the servers,
    // moves the audio properties' focus to the first online device and refreshes the WDM
    // channel map.
    void updateDevices();
    // Registers or removes the entry's server when online differs from its registered state.
    void updateServer(BusDevice& entry, bool online);

    Zyk::int32 countFamilies() const { return Zyk::int32(families.size()); }
    DeviceFamily* getFamily(Zyk::int32 index) const;
    Zyk::int32 countDevices() const { return Zyk::int32(devices.size()); }
    BusDevice* getDevice(Zyk::int32 index) const;
    AudioPropertyComponent& getAudioProperties() const { return *audioProperties; }
    WdmChMapComponent& getWdmSetup() const { return *wdmSetup; }

    // IDeviceFamilyListener: code 1 posts "updateDevices" after kUpdateDelayMs, code 2
    // refreshes the audio properties' selections, code 4 the WDM channel map. kWrongThread off
    // the main thread.
    Zyk::int32 devicesChanged(IDeviceFamilyManager* family, Zyk::int32 code) override;
    // "updateDevices".
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

    bool checkCommandCategory(const Zyk::CommandMsg& message) override;
    bool interpretCommand(const Zyk::CommandMsg& message) override;
    // "Settings"/"Check Firmware": disabled while no device is listed; otherwise tells the user
    // the hardware is up to date.
    bool checkFirmware(const Zyk::CommandMsg& message);

protected:
    // IdleClient: every bound family's idle, in list order.
    void onIdleTimer() override;

private:
    INetworkManager* network; // process-wide, never released
    std::vector<Zyk::SharedPtr<DeviceFamily>> families;
    std::vector<Zyk::SharedPtr<BusDevice>> devices;
    AudioPropertyComponent* audioProperties; // a child
    WdmChMapComponent* wdmSetup;             // a child
    bool started = false;
    bool published = false;

    void bindFamilies();
    void publishAudioProperties(bool on);
};

} // namespace Vantorin::QX
