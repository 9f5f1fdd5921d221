/*
 * Supplies the behaviour that devices share: port lists, activation masks and default answers
 * about formats. Calls that name a medium go through getPorts, which yields one of the two port
 * lists or null, and the free helpers treat null as nothing to do. The lists must be filled before
 * AudioDevice::initialize, which derives short names from them, and terminate empties them again.
 * Whether a port is active is a flag in its info, so masks and port queries read the same state.
 */
#include "Plugins/Ovado/audio/audiodevice.h"

#include "Plugins/Ovado/audio/mediatypes.h"

#include <algorithm>

namespace Devices
{

using Zyk::SharedPtr;
using Zyk::String;

namespace
{

constexpr int32 kMinimumNameLength = 12;
constexpr int32 kMinimumShortNameLength = 5;
// A prefix ends before a space or digit among the last three characters the names share: the
// channel numbers there belong to the short names.
constexpr int32 kNumberTailLength = 3;
// Not an empty string, because in deriveShortNames an empty prefix means that no name has been
// taken yet.
const char* const kNoPrefix = "-";

// The host interface iid that context answers, or null.
template <class Interface>
SharedPtr<Interface> askHost(Zyk::IUnknown* context)
{
    void* object = nullptr;
    if (!context || context->queryInterface(Interface::iid, &object) != Zyk::kResultOk || !object)
        return nullptr;
    // queryInterface hands over a reference that the caller must release, so the pointer is
    // adopted; retaining it again would keep the host object alive for good.
    return SharedPtr<Interface>::adopt(static_cast<Interface*>(object));
}

bool copyPortInfo(const Device::PortList* ports, PortInfo& info, int32 index)
{
    // An empty slot in the list fails like a bad index, and info then keeps what the caller had in
    // it.
    if (!ports || index < 0 || index >= int32(ports->size()) || !(*ports)[size_t(index)])
        return false;
    const PortInfo& source = (*ports)[size_t(index)]->info;
    info.reserved1 = source.reserved1;
    info.reserved2 = source.reserved2;
    info.flags = source.flags;
    info.name = source.name;
    info.shortName = source.shortName;
    info.label = source.label;
    return true;
}

// Ports beyond the mask are switched off, not left alone: with four ports, count 2 and a mask of
// 1, 0, port 0 becomes active and ports 1 to 3 inactive.
void setActive(Device::PortList* ports, const uint8* mask, int32 count)
{
    if (!ports)
        return;
    for (size_t i = 0; i < ports->size(); ++i)
    {
        DevicePort* port = (*ports)[i].get();
        if (!port)
            continue;
        if (int32(i) < count && mask[i] != 0)
            port->info.flags |= PortInfo::kActive;
        else
            port->info.flags &= ~uint32(PortInfo::kActive);
    }
}

void getActive(const Device::PortList* ports, uint8* mask, int32 count)
{
    if (!ports)
        return;
    // The shorter of list and mask sets the limit. A null slot leaves its mask entry untouched,
    // which is why getActivePorts zeroes the masks first.
    const int32 n = std::min(int32(ports->size()), count);
    for (int32 i = 0; i < n; ++i)
        if (const DevicePort* port = (*ports)[size_t(i)].get())
            mask[i] = (port->info.flags & PortInfo::kActive) ? 1 : 0;
}

bool isSpaceOrDigit(Zyk::uchar16 c)
{
    return c == u' ' || (c >= u'0' && c <= u'9');
}

} // namespace

Device::Device() = default;

Device::~Device() = default;

tresult Device::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IAudioPortDevice, iid, object)
    ZYK_QUERY_INTERFACE(Zyk::IComponent, iid, object)
    ZYK_QUERY_PART(Zyk::IPluginInstance, &pluginInstance, iid, object)
    return Unknown::queryInterface(iid, object);
}

const Device::PortList* Device::getPorts(int32 direction, const UIDBytes& mediaType) const
{
    if (direction == kOutput)
        return mediaType == outputType ? &outputPorts : nullptr;
    if (direction == kInput)
        return mediaType == inputType ? &inputPorts : nullptr;
    return nullptr;
}

tresult Device::initialize(Zyk::IUnknown* context)
{
    deviceHost = nullptr;
    deviceHost = askHost<IDeviceHost>(context);
    return Zyk::kResultOk;
}

tresult Device::terminate()
{
    outputPorts.clear();
    inputPorts.clear();
    deviceHost = nullptr;
    return Zyk::kResultOk;
}

int32 Device::countOutputPorts(const UIDBytes& mediaType)
{
    const PortList* ports = getPorts(kOutput, mediaType);
    return ports ? int32(ports->size()) : 0;
}

int32 Device::countInputPorts(const UIDBytes& mediaType)
{
    const PortList* ports = getPorts(kInput, mediaType);
    return ports ? int32(ports->size()) : 0;
}

bool Device::getOutputPortInfo(PortInfo& info, int32 index, const UIDBytes& mediaType)
{
    return copyPortInfo(getPorts(kOutput, mediaType), info, index);
}

