// The plain form of the desktop's file services (idesktopfiles.h) and the choice of the form
// in use. Internal; reached through GetDesktopFileServices.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/idesktopfiles.h"

namespace Zyk
{

class PlainDesktopFileServices final : public Uncounted<IDesktopFileServices>
{
public:
    // Never destroyed: modules may still remove files while the process ends.
    static PlainDesktopFileServices& instance();

    // No trash here: kNotImplemented.
    tresult moveToTrash(const char* nativePath) override;
    // The sizes from statvfs, the mount point found by climbing while the device stays the same,
    // memory and network file systems by the type statfs reports; no label.
    tresult getVolumeInfo(SystemVolumeInfo& info, const char* nativePath) override;
};

} // namespace Zyk
