// The ASIO device as the direct-monitoring mixer of its driver reaches it, and what the device
// tells that mixer in turn. Private to the ASIO service module; main thread only.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

// What the device tells the direct-monitoring mixer that routes through it. Private to this
// module.
struct IAsioMonitorClient
{
    // The device was terminated or is being destroyed: the client must not reach it again. The
    // device has already forgotten the client.
    virtual void deviceTerminated() = 0;

protected:
    ~IAsioMonitorClient() = default;
};

// The device as the direct-monitoring mixer of its driver reaches it. Private to this module.
struct IAsioAudioDevice : IUnknown
{
    // True when the driver routes inputs to outputs on its own hardware.
    virtual bool isDirectMonitorSupported() = 0;
    // Routes input to output (port indexes; the driver counts only active ports) with a gain
    // (linear, 1 is 0 dB) and a pan (0 left … 1 right), or ends that route. True when the driver
    // took it.
    virtual bool setInputMonitor(int32 input, int32 output, float gain, float pan, bool on) = 0;
    // The client is told once when the device is terminated, since it holds no reference; a
    // client that lets go of the device first removes itself.
    virtual void addMonitorClient(IAsioMonitorClient* client) = 0;
    virtual void removeMonitorClient(IAsioMonitorClient* client) = 0;

    // {60AA0C6B-4D4A-4898-AF72-312B3CE8E546}
    ZYK_DECLARE_IID(0x60AA0C6B, 0x4D4A, 0x4898, 0xAF, 0x72, 0x31, 0x2B, 0x3C, 0xE8, 0xE5, 0x46)
};

} // namespace Zyk
