// The real FireWire bus for users with the hardware: the ports the kernel's FireWire stack
// offers (its /dev/fw* device files, through libraw1394), one bus interface per port. Each
// port's nodes other than this computer are its devices, known by the GUID of their
// configuration ROM; quadlets are read and written at the device's offsets within its register
// space (kDeviceSpaceBase, busorder.h), in bus order as they travel. A bus reset makes a watcher thread list
// the nodes again, and a changed list is told as a device-list update.
//
// There is no audio driver behind this bus: the audio settings, channel names, WDM maps and
// the ready wait answer kResultNotSupported, and nothing is read from or written to a device
// in their stead.
//
// Where the machine has no FireWire port, or no permission on the device files, open answers
// kResultNoDriver and says so on the error output, once per process: kNoBusLine where the kernel
// offers no FireWire port at all, else "no bus" with its reason.
//
// Owner: the layer's process-wide driver (or a test). Threads: every operation may be called
// from any thread; one lock serialises the transactions and the node lists, and the device-list
// updates are delivered on the watcher thread without it.
#pragma once

#include "platform/firewire/firewiredriver.h"

#include <memory>

namespace Zyk::FireWire
{

class ZYKFIREWIRE_API Raw1394Driver final : public IFireWireDriver
{
public:
    static constexpr uint32 kMaxNodes = 63;
    // What a computer without any FireWire port hears at the first open.
    static constexpr const char* kNoBusLine = "No FireWire bus on this computer";

    Raw1394Driver();
    // Closes.
    ~Raw1394Driver();
    Raw1394Driver(const Raw1394Driver&) = delete;
    Raw1394Driver& operator=(const Raw1394Driver&) = delete;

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

    // Why the last open found no bus; empty after an open that found one. Valid until the
    // next open.
    const char* getNoBusReason() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace Zyk::FireWire
