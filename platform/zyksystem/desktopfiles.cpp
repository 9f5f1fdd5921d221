#include "platform/zyksystem/desktopfiles.h"

#include "platform/zyksystem/zyksystem.h"

#include <atomic>
#include <cstring>
#include <linux/magic.h>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace Zyk
{

namespace
{

std::atomic<IDesktopFileServices*> installed{nullptr};

// File system magic numbers of network shares, as statfs reports them (linux/magic.h names
// only some of them). FUSE is left out: it carries local disks (NTFS, exFAT) as often as
// shares, and GIO's form tells the shares apart.
constexpr long kCifsMagic = 0xFF534D42;
constexpr long kSmb2Magic = 0xFE534D42;

// Copies text cut to size at a UTF-8 character boundary, terminated.
void copyText(char* buffer, int32 size, const std::string& text)
{
    std::size_t length = text.size() < std::size_t(size) ? text.size() : std::size_t(size - 1);
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
}

// The folder where the volume holding path is mounted: the last ancestor on the same device.
std::string findMountPath(const std::string& path, dev_t device)
{
    std::string current = path;
    while (current.size() > 1)
    {
        std::size_t slash = current.find_last_of('/', current.size() - 2);
        std::string parent = slash == 0 ? std::string("/") : current.substr(0, slash);
        struct stat status;
        if (stat(parent.c_str(), &status) != 0 || status.st_dev != device)
            break;
        current = parent;
    }
    while (current.size() > 1 && current.back() == '/')
        current.pop_back();
    return current;
}

int32 volumeType(long magic)
{
    switch (magic)
    {
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
        return SystemVolumeInfo::kMemoryDisk;
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case kCifsMagic:
    case kSmb2Magic:
        return SystemVolumeInfo::kRemote;
    case ISOFS_SUPER_MAGIC:
        return SystemVolumeInfo::kOpticalDrive;
    default:
        return SystemVolumeInfo::kLocal;
    }
}

} // namespace

PlainDesktopFileServices& PlainDesktopFileServices::instance()
{
    static auto* services = new PlainDesktopFileServices;
    return *services;
}

tresult PlainDesktopFileServices::moveToTrash(const char*)
{
    return kNotImplemented;
}

tresult PlainDesktopFileServices::getVolumeInfo(SystemVolumeInfo& info, const char* nativePath)
{
    info = SystemVolumeInfo();
    if (!nativePath || nativePath[0] != '/')
        return kResultFailed;
    struct stat status;
    struct statvfs sizes;
    struct statfs kind;
    if (stat(nativePath, &status) != 0 || statvfs(nativePath, &sizes) != 0 || statfs(nativePath, &kind) != 0)
        return kResultFailed;
    info.type = volumeType(long(kind.f_type));
    info.totalBytes = int64(sizes.f_blocks) * int64(sizes.f_frsize);
    info.freeBytes = int64(sizes.f_bavail) * int64(sizes.f_frsize);
    copyText(info.mountPath, SystemVolumeInfo::kMountPathSize, findMountPath(nativePath, status.st_dev));
    return kResultOk;
}

IDesktopFileServices& GetDesktopFileServices()
{
    IDesktopFileServices* services = installed.load();
    return services ? *services : PlainDesktopFileServices::instance();
}

void SetDesktopFileServices(IDesktopFileServices* services)
{
    installed.store(services);
}

} // namespace Zyk
