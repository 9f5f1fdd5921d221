/*
 * Opens files and folders below a root descriptor from a relative path, in two stages. The text is
 * checked first, which refuses empty, "." and ".." segments as well as NUL bytes. Then walk opens
 * the folders one segment at a time, holding only the current one, so that a symbolic link on the
 * way fails instead of being followed. Descriptors returned to the caller are new ones that it
 * must close, and a failure leaves its reason in errno.
 */
#include "platform/zyksystem/confinedpath.h"

#include "platform/zyksystem/filesystem.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Zyk
{

bool isConfinedPath(const char* text, size_t length)
{
    const std::string_view path(text, length);
    std::string_view rest(path);
    // Just one trailing "/" is dropped: "a/b/" passes, but "a//" still ends in an empty segment
    // and fails, as does "/a" with its empty first segment. An empty path or "/" alone passes and
    // stands for the root itself.
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    if (rest.empty())
        return true;
    for (;;)
    {
        std::size_t slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        rest.remove_prefix(slash + 1);
    }
}

bool isConfinedMemberName(const char* text, size_t length)
{
    const std::string_view name(text, length);
    if (name.empty() || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return false;
    // Only a letter followed by a colon in second place counts as a drive, so "C:x" is refused and
    // "ab:c" passes.
    const bool driveLetter = name.size() >= 2 && name[1] == ':' &&
                             ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    return !driveLetter && isConfinedPath(name);
}

namespace
{

constexpr int kWalkFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The path without its trailing "/", when it is confined; errno EINVAL otherwise.
bool confinedText(std::string_view& path, const char* text, size_t length)
{
    path = std::string_view(text, length);
    if (!isConfinedPath(path) || path.find('\0') != std::string_view::npos)
    {
        errno = EINVAL;
        return false;
    }
    if (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    return true;
}

// Opens the folder segment below folder without following a link; with create, makes it first
// when it is missing.
int openSegment(int folder, const std::string& segment, bool create)
{
    int descriptor = ::openat(folder, segment.c_str(), kWalkFlags);
    if (descriptor < 0 && errno == ENOENT && create)
    {
        // Someone else may make the folder between the two calls, so EEXIST is no failure here;
        // the second openat decides whether what stands there can be walked.
        if (::mkdirat(folder, segment.c_str(), FileSystem::kNewFolderMode) != 0 && errno != EEXIST)
            return -1;
        descriptor = ::openat(folder, segment.c_str(), kWalkFlags);
    }
    // O_DIRECTORY answers ENOTDIR for a link before O_NOFOLLOW answers ELOOP: tell a link apart.
    if (descriptor < 0 && errno == ENOTDIR)
    {
        struct stat info;
        const bool link =
            ::fstatat(folder, segment.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
        // Set in both cases, since fstatat may have overwritten errno.
        errno = link ? ELOOP : ENOTDIR;
    }
    return descriptor;
}

// Walks the segments of path before offset end from root; a new descriptor or -1.
int walk(int root, std::string_view path, size_t end, bool create)
{
    // Opens the root anew, so the loop can close each folder it leaves without closing the
    // caller's descriptor. With end 0 this new descriptor is the result.
    int folder = ::openat(root, ".", kWalkFlags);
    size_t start = 0;
    while (folder >= 0 && start < end)
    {
        // For "a/b/c" with end 3, the first round opens "a" and sets start to 2; the second finds
        // the slash at 3, opens "b" and sets start to 4, which ends the loop.
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos || slash > end)
            slash = end;
        const int next = openSegment(folder, std::string(path.substr(start, slash - start)), create);
        // Saved because close may change errno, and the caller needs the reason openSegment
        // failed.
        const int error = errno;
        ::close(folder);
        errno = error;
        folder = next;
        start = slash + 1;
    }
    return folder;
}

// The folder holding the last segment of a confined, non-empty path without a trailing "/",
// with last set to where that segment begins; a new descriptor or -1.
int openParent(int root, std::string_view path, bool create, size_t& last)
{
    if (path.empty())
    {
        errno = EINVAL;
        return -1;
    }
    const size_t slash = path.rfind('/');
    // "a/b.txt" gives last 2 and walks "a"; "b.txt" gives last 0 and walks nothing, so the parent
    // is the root.
    last = slash == std::string_view::npos ? 0 : slash + 1;
    return walk(root, path, slash == std::string_view::npos ? 0 : slash, create);
}

} // namespace

int openConfinedParent(int root, const char* text, size_t length, bool create, size_t* leaf)
{
    std::string_view path;
    size_t last = 0;
    if (!confinedText(path, text, length))
        return -1;
    const int folder = openParent(root, path, create, last);
    // The offset counts from the start of text and is written only on success. The last segment
    // itself is neither opened nor checked for being a link.
    if (folder >= 0 && leaf)
        *leaf = last;
    return folder;
}

int openConfinedFolder(int root, const char* text, size_t length)
{
    std::string_view path;
    if (!confinedText(path, text, length))
        return -1;
    return walk(root, path, path.size(), false);
}

IFileStream* openConfinedStream(int root, const char* text, size_t length, int32 mode)
{
    std::string_view path;
    size_t last = 0;
    const int flags = FileSystem::openFlags(mode);
    // An unusable mode is refused before walk can create folders.
    if (flags < 0)
        errno = EINVAL;
    if (flags < 0 || !confinedText(path, text, length))
        return nullptr;
    const int folder = openParent(root, path, mode & IFileSystem::kOpenCreate, last);
    if (folder < 0)
        return nullptr;
    // walk covers only the parents, so the last segment needs its own O_NOFOLLOW.
    const int file = ::openat(folder, std::string(path.substr(last)).c_str(), flags | O_NOFOLLOW,
                              FileSystem::kNewFileMode);
    const int error = errno;
    ::close(folder);
    errno = error;
    return FileSystem::streamOnFile(file);
}

} // namespace Zyk
