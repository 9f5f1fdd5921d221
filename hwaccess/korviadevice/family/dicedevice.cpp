/*
 * Forwards questions about the bus to the provider, adding the device's own GUID where one is
 * needed, and turns the kit's notices into deviceChanged.
 */
#include "hwaccess/korviadevice/family/dicedevice.h"

#include "hwaccess/korviadevice/kit/eventdevice.h"

namespace Vantorin::QX
{

DiceDevice::DiceDevice(DiceDriverProvider& provider, uint32 guidLow, uint32 guidHigh)
    : provider(provider), guidLow(guidLow), guidHigh(guidHigh)
{
}

bool DiceDevice::isOnline()
{
    return provider.isDevicePresent(guidLow, guidHigh);
}

void DiceDevice::poll()
{
    isOnline();
}

void DiceDevice::getSettings(AudioSettings* settings)
{
    if (!settings)
        return;
    provider.getSettings(settings);
    // Set after the provider's call, because DiceDeviceManager::getSettings writes 0 to flags; in
    // the other order the value would be lost.
    settings->flags = AudioSettings::kSampleRateFixed;
}

bool DiceDevice::applySettings(const AudioSettings* settings)
{
    return settings && provider.applySettings(settings);
}

void DiceDevice::attached(tcat::dice::reference<event_device>)
{
    provider.deviceChanged();
}

void DiceDevice::detached()
{
    provider.deviceChanged();
}

} // namespace Vantorin::QX
