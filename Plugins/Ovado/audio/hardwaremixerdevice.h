// HardwareMixerDevice: the base of a device that is a mixer inside an audio interface (its
// hardware routing of inputs to outputs) rather than a source of audio blocks. It answers the
// mixer interface IHardwareMixer with neutral defaults, streams nothing, and takes its "Audio"
// port counts and descriptions from mixerPortCount and getMixerPortInfo instead of its (empty)
// port lists. A host lists such classes under the category "HardwareMixer".
//
// Created by its class's create function and owned by the references of its host; every
// operation runs on the host's main thread.
#pragma once

#include "Plugins/Ovado/audio/audiodevice.h"

namespace Devices
{

// A port of a mixer, by medium and two numbers whose meaning the mixer gives.
struct MixerPortRef
{
    UIDBytes mediaType;
    int32 first = 0;
    int32 second = 0;
};

// One routing request of a host.
struct MixerRouting
{
    enum Mode : int32
    {
        kSingleChannel = 1,
        kStereoPair = 3, // input and input + 1, with value as the pair's balance
    };
    // The only kind of request a mixer acts on: a monitor route.
    static constexpr int32 kMonitorKind = 3;

    int32 input = 0;  // input channel index
    int32 output = 0; // output channel index
    int32 mode = kSingleChannel;
    int32 kind = kMonitorKind;
    float gain = 0.0f;  // linear, 1 is 0 dB
    float value = 0.5f; // kSingleChannel: the pan, 0 left … 1 right; kStereoPair: the balance
};

// What a host hands to connect: the audio device whose mixer is meant.
struct MixerDeviceRecord
{
    Zyk::IUnknown* device = nullptr; // borrowed for the call
};

struct IHardwareMixer : Zyk::IUnknown
{
    // Binds the mixer to the record's device; false when it has no mixer the device can drive.
    virtual bool connect(const MixerDeviceRecord& record) = 0;
    // The mixer's own port for a port of the host.
    virtual bool resolvePort(MixerPortRef& out, void* reserved, const MixerPortRef& in) = 0;
    // Sends every setting to the hardware again.
    virtual bool refresh() = 0;
    virtual bool reservedMixerOperation(void* first, void* second, void* third) = 0;
    // on: 0 off, anything else on.
    virtual bool setRouting(int32 on, const MixerRouting& routing) = 0;

    // {D5A1CFDB-0460-4B3D-A2DB-CD8C88F52F17}
    ZYK_DECLARE_IID(0xD5A1CFDB, 0x0460, 0x4B3D, 0xA2, 0xDB, 0xCD, 0x8C, 0x88, 0xF5, 0x2F, 0x17)
};

class HardwareMixerDevice : public Device, public IHardwareMixer
{
public:
    HardwareMixerDevice();
    ~HardwareMixerDevice() override;

    // Also answers IHardwareMixer.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Device)

    virtual bool isAudioType(const UIDBytes& mediaType) const;
    // The mixer's ports of a direction (Device::Direction); 0 here.
    virtual int32 mixerPortCount(int32 direction) const;
    // False here: a mixer's ports have no descriptions of their own.
    virtual bool getMixerPortInfo(PortInfo& info, int32 direction, int32 index) const;

    // For "Audio" from the two operations above, else as Device.
    int32 countOutputPorts(const UIDBytes& mediaType) override;
    int32 countInputPorts(const UIDBytes& mediaType) override;
    bool getOutputPortInfo(PortInfo& info, int32 index, const UIDBytes& mediaType) override;
    bool getInputPortInfo(PortInfo& info, int32 index, const UIDBytes& mediaType) override;

    // IHardwareMixer defaults: nothing to connect or resolve; refresh and the reserved operation
    // succeed without doing anything; routing is refused.
    bool connect(const MixerDeviceRecord&) override { return false; }
    bool resolvePort(MixerPortRef&, void*, const MixerPortRef&) override { return false; }
    bool refresh() override { return true; }
    bool reservedMixerOperation(void*, void*, void*) override { return true; }
    bool setRouting(int32, const MixerRouting&) override { return false; }
};

} // namespace Devices
