// A FireWire driver without hardware, for the tests and for users without a FireWire mixer: bus
// interfaces with their audio settings, channel names, WDM maps and speaker mask, devices by
// GUID (model code in bits 22 to 31 of the low half) with a memory of quadlets (its bus
// information block, which names its GUID, at kBusInfoBlockOffset from the start), and the actions
// that a real bus sees (plugging and unplugging a device, mounting and unmounting a bus, the
// driver changing a setting). Device memory keeps each quadlet's bytes in bus order
// (big-endian), so the kit's conversion to host order is really exercised.
//
// Failures can be injected: open fails, the driver's version does not match, every read or
// write fails, every ready wait times out.
//
// Delivery: threaded runs an arrival thread (buses, device lists) and a notification thread
// (settings, status, device notifications), as a real driver does; stepped queues the events
// and delivers them, in the order raised, inside deliverPending on the caller's thread, so a
// test runs deterministically. In either mode deliverPending returns once every event raised
// before it has been delivered.
//
// Owner: whoever creates it (a test, or the layer's process-wide driver). Threads: every
// operation may be called from any thread, except that close and deliverPending are not called
// from inside an event.
#pragma once

#include "platform/firewire/firewiredriver.h"

#include <memory>

namespace Zyk::FireWire
{

class ZYKFIREWIRE_API SimulatedDriver final : public IFireWireDriver
{
public:
    enum class Delivery
    {
        threaded,
        stepped,
    };
    enum class Failure
    {
        open,            // open answers kResultNoDriver
        versionMismatch, // open reports an interface version other than the kit's
        read,            // every read answers kResultAccessFailed
        write,           // every write answers kResultAccessFailed
        readyWait,       // every ready wait answers kResultTimeout at once
    };
    // Called in the middle of every read and write, after the device was found and before its
    // memory is touched, without any lock held: a test unplugs the device there to see a
    // transaction that is in flight when its device goes away.
    using TransactionHook = void (*)(void* context);

    // What sits behind a range of a device's memory instead of plain quadlets: a simulated
    // device's firmware, which must see each read and write of its registers as it happens.
    // Called without any lock of the driver held, on the thread of the transaction; quadlets in
    // bus order. A result other than kResultOk fails the transaction with kResultAccessFailed.
    class IMemoryHandler
    {
    public:
        virtual tresult readMemory(uint32 offset, uint32* quadlets, uint32 count) = 0;
        virtual tresult writeMemory(uint32 offset, const uint32* quadlets, uint32 count) = 0;

    protected:
        ~IMemoryHandler() = default;
    };

    explicit SimulatedDriver(Delivery delivery);
    ~SimulatedDriver();
    SimulatedDriver(const SimulatedDriver&) = delete;
    SimulatedDriver& operator=(const SimulatedDriver&) = delete;

    // IFireWireDriver
    tresult open(IDriverEvents* events, uint32* version) override;
    void close() override;
    tresult getBuses(uint32* ids, uint32 capacity, uint32* count) override;
    tresult getDevices(uint32 bus, uint64* guids, uint32 capacity, uint32* count) override;
    tresult getSetting(uint32 bus, BusSetting setting, int32* value) override;
    tresult setSetting(uint32 bus, BusSetting setting, int32 value) override;
    tresult waitReady(uint32 bus, uint32 timeoutMs) override;
    tresult countChannelNames(uint32 bus, bool direction, uint32* count) override;
    tresult getChannelName(uint32 bus, bool direction, uint32 index, char* name, uint32 capacity,
                           uint32* length) override;
    tresult getWdmChannel(uint32 bus, bool direction, uint32 endpoint, int32* channel) override;
    tresult setWdmChannel(uint32 bus, bool direction, uint32 endpoint, int32 channel) override;
    tresult readQuadlets(uint32 bus, uint64 guid, uint32 offset, uint32* quadlets, uint32 count) override;
    tresult writeQuadlets(uint32 bus, uint64 guid, uint32 offset, const uint32* quadlets,
                          uint32 count) override;

    // Configuration. A bus added unmounted stays invisible until mountBus; configuring a bus
    // that was not added adds it unmounted. New buses start
    // with sample-rate code 2, clock source 0, buffer size 512, mode 0, speaker mask 0, empty
    // name lists and WDM maps, and no ready delay.
    void addBus(uint32 bus, bool mounted);
    void setChannelNames(uint32 bus, bool direction, const char* const* names, uint32 count);
    // Sizes a WDM map; new entries map endpoint i to channel i.
    void setWdmMapSize(uint32 bus, bool direction, uint32 size);
    void setReadyDelay(uint32 bus, uint32 milliseconds);
    void injectFailure(Failure failure, bool on);
    void setTransactionHook(TransactionHook hook, void* context);
    // Hands the bytes from offset on (a multiple of 4) of the device with that GUID, on every
    // bus and across unplugging, to handler: a read or write that touches them goes wholly to
    // it. Null takes the range back; that returns only once no call into the old handler is in
    // progress, so its owner may then go.
    void setMemoryHandler(uint64 guid, uint32 offset, uint32 bytes, IMemoryHandler* handler);

    // Actions, each raising the driver's event (delivered while a client has the driver open).
    void mountBus(uint32 bus);
    void unmountBus(uint32 bus);
    void plugDevice(uint32 bus, uint64 guid);
    void unplugDevice(uint32 bus, uint64 guid);
    // The driver changed a setting on its own: the value changes and its notification follows
    // (sample rate 3, clock source 4, operating mode 10, speaker mask 17, buffer size 19).
    void driverChangesSetting(uint32 bus, BusSetting setting, int32 value);
    // The driver changed a WDM map entry: notification 18 with the direction and the endpoint.
    void driverChangesWdmChannel(uint32 bus, bool direction, uint32 endpoint, int32 channel);
    // Any other notification, as the driver would raise it.
    void raiseBusNotification(uint32 bus, BusNotification code, uint32 arg1, uint32 arg2);
    void raiseDeviceNotification(uint32 bus, uint64 guid, DeviceNotification code, uint32 arg1, uint32 arg2);

    // See Delivery above; returns the number of events delivered.
    uint32 deliverPending();

    // The device's memory as stored: bytes in bus order, quadlets never written read as 0.
    // False when the device is not plugged. offset is a multiple of 4.
    bool peekMemory(uint32 bus, uint64 guid, uint32 offset, uint8* bytes, uint32 size) const;
    bool pokeMemory(uint32 bus, uint64 guid, uint32 offset, const uint8* bytes, uint32 size);

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace Zyk::FireWire
