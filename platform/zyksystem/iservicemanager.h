// The service manager: starts the services that the loaded modules offer to the host (the
// classes of the categories "FrameworkService" and "UserService") and stops them again before
// the modules go. Main thread only.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct IServiceManager : IUnknown
{
    // Creates, through the plug-in manager and in its class order, one instance of every class
    // of a service category, and starts each with context (IComponent::initialize). A class
    // that cannot be created, or whose start fails, is reported to the debug output and left
    // out (its instance released). kResultFalse when the services run already. A started
    // service that answers IClassFactory offers classes of its own (an audio-device service's
    // devices): its factory joins the plug-in manager's classes while the service runs.
    virtual tresult startServices(IUnknown* context) = 0;
    // Stops the running services from the last started to the first: their classes leave the
    // plug-in manager, then terminate, then the instance is given back to the plug-in manager. kResultFalse
    // when none run.
    virtual tresult stopServices() = 0;
    // The running services in start order; not counted for the caller.
    virtual int32 countServices() = 0;
    virtual IUnknown* getService(int32 index) = 0;

    // {5F3A9C61-2E84-4B7D-A1F6-0D8C4E2B7A93}
    ZYK_DECLARE_IID(0x5F3A9C61, 0x2E84, 0x4B7D, 0xA1, 0xF6, 0x0D, 0x8C, 0x4E, 0x2B, 0x7A, 0x93)
};

} // namespace Zyk
