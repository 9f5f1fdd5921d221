/*
 * Moves files to the trash through GIO and describes the volume a path lies on. It is installed
 * over the desktop file services already in place and keeps those for the first step of a volume
 * query, so installation has to come before any such query. The description is then refined from
 * the file system's attributes and last from the volume monitor, each step overwriting what it
 * knows better.
 */
#include "platform/zyksystem/gio/giodesktopfiles.h"

#include "platform/zyksystem/zyksystem.h"

#include <gio/gio.h>

#include <cstring>
#include <memory>
#include <string>

namespace Zyk
{

namespace
{

// unique_ptr calls its deleter only for a non-null pointer, so a null result from GIO can be held
// in these wrappers as it is.
struct ObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct FreeText
{
    void operator()(char* text) const { g_free(text); }
};
using GText = std::unique_ptr<char, FreeText>;

struct FreeError
{
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, FreeError>;

struct FreeMounts
{
    // The monitor hands over the list together with a reference on each mount, so both the list
    // nodes and the mounts are released.
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using GMountList = std::unique_ptr<GList, FreeMounts>;

// size must be at least 1, for the terminator. Text that does not fit is cut between UTF-8
// characters: "abcé" takes five bytes, so with size 5 the cut at 4 would split the "é" and moves
// back to 3, leaving "abc".
void copyText(char* buffer, int32 size, const char* text)
{
    std::size_t length = std::strlen(text);
    if (length >= std::size_t(size))
    {
        length = std::size_t(size - 1);
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
}

bool isOpticalFileSystem(const char* type)
{
    return std::strcmp(type, "iso9660") == 0 || std::strcmp(type, "udf") == 0;
}

// The volume monitor's mount at mountPath: its name becomes the label, and a drive that can be
// taken out makes the volume removable.
void readMonitor(SystemVolumeInfo& info)
{
    GObjectPtr<GVolumeMonitor> monitor(g_volume_monitor_get());
    GMountList mounts(g_volume_monitor_get_mounts(monitor.get()));
    for (GList* each = mounts.get(); each; each = each->next)
    {
        GMount* mount = G_MOUNT(each->data);
        GObjectPtr<GFile> root(g_mount_get_root(mount));
        GText path(root ? g_file_get_path(root.get()) : nullptr);
        // The match is exact text against the mountPath filled in earlier. A mount without a local
        // path gives null and is passed over.
        if (!path || std::strcmp(path.get(), info.mountPath) != 0)
            continue;
        GText name(g_mount_get_name(mount));
        if (name)
            copyText(info.label, SystemVolumeInfo::kLabelSize, name.get());
        GObjectPtr<GDrive> drive(g_mount_get_drive(mount));
        // A mount need not have a drive. An optical type found from the file system is kept, since
        // it says more than removable.
        if (drive && info.type != SystemVolumeInfo::kOpticalDrive &&
            (g_drive_is_removable(drive.get()) || g_drive_is_media_removable(drive.get())))
            info.type = SystemVolumeInfo::kRemovableDrive;
        return;
    }
}

} // namespace

GioDesktopFileServices& GioDesktopFileServices::instance()
{
    static auto* services = new GioDesktopFileServices;
    return *services;
}

tresult GioDesktopFileServices::moveToTrash(const char* nativePath)
{
    if (!nativePath || nativePath[0] != '/')
        return kResultFailed;
    GObjectPtr<GFile> file(g_file_new_for_path(nativePath));
    GError* failure = nullptr;
    if (g_file_trash(file.get(), nullptr, &failure))
        return kResultOk;
    GErrorPtr error(failure);
    // A location that does not support trashing is reported apart from an attempt that failed, so
    // the caller can tell the two cases.
    return error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED) ? kNotImplemented
                                                                                       : kResultFailed;
}

tresult GioDesktopFileServices::getVolumeInfo(SystemVolumeInfo& info, const char* nativePath)
{
    // plain stays null until UseGioDesktopFileServices has run. Its answer comes first because it
    // supplies the mountPath that readMonitor searches by.
    if (!plain || plain->getVolumeInfo(info, nativePath) != kResultOk)
        return kResultFailed;
    GObjectPtr<GFile> file(g_file_new_for_path(nativePath));
    // No error is collected: if the query fails, system is null and the values from plain stand.
    GObjectPtr<GFileInfo> system(g_file_query_filesystem_info(
        file.get(), G_FILE_ATTRIBUTE_FILESYSTEM_TYPE "," G_FILE_ATTRIBUTE_FILESYSTEM_REMOTE, nullptr,
        nullptr));
    if (system)
    {
        if (const char* type =
                g_file_info_get_attribute_string(system.get(), G_FILE_ATTRIBUTE_FILESYSTEM_TYPE))
        {
            copyText(info.name, SystemVolumeInfo::kNameSize, type);
            if (isOpticalFileSystem(type))
                info.type = SystemVolumeInfo::kOpticalDrive;
        }
        // Checked after the optical test, so a remote file system ends up as kRemote whatever its
        // type. A missing attribute reads as false.
        if (g_file_info_get_attribute_boolean(system.get(), G_FILE_ATTRIBUTE_FILESYSTEM_REMOTE))
            info.type = SystemVolumeInfo::kRemote;
    }
    readMonitor(info);
    return kResultOk;
}

void UseGioDesktopFileServices()
{
    GioDesktopFileServices& services = GioDesktopFileServices::instance();
    // On a second call plain would otherwise be set to this same object, and getVolumeInfo would
    // call itself without end.
    if (&GetDesktopFileServices() == &services)
        return;
    // The earlier services are fetched before being replaced, and plain is set before this object
    // can be reached through GetDesktopFileServices.
    services.plain = &GetDesktopFileServices();
    SetDesktopFileServices(&services);
}

} // namespace Zyk
