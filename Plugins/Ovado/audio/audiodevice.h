// The base classes of the service's devices. Device holds the two port lists and the host's
// IDeviceHost and answers the port, mask and (empty) streaming operations of IAudioPortDevice;
// AudioDevice adds IAudioDevice with its defaults, the host's audio interfaces and the short
// port names it derives when the host starts it. Concrete devices fill the port lists and
// override the streaming and format operations.
//
// A device is created for its host by the plug-in manager and lives until its last release;
// the host calls everything on its main thread (iaudiodevice.h). The base classes take no locks.
#pragma once

#include "Plugins/Ovado/audio/iaudiodevice.h"
#include "framework/core/objects/unknown.h"
#include "framework/module/pluginmetaclass.h"
#include "platform/base/icomponent.h"
#include "platform/base/sharedptr.h"

#include <vector>

namespace Devices
{

// One port (one channel) of a device, owned by its port list.
class DevicePort : public Zyk::Unknown
{
public:
    PortInfo info;
};

class Device : public Zyk::Unknown, public Zyk::IComponent, public IAudioPortDevice
{
public:
    using PortList = std::vector<Zyk::SharedPtr<DevicePort>>;
    enum Direction : int32
    {
        kOutput = 0,
        kInput = 1,
    };

    Device();
    ~Device() override;

    // Answers IAudioPortDevice, IComponent and IPluginInstance besides IUnknown.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    // The port list of the direction when mediaType is its media type, else null.
    virtual const PortList* getPorts(int32 direction, const UIDBytes& mediaType) const;

    // IComponent: initialize keeps the context's IDeviceHost (when it has one); terminate
    // releases the ports and the host.
    tresult initialize(Zyk::IUnknown* context) override;
    tresult terminate() override;
    bool canTerminate() const override { return true; }

    // IAudioPortDevice: ports and masks from the lists; streaming does nothing.
    int32 countOutputPorts(const UIDBytes& mediaType) override;
    int32 countInputPorts(const UIDBytes& mediaType) override;
    bool getOutputPortInfo(PortInfo& info, int32 index, const UIDBytes& mediaType) override;
    bool getInputPortInfo(PortInfo& info, int32 index, const UIDBytes& mediaType) override;
    tresult setActivePorts(const PortMasks& masks, const UIDBytes& mediaType) override;
    tresult getActivePorts(PortMasks& masks, const UIDBytes& mediaType) override;
    tresult reservedPortOperation(void*, void*) override { return Zyk::kNotImplemented; }
    tresult prepare() override { return Zyk::kResultOk; }
    tresult dispose() override { return Zyk::kResultOk; }
    tresult reservedStreamOperation() override { return Zyk::kNotImplemented; }
    tresult stop() override { return Zyk::kResultOk; }
    tresult start() override { return Zyk::kResultOk; }
    bool isRunning() override { return false; }

protected:
    PortList outputPorts;
    UIDBytes outputType; // the null UID ("None") until a derived device names its medium
    PortList inputPorts;
    UIDBytes inputType;
    Zyk::SharedPtr<IDeviceHost> deviceHost;
    Zyk::PluginInstance pluginInstance{static_cast<Zyk::Unknown&>(*this)};
};

class AudioDevice : public Device, public IAudioDevice
{
public:
    AudioDevice();
    ~AudioDevice() override;

    // Also answers IAudioDevice.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Device)

    // Derives the short port names (inputs, then outputs), keeps the context's IAudioDeviceHost
    // and IAudioDeviceProcessCallback, then starts as Device does.
    tresult initialize(Zyk::IUnknown* context) override;
    tresult terminate() override;

    // IAudioDevice defaults: 1024 frames, 44100 Hz, 16 bits, float buffers, no control panel,
    // no latency; the offered sizes and rates are the lists below.
    int32 getBufferSize() override { return 1024; }
    tresult setBufferSize(int32 frames) override;
    int32 countBufferSizes() override { return int32(bufferSizes.size()); }
    int32 getBufferSizeAt(int32 index) override;
    int32 getInputLatency() override { return 0; }
    int32 getOutputLatency() override { return 0; }
    double getSampleRate() override { return 44100.0; }
    tresult setSampleRate(double rate) override;
    int32 countSampleRates() override { return int32(sampleRates.size()); }
    double getSampleRateAt(int32 index) override;
    int32 getBitDepth() override { return 16; }
    int32 getPrecision() override { return 0; }
    bool isPrecisionSupported(int32 precision) override { return precision == 0; }
    tresult setPrecision(int32 precision) override;
    bool hasControlPanel() override { return false; }
    tresult showControlPanel() override { return Zyk::kResultFalse; }

    // Cuts the prefix that all names of the list share from each port's name into its short
    // name, when the prefix is long and the rest of every name is long enough to tell the ports
    // apart; a short name already set stays.
    static void deriveShortNames(PortList& ports);

protected:
    Zyk::SharedPtr<IAudioDeviceHost> audioDeviceHost;
    Zyk::SharedPtr<IAudioDeviceProcessCallback> processCallback;
    std::vector<double> sampleRates;
    std::vector<int32> bufferSizes;
};

} // namespace Devices
