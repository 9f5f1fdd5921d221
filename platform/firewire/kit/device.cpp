/*
 * Moves quadlets between host memory and a device through the driver, swapping byte order on the
 * way and turning failed results into kit exceptions. Both transfers refuse to start once unmount
 * has cleared the mounted flag.
 */
#include "platform/firewire/kit/device.h"

#include "platform/firewire/busorder.h"
#include "platform/firewire/kit/exceptions.h"

namespace tcat::dice
{

namespace
{
// Quadlets converted per driver call, on the stack; a mailbox frame fits in one.
constexpr uint32 kChunkQuadlets = 64;
} // namespace

device::device(Zyk::FireWire::IFireWireDriver& driver, uint32 bus, uint64 guid)
    : driver(driver), bus_(bus), guid_(guid)
{
}

void device::ohci_read(uint32 offset, uint32* quadlets, uint32 count)
{
    if (!mounted())
        throw xptn_device_removed();
    throw_on_failure(driver.readQuadlets(bus_, guid_, offset, quadlets, count));
    for (uint32 i = 0; i < count; i++)
        quadlets[i] = Zyk::FireWire::fromBusOrder(quadlets[i]);
}

void device::ohci_write(uint32 offset, const uint32* quadlets, uint32 count)
{
    if (!mounted())
        throw xptn_device_removed();
    uint32 busOrder[kChunkQuadlets];
    // The source is const, so it is converted piecewise in a stack buffer. A count of 150 goes out
    // as 64, 64 and 22 quadlets at byte offsets +0, +256 and +512; if a later piece fails, the
    // earlier ones are already written.
    for (uint32 done = 0; done < count;)
    {
        const uint32 chunk = count - done < kChunkQuadlets ? count - done : kChunkQuadlets;
        for (uint32 i = 0; i < chunk; i++)
            busOrder[i] = Zyk::FireWire::toBusOrder(quadlets[done + i]);
        throw_on_failure(driver.writeQuadlets(bus_, guid_, offset + done * 4, busOrder, chunk));
        done += chunk;
    }
}

void device::mount()
{
    mounted_.store(true, std::memory_order_release);
}

void device::unmount()
{
    mounted_.store(false, std::memory_order_release);
}

void device::notify(device_notification, uint32, uint32) {}

} // namespace tcat::dice
