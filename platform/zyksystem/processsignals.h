// The process signals that ask a program to end (SIGTERM, SIGINT, SIGHUP), caught for the main
// loop: the handler itself only counts each one and wakes the loop, and the listener hears it
// from the next pump, on the main thread, once for every signal that arrived. Main thread.
#pragma once

#include "platform/base/export.h"
#include "platform/base/types.h"

namespace Zyk
{

struct IProcessSignalListener
{
    virtual void onProcessSignal(int32 signalNumber) = 0;

protected:
    ~IProcessSignalListener() = default;
};

// Catches the signals for the listener (borrowed); null gives them back the actions they had
// before.
ZYKSYSTEM_API void SetProcessSignalListener(IProcessSignalListener* listener);

} // namespace Zyk