bool Device::getInputPortInfo(PortInfo& info, int32 index, const UIDBytes& mediaType)
{
    return copyPortInfo(getPorts(kInput, mediaType), info, index);
}

tresult Device::setActivePorts(const PortMasks& masks, const UIDBytes& mediaType)
{
    // The lists belong to this device; getPorts only tells which of them the medium names.
    setActive(const_cast<PortList*>(getPorts(kOutput, mediaType)), masks.outputMask, masks.outputCount);
    // A direction whose medium does not match yields null, which setActive skips, so its ports
    // keep their flags.
    setActive(const_cast<PortList*>(getPorts(kInput, mediaType)), masks.inputMask, masks.inputCount);
    return Zyk::kResultOk;
}

tresult Device::getActivePorts(PortMasks& masks, const UIDBytes& mediaType)
{
    for (int32 i = 0; i < masks.outputCount; ++i)
        masks.outputMask[i] = 0;
    for (int32 i = 0; i < masks.inputCount; ++i)
        masks.inputMask[i] = 0;
    getActive(getPorts(kOutput, mediaType), masks.outputMask, masks.outputCount);
    getActive(getPorts(kInput, mediaType), masks.inputMask, masks.inputCount);
    return Zyk::kResultOk;
}

AudioDevice::AudioDevice()
{
    outputType = Zyk::MediaType::kAudio;
    inputType = Zyk::MediaType::kAudio;
}

AudioDevice::~AudioDevice() = default;

tresult AudioDevice::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IAudioDevice, iid, object)
    return Device::queryInterface(iid, object);
}

tresult AudioDevice::initialize(Zyk::IUnknown* context)
{
    deriveShortNames(inputPorts);
    deriveShortNames(outputPorts);
    audioDeviceHost = nullptr;
    audioDeviceHost = askHost<IAudioDeviceHost>(context);
    processCallback = nullptr;
    processCallback = askHost<IAudioDeviceProcessCallback>(context);
    return Device::initialize(context);
}

tresult AudioDevice::terminate()
{
    audioDeviceHost = nullptr;
    processCallback = nullptr;
    return Device::terminate();
}

tresult AudioDevice::setBufferSize(int32 frames)
{
    // Only the size already in use is accepted: with the default of 1024, a request for 512
    // answers kResultFalse. getBufferSize is virtual, so a device that overrides it changes what
    // passes here.
    return frames == getBufferSize() ? Zyk::kResultOk : Zyk::kResultFalse;
}

int32 AudioDevice::getBufferSizeAt(int32 index)
{
    return index >= 0 && index < int32(bufferSizes.size()) ? bufferSizes[size_t(index)] : 0;
}

tresult AudioDevice::setSampleRate(double rate)
{
    return rate == getSampleRate() ? Zyk::kResultOk : Zyk::kResultFalse;
}

double AudioDevice::getSampleRateAt(int32 index)
{
    return index >= 0 && index < int32(sampleRates.size()) ? sampleRates[size_t(index)] : 0.0;
}

tresult AudioDevice::setPrecision(int32 precision)
{
    // Compares with 0 directly instead of asking isPrecisionSupported, so a device that supports
    // more must override both.
    return precision == 0 ? Zyk::kResultOk : kInvalidArgument;
}

// Narrows the prefix name by name, checks that every port keeps enough of its name, then cuts.
// "Studio Deck Input 1" and "Studio Deck Output 1" first differ at index 12, so the prefix is
// "Studio Deck " and the short names are "Input 1" and "Output 1", 7 and 8 characters long.
void AudioDevice::deriveShortNames(PortList& ports)
{
    String prefix;
    for (const SharedPtr<DevicePort>& port : ports)
    {
        if (!port)
            continue;
        const String& name = port->info.name;
        if (prefix.isEmpty())
        {
            prefix = name;
            continue;
        }
        const int32 n = std::min(prefix.length(), name.length());
        for (int32 i = 0; i < n; ++i)
            if (name.charAt(i) != prefix.charAt(i) ||
                (n - i <= kNumberTailLength && isSpaceOrDigit(name.charAt(i))))
            {
                prefix.truncate(i);
                break;
            }
        // When the narrowed prefix equals the whole name, nothing would be left to tell this port
        // by. That, or a name under 12 characters, ends the search for the entire list.
        if (prefix == name || name.length() < kMinimumNameLength)
        {
            prefix = String(kNoPrefix);
            break;
        }
    }
    // One port that would keep fewer than 5 characters stops the shortening for all. This also
    // covers a lone port, whose prefix is its full name and leaves 0.
    for (const SharedPtr<DevicePort>& port : ports)
        if (port && port->info.name.length() - prefix.length() < kMinimumShortNameLength)
            prefix = String(kNoPrefix);
    if (prefix.length() <= 1 || prefix.charAt(0) == u'-')
        return;
    for (const SharedPtr<DevicePort>& port : ports)
        if (port && port->info.shortName.isEmpty())
            port->info.shortName = port->info.name.subString(prefix.length());
}

} // namespace Devices
