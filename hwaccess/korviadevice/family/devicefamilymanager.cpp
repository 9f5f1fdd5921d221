/*
 * Keeps the device list behind one mutex: appendDevice grows it, lookups walk it under the lock,
 * and polling works on a copy so that the list is not locked while a device talks to its driver.
 * Because devices leave the list only in the destructor, a pointer handed out or copied stays
 * valid after the lock is let go.
 */
#include "hwaccess/korviadevice/family/devicefamilymanager.h"

namespace Vantorin::QX
{

DeviceFamilyManager::~DeviceFamilyManager()
{
    for (Device* each : devices)
        delete each;
    devices.clear();
}

void DeviceFamilyManager::release()
{
    delete this;
}

int32 DeviceFamilyManager::initialize(IDeviceFamilyListener* listener)
{
    host = listener;
    return 0;
}

void DeviceFamilyManager::terminate()
{
    host = nullptr;
}

void DeviceFamilyManager::idle()
{
    pollDevices();
}

void DeviceFamilyManager::pollDevices()
{
    // A copy: polling reaches the driver, and a device added meanwhile is polled next time.
    for (Device* each : snapshotDevices())
        each->poll();
}

int32 DeviceFamilyManager::countDevices()
{
    std::lock_guard guard(lock);
    return int32(devices.size());
}

IDevice* DeviceFamilyManager::getDevice(int32 index)
{
    {
        std::lock_guard guard(lock);
        if (index >= 0 && size_t(index) < devices.size())
            return devices[size_t(index)];
    }
    return &getEmptyDevice();
}

Device& DeviceFamilyManager::getEmptyDevice()
{
    // Kept until the plug-in unloads; no thread of the plug-in uses it then.
    static Device empty;
    return empty;
}

void DeviceFamilyManager::appendDevice(Device* device)
{
    std::lock_guard guard(lock);
    devices.push_back(device);
}

// match runs with the list lock held, and std::mutex is not recursive: it must not call
// countDevices, getDevice, appendDevice or snapshotDevices.
Device* DeviceFamilyManager::findDevice(const std::function<bool(Device&)>& match)
{
    std::lock_guard guard(lock);
    for (Device* each : devices)
        if (match(*each))
            return each;
    return nullptr;
}

std::vector<Device*> DeviceFamilyManager::snapshotDevices()
{
    std::lock_guard guard(lock);
    return devices;
}

} // namespace Vantorin::QX
