/*
 * Compares and hashes mount points by name alone; masking the sign bit off before the modulo keeps
 * the bucket in 0 to size - 1.
 */
#include "framework/module/presets/mountpoint.h"

#include "framework/core/objects/boxed.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(MountPoint, Object)

bool MountPoint::equals(const Object& other) const
{
    return other.isKindOf(kClass) && static_cast<const MountPoint&>(other).name.compare(name, false) == 0;
}

int32 MountPoint::getHashCode(int32 size) const
{
    if (size <= 0)
        return 0;
    String folded(name);
    folded.toLowercase();
    return int32((hashOfString(folded) & 0x7FFFFFFF) % uint32(size));
}

} // namespace Zyk
