// What an audio device and the program that hosts it exchange. The host creates a device
// through the plug-in manager for IAudioDevice and starts it through IComponent with itself as
// context; the device asks that context for IDeviceHost, IAudioDeviceHost and
// IAudioDeviceProcessCallback; the host drives ports and streaming through IAudioPortDevice.
//
// Every configuration operation runs on the host's main thread; IAudioDeviceProcessCallback::
// process runs once per block on the driver's thread, with records the device owns. That thread
// is the audio thread: the device and the host take no lock there that another thread holds
// longer than a copy, allocate nothing, touch no file or socket and log nothing.
#pragma once

#include "platform/base/unknown.h"
#include "platform/zyktext/string.h"

namespace Devices
{

using Zyk::int32;
using Zyk::int64;
using Zyk::tresult;
using Zyk::UIDBytes;
using Zyk::uint32;
using Zyk::uint8;

// The answer of an operation given an argument it does not take (a precision it cannot run).
constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);

// A port's description, copied out to the host.
struct PortInfo
{
    enum Flags : uint32
    {
        kActive = 1 << 0,  // takes part in streaming
        kDefault = 1 << 1, // one of the first two channels of its direction
    };

    int32 reserved1 = 0;
    int32 reserved2 = 0;
    uint32 flags = 0;
    Zyk::String name;      // as the driver names the channel
    Zyk::String shortName; // the name without the prefix all ports of the list share; may be empty
    Zyk::String label;
};

// The host's active-port masks: one byte per port (0 inactive), index = port index within its
// direction. The caller owns the arrays; the device touches at most count bytes of each.
struct PortMasks
{
    int32 outputCount = 0;
    int32 inputCount = 0;
    uint8* outputMask = nullptr;
    uint8* inputMask = nullptr;
};

// The channel buffers of one port for the current block.
struct PortBufferEntry
{
    static constexpr int32 kMaxChannels = 32;

    int32 channelCount = 0;
    int32 reserved = 0;
    // kMaxChannels entries: float* or double* by the set's precision; null while inactive.
    void** channels = nullptr;
};

// Every port's buffers, handed to the host with each block; unchanged from prepare to dispose.
struct PortBufferSet
{
    int32 outputCount = 0;
    int32 inputCount = 0;
    int32 frames = 0;    // frames per block
    int32 precision = 0; // 0 float, 1 double samples
    PortBufferEntry* outputs = nullptr;
    PortBufferEntry* inputs = nullptr;
};

struct ProcessTimeInfo
{
    enum Flags : int32
    {
        // The block does not follow the previous one without a gap, or the driver reported an
        // overload since.
        kDiscontinuity = 1 << 0,
    };

    int32 flags = 0;
    int32 reserved = 0;
    double systemTime = 0;    // seconds
    int64 samplePosition = 0; // frames
    double sampleRate = 0;    // Hz
};

// Ports and streaming. Every port operation names the media type of the port list it means; a
// device groups its audio ports under Zyk::MediaType::kAudio and answers nothing for others.
struct IAudioPortDevice : Zyk::IUnknown
{
    virtual int32 countOutputPorts(const UIDBytes& mediaType) = 0;
    virtual int32 countInputPorts(const UIDBytes& mediaType) = 0;
    // False for a missing list or an index outside it.
    virtual bool getOutputPortInfo(PortInfo& info, int32 index, const UIDBytes& mediaType) = 0;
    virtual bool getInputPortInfo(PortInfo& info, int32 index, const UIDBytes& mediaType) = 0;
    virtual tresult setActivePorts(const PortMasks& masks, const UIDBytes& mediaType) = 0;
    // Zeroes both masks, then marks the active ports that fit.
    virtual tresult getActivePorts(PortMasks& masks, const UIDBytes& mediaType) = 0;
    // Not implemented by this subsystem's devices (kNotImplemented).
    virtual tresult reservedPortOperation(void* first, void* second) = 0;
    virtual tresult prepare() = 0;
    virtual tresult dispose() = 0;
    // Not implemented by this subsystem's devices (kNotImplemented).
    virtual tresult reservedStreamOperation() = 0;
    virtual tresult stop() = 0;
    virtual tresult start() = 0;
    virtual bool isRunning() = 0;

