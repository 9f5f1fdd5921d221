// The GUI library's run loop as the framework sees it: timer tasks that the GUI calls at each of
// its ticks on the main thread (the framework's idle clients). The ticks come from the system
// library's main loop, so the headless pump and a toolkit's loop drive them alike. Tasks are
// added and removed on the main thread only.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct ITimerTask;

struct IGUI : IUnknown
{
    // The task is called at every GUI tick until it is removed; no reference is held, so the
    // owner removes it before it goes away. Adding it again changes nothing.
    virtual tresult addIdleTask(ITimerTask* task) = 0;
    virtual tresult removeIdleTask(ITimerTask* task) = 0;
    // Milliseconds between two ticks.
    virtual int32 getTimerPeriod() const = 0;
    // The clock the ticks follow (the main loop's, which tests may replace), in milliseconds.
    virtual uint64 getTicks() const = 0;

    // {C4D1E8A2-5B37-4F6C-9E0A-7B2D3F8C1A65}
    ZYK_DECLARE_IID(0xC4D1E8A2, 0x5B37, 0x4F6C, 0x9E, 0x0A, 0x7B, 0x2D, 0x3F, 0x8C, 0x1A, 0x65)
};

} // namespace Zyk
