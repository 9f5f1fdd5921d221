// MountPoint: a name under which a target object is reached. Made by its class name (with an
// empty name and no target) and filled by whoever mounts something; two mount points are the
// same mount point when their names are equal without regard to case, whatever their targets.
// One thread at a time.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

class MountPoint : public Object
{
    ZYK_DECLARE_CLASS(MountPoint, Object)

public:
    MountPoint() = default;
    // The copy holds a reference of its own to the target.
    MountPoint(const MountPoint& other) : Object(other), name(other.name), target(other.target) {}
    MountPoint& operator=(const MountPoint&) = delete;

    const String& getName() const { return name; }
    void setName(const String& newName) { name = newName; }
    IUnknown* getTarget() const { return target.get(); }
    void setTarget(IUnknown* newTarget) { target = SharedPtr<IUnknown>(newTarget); }

    Object* clone() const override { return new MountPoint(*this); }
    bool equals(const Object& other) const override;
    // Hashes the name without case, so that equal mount points share a bucket.
    int32 getHashCode(int32 size) const override;

private:
    String name;
    SharedPtr<IUnknown> target;
};

} // namespace Zyk
