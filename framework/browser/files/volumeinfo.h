// VolumeInfo and the questions about locations that the file browser, its icons, the path list
// and the information frames ask: which kind of place a URL names (the list of all volumes,
// the list of mounted packages, a volume's root, a package's root, a file, a folder), how a
// volume is shown, whether a package URL names a folder, and whether two places lie on one
// volume. Volumes are read through the desktop's file services (idesktopfiles.h); what a file
// is comes from the file system's FileInfo (ifilesystem.h). User texts live in the scope
// "FileInfo". Main thread.
#pragma once

#include "framework/core/files/url.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

// The volume that holds a location.
struct VolumeInfo
{
    // Codes of type (SystemVolumeInfo's): 1 local, 2 remote, 3 CD/DVD drive, 4 removable drive,
    // 5 local (in memory); anything else unknown.
    int32 type = 0;
    int32 reserved = 0;
    String name;      // the file system's type
    String label;     // what the desktop calls the volume; often empty
    String mountPath; // where it is mounted, which tells volumes apart
    int64 totalBytes = 0;
    int64 freeBytes = 0;
};

// The kinds of location that classifyLocation answers.
enum LocationKind : int32
{
    kVolumeListLocation = 0,  // a native URL with an empty path
    kPackageListLocation = 1, // "package" with neither path nor host
    kVolumeRootLocation = 2,  // a native URL at the root of a volume
    kPackageRootLocation = 3, // "package" naming a package but nothing in it
    kFileLocation = 4,        // any URL of type file
    kFolderLocation = 5,      // anything else
};

int32 classifyLocation(const IUrl& url);
// The list of all volumes or of all mounted packages.
bool isVolumeList(const IUrl& url);

// Reads the volume that holds url, a native location that exists. False when there is none.
bool getVolumeInfo(VolumeInfo& info, const IUrl& url);
// The text of a volume type ("Local", "Remote", "CD/DVD Drive", "Removable Drive", "Unknown").
const String& getVolumeTypeText(int32 type);
// The label, or the type's text where there is none; a native URL whose path starts with a
// drive letter ("C:/") adds " (C:)".
void volumeDisplayName(String& name, const IUrl& url, const VolumeInfo& info);
// The same as ASCII text, the type's text untranslated.
void volumeDisplayName(MutableCString& name, const IUrl& url, const VolumeInfo& info);

// A "package" URL that names a folder inside a package, asked of the file system that reads
// the package's members (files).
bool isPackageFolder(const IUrl& url, IFileSystem& files);
// A "package" URL of a package that the user mounted to browse (IPackageHandler::kMountForUser):
// its members may leave it like files.
bool hasPackageOption(const IUrl& url);
// The file system reports that this user may not change url (write into it, for a folder).
bool isWriteProtected(const IUrl& url);
// Both locations are read; the same volume has the same type, label, size and mount path.
bool isSameVolume(const IUrl& a, const IUrl& b);

} // namespace Zyk
