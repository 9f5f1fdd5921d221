// The package handler: packages mounted under a name become part of the system file system.
// While a package is mounted, "package://<name>/<member path>" names its members through
// GetFileSystem (reading, existence, listing and file information; every member is reported
// write-protected, since nothing changes a mounted package), and listing "package:///" gives
// one folder per mounted package. Mounting and unmounting signal "PackagesChanged" on the atom
// "Zyk.PackageHandler" (queued: delivered on the main thread by the main loop).
//
// Process-wide and thread-safe: the file system may list a mounted package on a search thread
// while the main thread reads it; the handler serialises every access to a mounted package
// that goes through the file system. The caller does not release the handler.
#pragma once

#include "platform/base/export.h"
#include "platform/zyksystem/ipackagefile.h"

namespace Zyk
{

struct IPackageHandler : IUnknown
{
    // Option bits of a mount.
    enum MountOptions : int32
    {
        // Mounted for the user to browse: its members may be dragged out of it like files.
        kMountForUser = 1,
    };

    // Opens the package file at url (a URL of the file system) for reading, as OpenPackageFile.
    virtual tresult openPackage(IPackageFile** package, const SystemUrl& url) = 0;
    // Mounts a package open for reading under name (which becomes its package ID); the handler
    // holds a reference until it is unmounted. kResultFailed for an empty name, a name already
    // mounted, a package already mounted or one not open for reading.
    virtual tresult mountPackage(IPackageFile* package, const char* name, int32 options) = 0;
    // kResultFalse when the package is not mounted.
    virtual tresult unmountPackage(IPackageFile* package) = 0;
    // The package mounted under name (a new reference) and its mount options; kResultFalse,
    // and a null package, when none is.
    virtual tresult findPackage(IPackageFile** package, int32* options, const char* name) = 0;

    // {2E5C8B14-7A93-4D6F-B1E2-5C9A0D3F7E61}
    ZYK_DECLARE_IID(0x2E5C8B14, 0x7A93, 0x4D6F, 0xB1, 0xE2, 0x5C, 0x9A, 0x0D, 0x3F, 0x7E, 0x61)
};

ZYKSYSTEM_API IPackageHandler& GetPackageHandler();

} // namespace Zyk
