// A thread of the system library for the framework's thread wrapper: made suspended by
// CreateNativeThread, started once, joined with a time-out. A thread is never killed: a join
// that times out leaves it running, and the object waits for it when its last reference goes,
// because the entry's argument must stay valid until the entry returns; unless the owner
// detached it. Start, join, detach and release on the owner's thread.
#pragma once

#include "platform/base/export.h"
#include "platform/base/unknown.h"

namespace Zyk
{

struct INativeThread : IUnknown
{
    // What the thread runs.
    using EntryFunction = int32 (*)(void* argument);

    // Starts the thread; kResultFailed when it was started before or the system refused one.
    virtual tresult start() = 0;
    // Waits up to timeoutMilliseconds (negative: without limit) for the entry to return; true
    // when it has (the thread is then joined), also when it never started.
    virtual bool join(int32 timeoutMilliseconds) = 0;
    // True from start until the entry returns.
    virtual bool isRunning() const = 0;
    // Lets a running thread finish alone: the object no longer waits for it when its last
    // reference goes. Whatever the entry uses, its argument included, it must then hold
    // itself. For an owner that must go before a thread that did not stop in time.
    virtual void detach() = 0;

    // {A84C2E71-5D39-4F06-B1E8-2F7C93D05A16}
    ZYK_DECLARE_IID(0xA84C2E71, 0x5D39, 0x4F06, 0xB1, 0xE8, 0x2F, 0x7C, 0x93, 0xD0, 0x5A, 0x16)
};

// A new thread (count 1), not started yet, that will call entry(argument); name (the system's
// tools show at most 15 bytes of it) is copied. Null without an entry. An entry point of the
// system library, declared beside the one interface it makes.
ZYKSYSTEM_API INativeThread* CreateNativeThread(INativeThread::EntryFunction entry, const char* name,
                                                void* argument);

} // namespace Zyk
