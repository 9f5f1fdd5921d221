/*
 * Splits port queries by medium: the four count and info methods ask isAudioType, then send audio
 * to mixerPortCount or getMixerPortInfo with a direction constant, and anything else to Device.
 * Those three helpers are virtual, so a derived mixer that overrides them changes what the public
 * queries answer without touching the queries themselves.
 */
#include "Plugins/Ovado/audio/hardwaremixerdevice.h"

#include "Plugins/Ovado/audio/mediatypes.h"

namespace Devices
{

HardwareMixerDevice::HardwareMixerDevice() = default;

HardwareMixerDevice::~HardwareMixerDevice() = default;

tresult HardwareMixerDevice::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IHardwareMixer, iid, object)
    return Device::queryInterface(iid, object);
}

bool HardwareMixerDevice::isAudioType(const UIDBytes& mediaType) const
{
    return mediaType == Zyk::MediaType::kAudio;
}

int32 HardwareMixerDevice::mixerPortCount(int32) const
{
    return 0;
}

bool HardwareMixerDevice::getMixerPortInfo(PortInfo&, int32, int32) const
{
    return false;
}

int32 HardwareMixerDevice::countOutputPorts(const UIDBytes& mediaType)
{
    // The argument order changes on the way to the info helper, but here only the direction is
    // added.
    return isAudioType(mediaType) ? mixerPortCount(kOutput) : Device::countOutputPorts(mediaType);
}

int32 HardwareMixerDevice::countInputPorts(const UIDBytes& mediaType)
{
    return isAudioType(mediaType) ? mixerPortCount(kInput) : Device::countInputPorts(mediaType);
}

bool HardwareMixerDevice::getOutputPortInfo(PortInfo& info, int32 index, const UIDBytes& mediaType)
{
    // The index is passed on unchecked, so an override of getMixerPortInfo has to refuse one out
    // of range itself.
    return isAudioType(mediaType) ? getMixerPortInfo(info, kOutput, index)
                                  : Device::getOutputPortInfo(info, index, mediaType);
}

bool HardwareMixerDevice::getInputPortInfo(PortInfo& info, int32 index, const UIDBytes& mediaType)
{
    return isAudioType(mediaType) ? getMixerPortInfo(info, kInput, index)
                                  : Device::getInputPortInfo(info, index, mediaType);
}

} // namespace Devices
