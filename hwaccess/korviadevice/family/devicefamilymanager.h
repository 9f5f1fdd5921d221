// The base device family: it owns its device objects, polls them in idle and hands them out by
// index. Devices are only ever added, and stay until the family is destroyed.
//
// Owner: the host (release). Threads: the IDeviceFamilyManager operations on the host's main
// thread; a derived family may add devices on other threads (the driver kit's), which is why
// the list is read and grown only under its lock and read by idle as a copy.
#pragma once

#include "hwaccess/korviadevice/family/device.h"
#include "hwaccess/korviadevice/family/idevicefamilymanager.h"

#include <functional>
#include <mutex>
#include <vector>

namespace Vantorin::QX
{

class DeviceFamilyManager : public IDeviceFamilyManager
{
public:
    DeviceFamilyManager() = default;
    DeviceFamilyManager(const DeviceFamilyManager&) = delete;
    DeviceFamilyManager& operator=(const DeviceFamilyManager&) = delete;
    // Destroys the devices in list order.
    ~DeviceFamilyManager() override;

    void setProperty(PropertyRecord*) override {}
    void getProperty(PropertyRecord*) override {}
    void release() override;
    int32 initialize(IDeviceFamilyListener* listener) override;
    void terminate() override;
    void idle() override;
    int32 countDevices() override;
    IDevice* getDevice(int32 index) override;

    // The device handed out for an index outside the list: empty texts, flags 1, index 0.
    static Device& getEmptyDevice();

protected:
    // Takes ownership. Any thread.
    void appendDevice(Device* device);
    // The first listed device for which match answers true, or null. A caller that appends
    // what it did not find holds addLock() across both, so that two threads never add the same.
    Device* findDevice(const std::function<bool(Device&)>& match);
    std::vector<Device*> snapshotDevices();
    // Serialises find-then-append between the threads that add devices.
    std::mutex& addLock() { return adding; }
    void pollDevices();

    IDeviceFamilyListener* host = nullptr; // not owned; the main thread only

private:
    std::mutex lock; // guards devices
    std::mutex adding;
    std::vector<Device*> devices;
};

} // namespace Vantorin::QX
