// A device as the host sees it: identity for its launcher and for the network server it
// registers, audio parameter lists and settings ('APar', 'ASet'), online state, polling and the
// server that carries its control connection. The operations are in the host's slot order.
//
// Owner: the device family; the host never releases a device. Threads: the host's main thread.
#pragma once

#include "hwaccess/korviadevice/family/ipropertyhandler.h"

namespace Vantorin::QX
{

struct IEventHandler;

// Filled by getInfo; the host sets flags 1 and the rest 0 beforehand. The texts belong to the
// device and stay valid while it lives.
struct DeviceInfo
{
    const char* title;
    const char* modelClassUID;
    const char* identifier;
    uint32 flags; // the host passes the low four bits on to the server description
    uint32 index;
};

class IDevice : public Core::Plugins::IPropertyHandler
{
public:
    virtual void release() = 0;
    virtual void getInfo(DeviceInfo* info) = 0;
    virtual bool isOnline() = 0;
    // Whether the host numbers the server title with the index.
    virtual bool isIndexed() = 0;
    // No device gives its two arguments a meaning; every one answers 0.
    virtual int32 reserved(uint32 arg1, uint32 arg2) = 0;
    virtual IEventHandler* getEventHandler() = 0;
    virtual void setServerId(uint32 serverId) = 0;
    virtual ~IDevice() = default;
    virtual void poll() = 0;
    virtual void getSettings(AudioSettings* settings) = 0;
    virtual bool applySettings(const AudioSettings* settings) = 0;
};

} // namespace Vantorin::QX
