// A device family as the host drives it: created through the plug-in's class record with
// 'Dfmg', made live by initialize, polled by idle, asked for its devices and for the WDM
// channel map through the property records, and destroyed by release after terminate. The
// family reports changes only from idle, through the host's IDeviceFamilyListener.
//
// Owner: the host (release destroys the family; there is no count). Threads: the host's main
// thread for every operation.
#pragma once

#include "hwaccess/korviadevice/family/idevice.h"

namespace Vantorin::QX
{

class IDeviceFamilyManager;

// The host's side; it accepts calls only on its main thread.
class IDeviceFamilyListener
{
public:
    // Change codes, one call per pending code.
    static constexpr int32 kDevicesChanged = 1;  // the device list or a device's online state
    static constexpr int32 kSettingsChanged = 2; // the devices' audio settings
    static constexpr int32 kChannelMapChanged = 4;

    virtual int32 devicesChanged(IDeviceFamilyManager* family, int32 code) = 0;

protected:
    ~IDeviceFamilyListener() = default;
};

class IDeviceFamilyManager : public Core::Plugins::IPropertyHandler
{
public:
    static constexpr int32 kInitializeFailed = 2013;

    virtual void release() = 0;
    // 0, or kInitializeFailed.
    virtual int32 initialize(IDeviceFamilyListener* host) = 0;
    virtual void terminate() = 0;
    virtual void idle() = 0;
    virtual int32 countDevices() = 0;
    // Never null: an index outside the list gives a shared empty device.
    virtual IDevice* getDevice(int32 index) = 0;
    virtual ~IDeviceFamilyManager() = default;
};

} // namespace Vantorin::QX
