// CriticalSection: the framework's lock, over a sync primitive of the system library
// (recursive). A copy holds no primitive of its own, so copying an object with a lock never
// shares the lock; entering a copy does nothing. The constructor throws std::system_error when
// the system library makes no primitive, so a lock that cannot lock never exists.
#pragma once

#include "platform/base/sharedptr.h"
#include "platform/zyksystem/isyncprimitive.h"

namespace Zyk
{

class CriticalSection
{
public:
    CriticalSection();
    CriticalSection(const CriticalSection&) {}
    CriticalSection& operator=(const CriticalSection&) { return *this; }

    void enter();
    void leave();
    bool hasPrimitive() const { return bool(primitive); }

    // Holds the lock for its scope.
    class Lock
    {
    public:
        explicit Lock(CriticalSection& section) : section(section) { section.enter(); }
        ~Lock() { section.leave(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        CriticalSection& section;
    };

private:
    SharedPtr<ISyncPrimitive> primitive;
};

} // namespace Zyk
