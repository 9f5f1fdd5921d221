// AsioMixerDevice: the class "ASIO Mixer Device" (category "HardwareMixer"). It presents a
// driver's direct monitoring (an input routed to an output on the interface itself, with a gain
// and a pan, without passing through the computer) as a matrix of one row per input channel and
// one cell per output pair, sends every change to the driver through the connected ASIO device
// and can send the whole matrix again.
//
// Offered to any host that lists "HardwareMixer" classes; owned by the host's references. The
// connected device is not kept alive by the mixer: the host keeps it while the mixer is in use,
// and the device tells the mixer when it is terminated, after which refresh and setRouting
// answer false and change nothing until the mixer is connected again. Main thread only.
#pragma once

#include "Plugins/Ovado/asio/iasioaudiodevice.h"
#include "Plugins/Ovado/audio/hardwaremixerdevice.h"
#include "framework/core/objects/uid.h"

#include <vector>

namespace Zyk
{

class AsioMixerDevice : public Devices::HardwareMixerDevice, private IAsioMonitorClient
{
public:
    // {B6FEFC2D-CA55-4458-9330-024AFC012C3E}
    static constexpr UIDBytes kClassID{0xB6FEFC2D, 0xCA55, 0x4458, 0x93, 0x30, 0x02,
                                       0x4A,       0xFC,   0x01,   0x2C, 0x3E};
    static constexpr const char* kClassName = "ASIO Mixer Device";
    static constexpr const char* kCategory = "HardwareMixer";

    // The class factory's create function: a new mixer's IHardwareMixer.
    static IUnknown* create(const UIDBytes& classID, void* userData);

    AsioMixerDevice();
    ~AsioMixerDevice() override;

    // Outputs for direction 0, inputs for direction 1, as read at connect.
    int32 mixerPortCount(int32 direction) const override;

    // Binds to the record's ASIO device when its driver monitors directly (false otherwise,
    // and unbound), reads its port counts and sizes the matrix, keeping the cells that stay.
    bool connect(const Devices::MixerDeviceRecord& record) override;
    // The "Audio" port with in's two numbers.
    bool resolvePort(Devices::MixerPortRef& out, void* reserved, const Devices::MixerPortRef& in) override;
    // Sends every cell to both outputs of its pair, changed or not; false once the device was
    // terminated.
    bool refresh() override;
    // A monitor route of one input or of a stereo-linked pair; other kinds and modes change
    // nothing. Without a device only the matrix changes; once the device was terminated
    // nothing does and the answer is false.
    bool setRouting(int32 on, const Devices::MixerRouting& routing) override;

private:
    struct MonitorCell
    {
        float gain = 0.0f;
        float pan = 0.5f;
        uint8 on = 0;
    };

    // The cell of the input and the output's pair; a request outside the matrix is passed over.
    // False once the device was terminated.
    bool setCell(int32 input, int32 output, float gain, float pan, bool on);
    void sendCell(int32 input, int32 output, const MonitorCell& cell);
    // IAsioMonitorClient
    void deviceTerminated() override;
    void letGoOfDevice();

    IAsioAudioDevice* device = nullptr; // not retained
    bool deviceGone = false;            // the connected device was terminated
    int32 inputCount = 0;
    int32 outputCount = 0;
    std::vector<std::vector<MonitorCell>> matrix; // [input][output / 2]
};

} // namespace Zyk
