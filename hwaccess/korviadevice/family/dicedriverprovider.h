// What a FireWire device object asks of its family, which reaches the driver through the bus
// it is attached to. The family implements it for its devices.
//
// Threads: the host's main thread (from the devices' operations), except deviceChanged, which
// the kit's threads call too.
#pragma once

#include "hwaccess/korviadevice/family/propertyrecords.h"

namespace Vantorin::QX
{

class DiceDriverProvider
{
public:
    // A device's presence or state changed: the host hears code 1 at the next idle.
    virtual void deviceChanged() = 0;
    virtual bool isDevicePresent(uint32 guidLow, uint32 guidHigh) = 0;
    virtual bool readMailbox(uint32 guidLow, uint32 guidHigh, uint8* buffer, Zyk::uint16 size,
                             uint32 retries) = 0;
    virtual bool writeMailbox(uint32 guidLow, uint32 guidHigh, const uint8* buffer, Zyk::uint16 size) = 0;
    virtual void getSettings(AudioSettings* settings) = 0;
    // False when any step failed or timed out.
    virtual bool applySettings(const AudioSettings* settings) = 0;

protected:
    ~DiceDriverProvider() = default;
};

} // namespace Vantorin::QX
