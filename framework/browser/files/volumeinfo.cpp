/*
 * Sorts URLs into kinds of location and answers questions about the volume or package behind them.
 * Native URLs go to the file system for a path and then to the desktop services for the volume;
 * package URLs are recognised by their protocol, with the host naming the package. The functions
 * keep no state, and a failed lookup comes back as false, so false can also mean that nothing
 * could be read.
 */
#include "framework/browser/files/volumeinfo.h"

#include "framework/core/files/nativeurl.h"
#include "framework/core/text/localstring.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/idesktopfiles.h"
#include "platform/zyksystem/ipackagehandler.h"
#include "platform/zyksystem/zyksystem.h"

#include <memory>

namespace Zyk
{

ZYK_BEGIN_LOCAL_STRINGS("FileInfo")
static LocalString kUnknown("Unknown");
static LocalString kLocal("Local");
static LocalString kRemote("Remote");
static LocalString kOpticalDrive("CD/DVD Drive");
static LocalString kRemovableDrive("Removable Drive");
ZYK_END_LOCAL_STRINGS

namespace
{

constexpr const char* kPackageProtocol = "package";

// Returns the LocalString rather than its text, so one mapping serves the translated name and the
// untranslated key.
const LocalString& typeText(int32 type)
{
    switch (type)
    {
    case SystemVolumeInfo::kLocal:
    case SystemVolumeInfo::kMemoryDisk:
        return kLocal;
    case SystemVolumeInfo::kRemote:
        return kRemote;
    case SystemVolumeInfo::kOpticalDrive:
        return kOpticalDrive;
    case SystemVolumeInfo::kRemovableDrive:
        return kRemovableDrive;
    default:
        return kUnknown;
    }
}

bool isPackageUrl(const IUrl& url)
{
    return url.getProtocol().compare(String(kPackageProtocol), true) == 0;
}

// The drive letter a native path starts with ("C:" or "C:/..."), or 0.
uchar16 driveLetter(const IUrl& url)
{
    const String& path = url.getPath();
    // The length test guards charAt(1). "C:/Music" gives C; "/home" and "1:/x" give 0.
    if (!url.isNativePath() || path.length() < 2 || path.charAt(1) != u':')
        return 0;
    const uchar16 letter = path.charAt(0);
    return (letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z') ? letter : 0;
}

} // namespace

int32 classifyLocation(const IUrl& url)
{
    // Tested first, so a file in a package counts as a file. Below, the empty path is tested
    // before the root, and a package URL with a path falls through to folder.
    if (url.getType() == IUrl::kFile)
        return kFileLocation;
    if (url.isNativePath())
    {
        if (url.getPath().isEmpty())
            return kVolumeListLocation;
        return url.isRootPath() ? kVolumeRootLocation : kFolderLocation;
    }
    if (isPackageUrl(url) && url.getPath().isEmpty())
        return url.getHostName().isEmpty() ? kPackageListLocation : kPackageRootLocation;
    return kFolderLocation;
}

bool isVolumeList(const IUrl& url)
{
    const int32 kind = classifyLocation(url);
    return kind == kVolumeListLocation || kind == kPackageListLocation;
}

bool getVolumeInfo(VolumeInfo& info, const IUrl& url)
{
    // Reset first: after a failure the caller has type 0 and empty texts, and the text of that
    // type is "Unknown".
    info = VolumeInfo();
    char path[SystemVolumeInfo::kMountPathSize];
    if (!url.isNativePath() || GetFileSystem().getNativePath(path, sizeof(path), NativeUrl(url)) != kResultOk)
        return false;
    // Large: the mount path alone may take a page.
    auto volume = std::make_unique<SystemVolumeInfo>();
    if (GetDesktopFileServices().getVolumeInfo(*volume, path) != kResultOk)
        return false;
    info.type = volume->type;
    info.name = String::fromUTF8(volume->name);
    info.label = String::fromUTF8(volume->label);
    info.mountPath = String::fromUTF8(volume->mountPath);
    info.totalBytes = volume->totalBytes;
    info.freeBytes = volume->freeBytes;
    return true;
}

const String& getVolumeTypeText(int32 type)
{
    return typeText(type).getText();
}

void volumeDisplayName(String& name, const IUrl& url, const VolumeInfo& info)
{
    // Type 2 without a label at "Z:/Mix" gives "Remote (Z:)"; the label "Data" at "/data" gives
    // just "Data".
    name = info.label.isEmpty() ? getVolumeTypeText(info.type) : info.label;
    if (const uchar16 letter = driveLetter(url))
    {
        name.append(String(" ("));
        name.append(&letter, 1);
        name.append(String(":)"));
    }
}

void volumeDisplayName(MutableCString& name, const IUrl& url, const VolumeInfo& info)
{
    if (info.label.isEmpty())
        name = typeText(info.type).getKey();
    else
        name = MutableCString(info.label, kEncodingASCII);
    if (const uchar16 letter = driveLetter(url))
    {
        // The narrowing loses nothing, as a letter that gets here is A to Z or a to z; the closing
        // 0 ends the string.
        const char drive[] = {' ', '(', char(letter), ':', ')', 0};
        name.append(drive);
    }
}

bool isPackageFolder(const IUrl& url, IFileSystem& files)
{
    if (!isPackageUrl(url))
        return false;
    FileInfo info;
    return files.getFileInfo(info, NativeUrl(url)) == kResultOk && (info.flags & FileInfo::kFolder) != 0;
}

bool hasPackageOption(const IUrl& url)
{
    if (!isPackageUrl(url))
        return false;
    MutableCString host(url.getHostName());
    IPackageFile* package = nullptr;
    int32 options = 0;
    // findPackage hands out a reference along with the options; only the options matter here, so
    // the package is released at once.
    if (GetPackageHandler().findPackage(&package, &options, host.str()) != kResultOk)
        return false;
    package->release();
    return (options & IPackageHandler::kMountForUser) != 0;
}

bool isWriteProtected(const IUrl& url)
{
    FileInfo info;
    // False too when the info cannot be read, so it does not prove that url can be written.
    return GetFileSystem().getFileInfo(info, NativeUrl(url)) == kResultOk &&
           (info.flags & FileInfo::kWriteProtected) != 0;
}

bool isSameVolume(const IUrl& a, const IUrl& b)
{
    VolumeInfo first, second;
    if (!getVolumeInfo(first, a) || !getVolumeInfo(second, b))
        return false;
    // Free space is left out, as it can change between the two reads.
    return first.type == second.type && first.label.compare(second.label, true) == 0 &&
           first.totalBytes == second.totalBytes && first.mountPath.compare(second.mountPath, true) == 0;
}

} // namespace Zyk
