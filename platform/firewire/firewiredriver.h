// The FireWire audio driver as the driver kit's client library sees it: bus interfaces, each
// with its devices (by 64-bit GUID), audio settings, WDM channel names and maps, and the quadlet
// transactions into a device's memory. Behind it sits either the simulated driver of this layer
// or the real bus (Raw1394Driver: the kernel's FireWire ports through libraw1394).
//
// Every operation answers a result code; nothing is thrown across this interface. Quadlets cross
// it in bus order (big-endian bytes in memory): turning them into host order is the kit's job.
//
// Threads: every operation may be called from any thread. The driver calls its IDriverEvents on
// its own threads (an arrival thread for buses and device lists, a notification thread for the
// rest) or, in the simulation's stepped mode, inside the step call; never while holding a lock
// of its own.
#pragma once

#include "platform/base/export.h"
#include "platform/base/types.h"

namespace Zyk::FireWire
{

constexpr tresult kResultNoDriver = 2101;     // the driver is not installed or cannot be opened
constexpr tresult kResultVersion = 2102;      // the driver speaks another interface version
constexpr tresult kResultNoBus = 2103;        // no mounted bus interface with that id
constexpr tresult kResultNoDevice = 2104;     // no device with that GUID on the bus (any more)
constexpr tresult kResultAccessFailed = 2105; // a transaction with the device failed
constexpr tresult kResultTimeout = 2106;      // the bus did not become ready in time
constexpr tresult kResultOutOfRange = 2107;   // an index beyond a list or map
constexpr tresult kResultNotOpen = 2108;      // called before open or after close
constexpr tresult kResultNotSupported = 2109; // this bus offers no such operation

// The interface version the kit and the driver must share.
constexpr uint32 kDriverInterfaceVersion = 0x00040001;

// The audio settings of a bus interface. Sample rate is a code: 1 to 4 for 44.1, 48, 88.2 and
// 96 kHz; clock source and operating mode are the driver's own values.
enum class BusSetting : uint32
{
    sampleRate,
    clockSource,
    bufferSize,
    operatingMode,
    speakerMask,
};
constexpr uint32 kBusSettingCount = 5;

// What the driver reports about a bus; the values are the slots of the kit's bus listener.
// Several status values carry no meaning for the program and are only numbered.
enum class BusNotification : uint32
{
    driverStatus = 2,
    sampleRate = 3,
    clockSource = 4,
    name = 5,
    busStatus = 6,
    devicesUpdated = 7,
    configurationReloaded = 8,
    busStatus2 = 9,
    operatingMode = 10,
    driverStatus2 = 11,
    driverStatus3 = 12,
    driverStatus4 = 13,
    driverStatus5 = 14,
    driverStatus6 = 15,
    driverStatus7 = 16,
    speakerMask = 17,
    channelMap = 18, // arguments: direction (0 or 1), WDM endpoint index
    bufferSize = 19,
    busStatus3 = 20,
};
constexpr uint32 kFirstBusNotification = 2;
constexpr uint32 kLastBusNotification = 20;

// What the driver reports about a device; the values are the slots of the kit's device listener.
enum class DeviceNotification : uint32
{
    status1 = 2,
    status2 = 3,
    status3 = 4,
    status4 = 5,
    status5 = 6,
    status6 = 7,
    status7 = 8,
    status8 = 9,
    status9 = 10,
    message = 11, // two arguments
};
constexpr uint32 kFirstDeviceNotification = 2;
constexpr uint32 kLastDeviceNotification = 11;

struct DriverEvent
{
    enum Kind : uint32
    {
        busArrived,     // a bus interface appeared (arrival thread)
        busRemoved,     // a bus interface went away (arrival thread)
        devicesChanged, // the bus's device list changed (arrival thread)
        busChanged,     // code is a BusNotification (notification thread)
        deviceChanged,  // code is a DeviceNotification for the device guid (notification thread)
    };
    Kind kind = busArrived;
    uint32 bus = 0;
    uint64 guid = 0;
    uint32 code = 0;
    uint32 arg1 = 0;
    uint32 arg2 = 0;
};

// The kit's side of the driver's reports. Implementations catch whatever they throw.
class IDriverEvents
{
public:
    virtual void driverEvent(const DriverEvent& event) = 0;

protected:
    ~IDriverEvents() = default;
};

class IFireWireDriver
{
public:
    // Opens the driver for one client (events stays in use until close returns) and tells the
    // driver's interface version. Opening twice without a close answers kResultNoDriver.
    virtual tresult open(IDriverEvents* events, uint32* version) = 0;
    // After close returns no event is delivered any more. Not called from a driver thread.
    virtual void close() = 0;

    // The ids of the mounted bus interfaces in arrival order; count is the number there is,
    // of which at most capacity are copied.
    virtual tresult getBuses(uint32* ids, uint32 capacity, uint32* count) = 0;
    // The GUIDs of the bus's devices in ascending order, copied as getBuses does.
    virtual tresult getDevices(uint32 bus, uint64* guids, uint32 capacity, uint32* count) = 0;

    virtual tresult getSetting(uint32 bus, BusSetting setting, int32* value) = 0;
    // A change of clock source or buffer size keeps the bus busy for its ready delay.
    virtual tresult setSetting(uint32 bus, BusSetting setting, int32 value) = 0;
    // Waits until the bus is ready after a change, at most timeoutMs.
    virtual tresult waitReady(uint32 bus, uint32 timeoutMs) = 0;

    // direction selects one of the two lists and maps.
    virtual tresult countChannelNames(uint32 bus, bool direction, uint32* count) = 0;
    // A UTF-8 name; length is its size in bytes. It is copied, with a terminating NUL, only when
    // capacity exceeds length.
    virtual tresult getChannelName(uint32 bus, bool direction, uint32 index, char* name, uint32 capacity,
                                   uint32* length) = 0;
    virtual tresult getWdmChannel(uint32 bus, bool direction, uint32 endpoint, int32* channel) = 0;
    // Keeps the bus busy for its ready delay.
    virtual tresult setWdmChannel(uint32 bus, bool direction, uint32 endpoint, int32 channel) = 0;

    // Quadlets in bus order at a byte offset of the device's memory (a multiple of 4).
    virtual tresult readQuadlets(uint32 bus, uint64 guid, uint32 offset, uint32* quadlets, uint32 count) = 0;
    virtual tresult writeQuadlets(uint32 bus, uint64 guid, uint32 offset, const uint32* quadlets,
                                  uint32 count) = 0;

protected:
    ~IFireWireDriver() = default;
};

// The process-wide driver, created on first use and never destroyed (its threads run only while
// a client has it open): the real bus, unless the environment variable ZYK_FIREWIRE_SIMULATION
// is set, which chooses the simulated driver (threaded) with a mounted bus kSimulationBus and
// the devices of its comma-separated list of GUIDs plugged (an empty list plugs none).
ZYKFIREWIRE_API IFireWireDriver& getFireWireDriver();
constexpr uint32 kSimulationBus = 0;

class SimulatedDriver;
// The process-wide driver when it is the simulated one, else null (the real bus was chosen).
ZYKFIREWIRE_API SimulatedDriver* getSimulatedDriver();

} // namespace Zyk::FireWire
