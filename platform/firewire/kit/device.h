// A device on a FireWire bus as the kit sees it: its 64-bit GUID and quadlet transactions into
// its memory. Owner: its bus holds one reference while the device is on the bus; anybody may
// hold more. Threads: any; the hooks run on the kit's threads (or the thread that mounts the
// bus), outside the kit's lock.
#pragma once

#include "platform/firewire/firewiredriver.h"
#include "platform/firewire/kit/reference.h"

#include <atomic>

namespace tcat::dice
{

using Zyk::int32;
using Zyk::uint32;
using Zyk::uint64;
using device_notification = Zyk::FireWire::DeviceNotification;

class device : public counted
{
public:
    device(Zyk::FireWire::IFireWireDriver& driver, uint32 bus, uint64 guid);

    uint64 guid() const { return guid_; }
    uint32 guid_high() const { return static_cast<uint32>(guid_ >> 32); }
    uint32 guid_low() const { return static_cast<uint32>(guid_); }
    bool mounted() const { return mounted_.load(std::memory_order_acquire); }

    // Quadlets in host order at a byte offset of the device's memory; the kit converts each
    // from and to bus order. Throw xptn_device_removed once the device has left its bus (also
    // when it leaves during the transaction) and xptn_device_access when the transaction fails.
    void ohci_read(uint32 offset, uint32* quadlets, uint32 count);
    void ohci_write(uint32 offset, const uint32* quadlets, uint32 count);

    // Hooks the kit calls; a derived class adds to them.
    virtual void mount();
    virtual void unmount();
    virtual void notify(device_notification code, uint32 arg1, uint32 arg2);
    // The bus reloaded its configuration; a device has nothing of its own to reload.
    virtual void reload_configuration() {}

protected:
    ~device() override = default;

private:
    Zyk::FireWire::IFireWireDriver& driver;
    const uint32 bus_;
    const uint64 guid_;
    // A device is created because it is on the bus, so it answers before its mount hook runs.
    std::atomic<bool> mounted_{true};
};

} // namespace tcat::dice
