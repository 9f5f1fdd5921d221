// The desktop's services around files: the freedesktop trash and the volumes that hold
// locations. The file system moves to the trash through it (IFileSystem::kRemoveToTrash), and
// the browsers ask it about volumes.
//
// Two forms. The plain one of this library needs nothing beyond the C library: it has no trash
// (a move to the trash fails, so callers ask before they delete for good) and reads a volume's
// sizes and mount point from the file system alone. The GIO form (platform/zyksystem/gio, a
// library of its own, since GLib stays out of the ThreadSanitizer build) moves to the user's
// trash with g_file_trash and knows the volume monitor's labels and removable drives; a program
// installs it with UseGioDesktopFileServices.
//
// Process-wide; the trash on any thread, volumes on the main thread (GIO's volume monitor
// belongs to the main context).
#pragma once

#include "platform/base/export.h"
#include "platform/base/unknown.h"

namespace Zyk
{

// What the desktop tells of the volume that holds a location. Texts are UTF-8, terminated and
// cut at a character boundary.
struct SystemVolumeInfo
{
    // The kind of a volume.
    enum Type : int32
    {
        kUnknown = 0,
        kLocal = 1,
        kRemote = 2,
        kOpticalDrive = 3,
        kRemovableDrive = 4,
        kMemoryDisk = 5, // in memory (tmpfs, ramfs); shown as local
    };
    static constexpr int32 kNameSize = 64;
    static constexpr int32 kLabelSize = 256;
    static constexpr int32 kMountPathSize = 4096;

    int32 type = kUnknown;
    char name[kNameSize] = {};           // the file system's type ("ext4", "tmpfs")
    char label[kLabelSize] = {};         // the label the desktop shows; empty when it has none
    char mountPath[kMountPathSize] = {}; // where the volume is mounted: tells volumes apart
    int64 totalBytes = 0;
    int64 freeBytes = 0; // available to this user
};

struct IDesktopFileServices : IUnknown
{
    // Moves a file or a folder (an absolute native path, UTF-8) into the trash of its volume,
    // in the freedesktop desktops' common layout. kNotImplemented where there is no
    // trash; kResultFailed when the move failed (nothing is lost then: the item stays).
    virtual tresult moveToTrash(const char* nativePath) = 0;
    // The volume that holds an existing location (absolute native path, UTF-8).
    virtual tresult getVolumeInfo(SystemVolumeInfo& info, const char* nativePath) = 0;

    // {4E2B7C19-A853-4F6D-9B07-3C1E8D5A2F64}
    ZYK_DECLARE_IID(0x4E2B7C19, 0xA853, 0x4F6D, 0x9B, 0x07, 0x3C, 0x1E, 0x8D, 0x5A, 0x2F, 0x64)
};

// The form in use: the plain one until a program installs another (not held: it must live as
// long as the process; null goes back to the plain form).
ZYKSYSTEM_API IDesktopFileServices& GetDesktopFileServices();
ZYKSYSTEM_API void SetDesktopFileServices(IDesktopFileServices* services);

} // namespace Zyk
