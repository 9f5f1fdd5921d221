// IComponent: the start and stop protocol of a component tree, and of every service a module
// offers to its host. Beside the framework's Component it lives here so that the system
// library's service manager starts and stops the modules' services without carrying the
// framework. Main thread only.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct IComponent : IUnknown
{
    // Starts the component (and its children) with the context it hands on; 0 on success,
    // otherwise the failing child's code.
    virtual tresult initialize(IUnknown* context) = 0;
    // Stops the children from the last to the first and drops the context.
    virtual tresult terminate() = 0;
    // Asked before a planned stop; false when something below refuses.
    virtual bool canTerminate() const = 0;

    // {11688BDB-F961-4535-ACDA-1D29758EC6C8}
    ZYK_DECLARE_IID(0x11688BDB, 0xF961, 0x4535, 0xAC, 0xDA, 0x1D, 0x29, 0x75, 0x8E, 0xC6, 0xC8)
};

} // namespace Zyk
