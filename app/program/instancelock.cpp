/*
 * Takes and drops a lock on a file: acquire settles on a folder, makes it where needed, turns the
 * id into a file name, opens that file and asks for the lock without waiting. The lock counts as
 * held exactly while descriptor is non-negative, so it is set last, after the steps that can fail.
 * A lock refused and a folder or file that does not work give different results, since only the
 * first shows another holder.
 */
#include "app/program/instancelock.h"

#include "platform/base/gccstringwarnings.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Zyk
{

namespace
{

constexpr int kPathBytes = 4096;
constexpr mode_t kFolderMode = 0700;

void warn(const std::string& text)
{
    DebugPrintCString(("### Warning: " + text + "\n").c_str());
}

// Makes the folder and those above it that are missing.
bool makeFolders(const std::string& folder)
{
    // Starting at 1 skips the root slash. For "/run/a" the cut at index 4 makes "/run", and the
    // end of the string makes "/run/a".
    for (size_t at = 1; at <= folder.size(); ++at)
    {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), kFolderMode) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace

std::string InstanceLock::getFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return runtime;
    std::vector<char> buffer(kPathBytes);
    if (GetSystem().getLocation(buffer.data(), int32(buffer.size()), ISystem::kAltAppSettingsFolder) !=
        kResultOk)
        return std::string();
    return buffer.data();
}

ZYK_BEGIN_GCC12_STRING_BUILDING
std::string InstanceLock::getFileName(const char* applicationId)
{
    std::string name = applicationId ? applicationId : "";
    bool onlyDots = true;
    for (char& c : name)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == '_';
        if (!plain)
            c = '_';
        onlyDots = onlyDots && c == '.';
    }
    // An empty id also leaves onlyDots true and gives "_.lock"; ".." gives "_...lock", and "a/b"
    // gives "a_b.lock".
    if (onlyDots)
        name.insert(0, "_");
    return name + kExtension;
}
ZYK_END_GCC12_STRING_BUILDING

InstanceLock::Result InstanceLock::acquire(const char* applicationId)
{
    // Two separate opens of one file conflict under flock even within a process, so a second
    // attempt would be refused by this object's own lock.
    if (isHeld())
        return kAcquired;
    const std::string folder = getFolder();
    if (folder.empty() || !makeFolders(folder))
    {
        warn("no folder for the instance lock: " + folder);
        return kUnavailable;
    }
    path = folder + "/" + getFileName(applicationId);
    int fd = -1;
    do
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        warn("cannot open the instance lock " + path + ": " + std::strerror(errno));
        return kUnavailable;
    }
    int result = -1;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        // close may overwrite errno, so it is saved first.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return kHeldElsewhere;
        warn("cannot lock " + path + ": " + std::strerror(error));
        return kUnavailable;
    }
    descriptor = fd;
    return kAcquired;
}

void InstanceLock::release()
{
    if (descriptor < 0)
        return;
    // Closing the descriptor drops the lock; the file stays for the next instance.
    ::close(descriptor);
    descriptor = -1;
}

} // namespace Zyk