    // {0B04AE3B-D2F8-4B9C-BEC6-CB5E27818A6C}
    ZYK_DECLARE_IID(0x0B04AE3B, 0xD2F8, 0x4B9C, 0xBE, 0xC6, 0xCB, 0x5E, 0x27, 0x81, 0x8A, 0x6C)
};

// Block size, sample rate, latencies and sample precision of a device.
struct IAudioDevice : Zyk::IUnknown
{
    virtual int32 getBufferSize() = 0;
    virtual tresult setBufferSize(int32 frames) = 0;
    virtual int32 countBufferSizes() = 0;
    // 0 outside the list.
    virtual int32 getBufferSizeAt(int32 index) = 0;
    virtual int32 getInputLatency() = 0;  // frames
    virtual int32 getOutputLatency() = 0; // frames
    virtual double getSampleRate() = 0;
    virtual tresult setSampleRate(double rate) = 0;
    virtual int32 countSampleRates() = 0;
    // 0 outside the list.
    virtual double getSampleRateAt(int32 index) = 0;
    virtual int32 getBitDepth() = 0;
    // 0 float, 1 double channel buffers.
    virtual int32 getPrecision() = 0;
    virtual bool isPrecisionSupported(int32 precision) = 0;
    virtual tresult setPrecision(int32 precision) = 0;
    virtual bool hasControlPanel() = 0;
    virtual tresult showControlPanel() = 0;

    // {1F4A608A-A9C1-4EE9-B48C-D55899D7262C}
    ZYK_DECLARE_IID(0x1F4A608A, 0xA9C1, 0x4EE9, 0xB4, 0x8C, 0xD5, 0x58, 0x99, 0xD7, 0x26, 0x2C)
};

// The host as any device sees it. The device ignores every result.
struct IDeviceHost : Zyk::IUnknown
{
    // The device must be closed and reopened (its driver asked for it, or its rate changed).
    virtual tresult requestReset(IAudioPortDevice* device) = 0;
    // Operations no device of this subsystem calls.
    virtual tresult reservedHostOperation1() = 0;
    virtual tresult reservedHostOperation2() = 0;
    virtual tresult reservedHostOperation3() = 0;
    virtual tresult reservedHostOperation4() = 0;

    // {9E94154A-4470-4768-9105-21F2F1C4A180}
    ZYK_DECLARE_IID(0x9E94154A, 0x4470, 0x4768, 0x91, 0x05, 0x21, 0xF2, 0xF1, 0xC4, 0xA1, 0x80)
};

// The host as an audio device sees it: notifications from the driver.
struct IAudioDeviceHost : Zyk::IUnknown
{
    virtual tresult sampleRateChanged(IAudioDevice* device, float sampleRate) = 0;
    virtual tresult latenciesChanged(IAudioDevice* device) = 0;
    // A notification no device of this subsystem sends.
    virtual tresult reservedNotification() = 0;

    // {BC389FC9-AF93-4EE4-B97C-6C53B20D4CAE}
    ZYK_DECLARE_IID(0xBC389FC9, 0xAF93, 0x4EE4, 0xB9, 0x7C, 0x6C, 0x53, 0xB2, 0x0D, 0x4C, 0xAE)
};

struct IAudioDeviceProcessCallback : Zyk::IUnknown
{
    // One block on the driver's thread, between reading the inputs and writing the outputs:
    // the host reads the input ports' buffers and fills the output ports'. Allocates nothing.
    virtual tresult process(const ProcessTimeInfo* timeInfo, const PortBufferSet* ports) = 0;
    // An operation no device of this subsystem calls.
    virtual tresult reservedCallback() = 0;

    // {81919B98-F5A5-4405-BC51-D575D79727D7}
    ZYK_DECLARE_IID(0x81919B98, 0xF5A5, 0x4405, 0xBC, 0x51, 0xD5, 0x75, 0xD7, 0x97, 0x27, 0xD7)
};

} // namespace Devices
