// GioDesktopFileServices: the desktop's file services (idesktopfiles.h) on GIO. Moving to the
// trash is g_file_trash, which lays the user's trash out as every freedesktop desktop does
// ($XDG_DATA_HOME/Trash with files/ and info/*.trashinfo, or a volume's own .Trash-<uid>).
// A volume is what the plain form reads from the file system, completed from GIO: the file
// system's type and whether it is remote, and from the volume monitor the mount's name as the
// label and whether its drive is removable.
//
// Process-wide, never destroyed; the trash on any thread, volumes on the main thread.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/idesktopfiles.h"

namespace Zyk
{

class GioDesktopFileServices final : public Uncounted<IDesktopFileServices>
{
public:
    static GioDesktopFileServices& instance();

    tresult moveToTrash(const char* nativePath) override;
    tresult getVolumeInfo(SystemVolumeInfo& info, const char* nativePath) override;

private:
    // The form installed before this one, which reads what the file system itself tells.
    IDesktopFileServices* plain = nullptr;

    friend void UseGioDesktopFileServices();
};

// Installs the GIO form as the process's desktop file services (SetDesktopFileServices). GLib
// reads HOME and XDG_DATA_HOME once, on its first use: a test sets them before.
void UseGioDesktopFileServices();

} // namespace Zyk
