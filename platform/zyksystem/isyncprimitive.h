// Locks of the system library. ISyncPrimitive: a lock made by CreateSyncPrimitive. Recursive: the thread that
// holds it may enter again and leaves as often as it entered.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct ISyncPrimitive : IUnknown
{
    virtual void enter() = 0;
    virtual void leave() = 0;

    // {D50316C0-6C0A-455B-9B0C-5A22490FB18E}
    ZYK_DECLARE_IID(0xD50316C0, 0x6C0A, 0x455B, 0x9B, 0x0C, 0x5A, 0x22, 0x49, 0x0F, 0xB1, 0x8E)
};

// A lock made by CreateAdvancedLock. The reader/writer class lets many readers (kShared) or
// one writer (kExclusive) in; it is not recursive: a thread must not enter it twice.
struct IAdvancedLock : IUnknown
{
    static constexpr int32 kShared = 1;
    static constexpr int32 kExclusive = 2;

    virtual void lock(int32 mode) = 0;
    // With the mode it was entered in.
    virtual void unlock(int32 mode) = 0;

    // {3F0B6D21-8C4E-4A57-B19A-6E2D7C05A4F3}
    ZYK_DECLARE_IID(0x3F0B6D21, 0x8C4E, 0x4A57, 0xB1, 0x9A, 0x6E, 0x2D, 0x7C, 0x05, 0xA4, 0xF3)
};

// Holds an advanced lock in one mode for its scope.
class AdvancedLockGuard
{
public:
    AdvancedLockGuard(IAdvancedLock& lock, int32 mode) : lock(lock), mode(mode) { lock.lock(mode); }
    ~AdvancedLockGuard() { lock.unlock(mode); }
    AdvancedLockGuard(const AdvancedLockGuard&) = delete;
    AdvancedLockGuard& operator=(const AdvancedLockGuard&) = delete;

private:
    IAdvancedLock& lock;
    int32 mode;
};

// The class of CreateAdvancedLock that is a reader/writer lock.
// {900461D4-63C1-41DF-A7A2-870660A48D89}
inline constexpr UIDBytes kReadWriteLockClass =
    UIDBytes(0x900461D4, 0x63C1, 0x41DF, 0xA7, 0xA2, 0x87, 0x06, 0x60, 0xA4, 0x8D, 0x89);

} // namespace Zyk
