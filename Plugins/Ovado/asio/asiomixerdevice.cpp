/*
 * Keeps a matrix of monitor cells and turns routing requests into setInputMonitor calls on the
 * connected device. connect sizes the matrix but sends nothing, so cells kept from before go out
 * with refresh or when they change. setRouting translates a request into one or two setCell calls,
 * which store a changed cell and pass it on through sendCell. The device pointer is unowned:
 * letGoOfDevice and deviceTerminated clear it, and the latter also blocks further changes until
 * the next connect.
 */
#include "Plugins/Ovado/asio/asiomixerdevice.h"

#include "Plugins/Ovado/asio/asioaudiodevice.h"
#include "Plugins/Ovado/audio/mediatypes.h"

#include <algorithm>
#include <new>

namespace Zyk
{

using Devices::MixerRouting;

IUnknown* AsioMixerDevice::create(const UIDBytes&, void*)
{
    AsioMixerDevice* mixer = new (std::nothrow) AsioMixerDevice;
    return mixer ? static_cast<Devices::IHardwareMixer*>(mixer) : nullptr;
}

AsioMixerDevice::AsioMixerDevice() = default;

AsioMixerDevice::~AsioMixerDevice()
{
    letGoOfDevice();
}

void AsioMixerDevice::letGoOfDevice()
{
    // The device holds a plain pointer to this mixer, so it has to forget the mixer before the
    // mixer is destroyed or bound elsewhere.
    if (device)
        device->removeMonitorClient(this);
    device = nullptr;
}

void AsioMixerDevice::deviceTerminated()
{
    device = nullptr;
    deviceGone = true;
}

int32 AsioMixerDevice::mixerPortCount(int32 direction) const
{
    if (direction == kOutput)
        return outputCount;
    return direction == kInput ? inputCount : 0;
}

bool AsioMixerDevice::connect(const Devices::MixerDeviceRecord& record)
{
    letGoOfDevice();
    deviceGone = false;
    if (!record.device)
        return false;
    void* object = nullptr;
    if (record.device->queryInterface(IAsioAudioDevice::iid, &object) != kResultOk || !object)
        return false;
    auto asioDevice = SharedPtr<IAsioAudioDevice>::adopt(static_cast<IAsioAudioDevice*>(object));
    if (!asioDevice->isDirectMonitorSupported())
        return false;
    object = nullptr;
    if (asioDevice->queryInterface(Devices::IAudioPortDevice::iid, &object) != kResultOk || !object)
        return false;
    auto ports = SharedPtr<Devices::IAudioPortDevice>::adopt(static_cast<Devices::IAudioPortDevice*>(object));
    inputCount = ports->countInputPorts(MediaType::kAudio);
    outputCount = ports->countOutputPorts(MediaType::kAudio);
    // Only the raw pointer outlives this function: both shared pointers drop their references at
    // its end.
    device = asioDevice.get();
    device->addMonitorClient(this);

    matrix.resize(size_t(std::max(inputCount, 0)));
    // Integer division leaves an odd last output without a cell: 5 outputs give 2 cells per row.
    for (std::vector<MonitorCell>& row : matrix)
        row.resize(size_t(std::max(outputCount, 0) / 2));
    return true;
}

bool AsioMixerDevice::resolvePort(Devices::MixerPortRef& out, void*, const Devices::MixerPortRef& in)
{
    out = {MediaType::kAudio, in.first, in.second};
    return true;
}

void AsioMixerDevice::sendCell(int32 input, int32 output, const MonitorCell& cell)
{
    device->setInputMonitor(input, output, cell.gain, cell.pan, cell.on != 0);
    device->setInputMonitor(input, output + 1, cell.gain, cell.pan, cell.on != 0);
}

bool AsioMixerDevice::refresh()
{
    if (deviceGone)
        return false;
    if (!device)
        return true;
    for (size_t row = 0; row < matrix.size(); row++)
        for (size_t i = 0; i < matrix[row].size(); i++)
            sendCell(int32(row), int32(2 * i), matrix[row][i]);
    return true;
}

bool AsioMixerDevice::setCell(int32 input, int32 output, float gain, float pan, bool on)
{
    if (deviceGone)
        return false;
    if (input < 0 || input >= int32(matrix.size()) || output < 0 ||
        output / 2 >= int32(matrix[size_t(input)].size()))
        return true;
    MonitorCell& cell = matrix[size_t(input)][size_t(output / 2)];
    // An unchanged cell is not sent again; refresh is the way to repeat it.
    if (cell.gain == gain && cell.pan == pan && (cell.on != 0) == on)
        return true;
    cell = {gain, pan, uint8(on ? 1 : 0)};
    if (device)
        sendCell(input, output, cell);
    return true;
}

bool AsioMixerDevice::setRouting(int32 on, const MixerRouting& routing)
{
    if (deviceGone)
        return false;
    if (routing.kind != MixerRouting::kMonitorKind)
        return true;
    const bool state = on != 0;
    if (routing.mode == MixerRouting::kSingleChannel)
        return setCell(routing.input, routing.output, routing.gain, routing.value, state);
    if (routing.mode == MixerRouting::kStereoPair)
    {
        // The balance turns down the side it leaves; the pair's channels sit hard left and right.
        const float balance = routing.value;
        const float gain = routing.gain;
        // With gain 1, a balance of 0.75 gives left 0.5 and right 1, a balance of 0.25 gives left
        // 1 and right 0.5, and 0.5 leaves both at 1.
        const float leftGain = balance > 0.5f ? (1.0f - (balance - 0.5f) * 2.0f) * gain : gain;
        const float rightGain = balance > 0.5f ? gain : balance * 2.0f * gain;
        // Each row is checked on its own: when input + 1 lies past the last row, the second call
        // changes nothing and still answers true.
        return setCell(routing.input, routing.output, leftGain, 0.0f, state) &&
               setCell(routing.input + 1, routing.output, rightGain, 1.0f, state);
    }
    return true;
}

} // namespace Zyk
