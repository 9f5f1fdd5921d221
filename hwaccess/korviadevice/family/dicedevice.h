// A device on the FireWire bus: it reaches the driver through its family (the
// DiceDriverProvider) by its 64-bit GUID, is online while the bus lists it, and tells its
// family when the kit reports it attached, detached, mounted or unmounted. Its listener part
// never keeps the kit device it is handed, so the device object holds nothing of the kit.
//
// Owner: its family. Threads: the IDevice operations on the host's main thread; the listener
// notifications on the kit's threads (they only pass the change on to the family).
#pragma once

#include "hwaccess/korviadevice/family/device.h"
#include "hwaccess/korviadevice/family/dicedriverprovider.h"
#include "hwaccess/korviadevice/kit/devicelistener.h"

namespace Vantorin::QX
{

class DiceDevice : public Device, public device_listener
{
public:
    DiceDevice(DiceDriverProvider& provider, uint32 guidLow, uint32 guidHigh);

    uint32 getGuidLow() const { return guidLow; }
    uint32 getGuidHigh() const { return guidHigh; }

    bool isOnline() override;
    void poll() override;
    // The family's values; the sample rate is shown but not offered for change.
    void getSettings(AudioSettings* settings) override;
    bool applySettings(const AudioSettings* settings) override;

    // device_listener: the reference handed in is dropped at once.
    void attached(tcat::dice::reference<event_device> device) override;
    void detached() override;

protected:
    DiceDriverProvider& provider;

private:
    const uint32 guidLow;
    const uint32 guidHigh;
};

} // namespace Vantorin::QX
