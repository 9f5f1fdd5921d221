/*
 * Carries out file and folder work on system URLs. The operations turn a URL into a native path
 * with resolve, which knows the protocols file, resource and local and keeps the last two below
 * their root folder, and then call the system on that path. Opening, existence tests, listings,
 * file info and the source of a copy first look for package URLs and hand those to PackageHandler.
 * Failures come back as result codes, null or false. GetFileSystem gives callers this
 * implementation unless SetFileSystem has installed another.
 */
#include "platform/zyksystem/filesystem.h"

#include "platform/base/sharedptr.h"
#include "platform/zyksystem/confinedpath.h"
#include "platform/zyksystem/fileutilities.h"
#include "platform/zyksystem/idesktopfiles.h"
#include "platform/zyksystem/installedfilesystem.h"
#include "platform/zyksystem/packagehandler.h"
#include "platform/zyksystem/safefilewriter.h"
#include "platform/zyksystem/systeminfo.h"
#include "platform/zyksystem/zyksystem.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zyk
{

namespace
{

struct LocalFolder
{
    const char* host;
    uint32 code;
};

// Hosts of "local" URLs and the system folders they stand for; the comparison is exact, including
// case.
const LocalFolder kLocalFolders[] = {
    {"$appsettings", ISystem::kAppSettingsFolder}, {"$altappsettings", ISystem::kAltAppSettingsFolder},
    {"$settings", ISystem::kSettingsFolder},       {"$appsupport", ISystem::kAppSupportFolder},
    {"$content", ISystem::kContentFolder},
};

// Joins with exactly one "/" between the parts: "/opt/app" and "skins/a" give "/opt/app/skins/a".
// An empty relative path gives the root itself. A path that is not confined, such as "../a", is
// refused before the output is touched.
bool joinBelow(std::string& path, const std::string& root, const char* relative)
{
    if (!isConfinedPath(relative))
        return false;
    path = root;
    if (*relative)
    {
        if (path.empty() || path.back() != '/')
            path += '/';
        path += relative;
    }
    return true;
}

bool localFolder(std::string& root, const char* host)
{
    for (const LocalFolder& folder : kLocalFolders)
        if (std::strcmp(folder.host, host) == 0)
            return SystemInfo::instance().getFolder(root, folder.code);
    return false;
}

// True for "/", "//" and also for the empty path, so callers that refuse root paths refuse an
// empty one as well.
bool isRootPath(const std::string& path)
{
    return path.find_first_not_of('/') == std::string::npos;
}

bool isDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// lstat looks at the name itself, so a symbolic link that leads nowhere still counts as existing
// and is not overwritten by mistake.
bool existsAnything(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Creates the folders above path that are missing.
bool makeParentFolders(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    // A path directly below "/" or without a slash has no parent to make; this also ends the
    // recursion.
    if (slash == 0 || slash == std::string::npos)
        return true;
    std::string folder = path.substr(0, slash);
    if (isDirectory(folder))
        return true;
    if (!makeParentFolders(folder))
        return false;
    // Another process may have made the folder since the test above, so EEXIST is success if a
    // folder is what stands there.
    return mkdir(folder.c_str(), FileSystem::kNewFolderMode) == 0 || (errno == EEXIST && isDirectory(folder));
}

// A single path segment, so that a new name cannot move an item into another folder.
bool isPlainName(const char* name)
{
    return name && *name && !std::strchr(name, '/') && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0 && std::strlen(name) <= NAME_MAX;
}

// Copies a regular file; the destination is created new unless replacing is allowed. A file
// that is replaced gets the copy whole or not at all: the copy is written beside it under a
// hidden name and renamed over it once complete, so a copy that fails midway (a full disk, a
// source that cannot be read) leaves the old file as it was.
bool copyRegularFile(const std::string& destination, const std::string& source, bool replace)
{
    int input = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0)
        return false;
    // The type is taken from the open descriptor and not from the path, so it describes the very
    // file that is read below.
    struct stat info;
    if (fstat(input, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(input);
        return false;
    }
    std::string written = destination;
    int output = -1;
    if (replace)
    {
        const std::size_t slash = destination.rfind('/');
        const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
        // "/a/b.txt" is written as "/a/.b.txt.copy-XXXXXX", where mkostemp fills in the last six
        // characters. Staying in the same folder keeps the final rename within one file system.
        written = destination.substr(0, nameStart) + "." + destination.substr(nameStart) + ".copy-XXXXXX";
        output = mkostemp(written.data(), O_CLOEXEC);
        // mkostemp creates the file for its owner alone, so the source's permission bits are set
        // explicitly.
        if (output >= 0 && fchmod(output, info.st_mode & 0777) != 0)
        {
            close(output);
            unlink(written.c_str());
            output = -1;
        }
    }
    else
    {
        // O_EXCL fails if the name exists by now, even as a symbolic link. The cleanup at the end
        // therefore removes only a file this call has made.
        output = open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);
    }
    if (output < 0)
    {
        close(input);
        return false;
    }
    char chunk[64 * 1024];
    bool ok = true;
    for (;;)
    {
        ssize_t count = read(input, chunk, sizeof(chunk));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
        {
            ok = count == 0;
            break;
        }
        // write may take fewer bytes than offered, so the rest of the chunk is offered again from
        // where it stopped.
        for (ssize_t done = 0; ok && done < count;)
        {
            ssize_t wrote = write(output, chunk + done, std::size_t(count - done));
            if (wrote < 0 && errno == EINTR)
                continue;
            ok = wrote > 0;
            done += wrote > 0 ? wrote : 0;
        }
        if (!ok)
            break;
    }
    close(input);
    // Closing can report a write error that was held back until now, so it must succeed before the
    // rename puts the copy in place.
    if (close(output) != 0)
        ok = false;
    if (ok && replace && rename(written.c_str(), destination.c_str()) != 0)
        ok = false;
    // Without replace, written is the destination itself; with it, the hidden file beside it.
    // Either way the partial copy goes.
    if (!ok)
        unlink(written.c_str());
    return ok;
}

// Reads the folder through its own descriptor; readdir's error is told apart from the end by
// errno, which is cleared before each call.
class FolderIterator final : public RefCounted<IFileIterator>
{
public:
    // Takes over the open folder, which the destructor closes.
    FolderIterator(DIR* folder) : folder(folder) {}

    // Gives kResultFalse at the end and kResultFailed on a read error. The name points into
    // readdir's own storage, so a caller must copy it to keep it beyond the next call.
    tresult next(const char*& name, int32& type) override
    {
        for (;;)
        {
            errno = 0;
            const dirent* entry = readdir(folder);
            if (!entry)
                return errno == 0 ? kResultFalse : kResultFailed;
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            bool isFolder = entry->d_type == DT_DIR;
            // Links and file systems that give no type: ask for what the name leads to.
            if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)
            {
                // Flag 0 makes fstatat follow links, so a link to a folder is listed as a folder.
                // The lookup is relative to the open folder and needs no path.
                struct stat info;
                if (fstatat(dirfd(folder), entry->d_name, &info, 0) != 0)
                    continue; // a link that leads nowhere is no entry
                isFolder = S_ISDIR(info.st_mode);
            }
            name = entry->d_name;
            type = isFolder ? kFolderEntry : kFileEntry;
            return kResultOk;
        }
    }

    // Device and inode together identify the folder whatever path led to it, so a caller walking a
    // tree can recognise one it has already visited.
    tresult getFolderIdentity(FolderIdentity& identity) override
    {
        struct stat info;
        if (fstat(dirfd(folder), &info) != 0)
            return kResultFailed;
        identity.device = uint64(info.st_dev);
        identity.inode = uint64(info.st_ino);
        return kResultOk;
    }

private:
    DIR* folder;

    ~FolderIterator() { closedir(folder); }
};

} // namespace

tresult FileStream::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IStream, iid, object)
    return RefCounted::queryInterface(iid, object);
}

// The stream owns its descriptor from construction on.
FileStream::~FileStream()
{
    close(descriptor);
}

// Repeats short reads until size bytes are there. The end of the file and an error both stop the
// loop, and the result is the count read so far.
int32 FileStream::read(void* buffer, int32 size)
{
    if (!buffer || size <= 0)
        return 0;
    int32 total = 0;
    while (total < size)
    {
        ssize_t count = ::read(descriptor, static_cast<char*>(buffer) + total, std::size_t(size - total));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        total += int32(count);
    }
    return total;
}

// Writes the full size or returns -1; part of the data may already be in the file then, and the
// position has moved with it.
int32 FileStream::write(const void* buffer, int32 size)
{
    if (size <= 0)
        return 0;
    if (!buffer)
        return -1;
    int32 total = 0;
    while (total < size)
    {
        ssize_t count =
            ::write(descriptor, static_cast<const char*>(buffer) + total, std::size_t(size - total));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return -1;
        total += int32(count);
    }
    return total;
}

int64 FileStream::tell()
{
    return int64(lseek(descriptor, 0, SEEK_CUR));
}

// A mode other than current or end counts from the start. A seek that fails leaves the position
// alone, and the result is that unchanged position.
int64 FileStream::seek(int64 offset, int32 mode)
{
    int whence = mode == kSeekCur ? SEEK_CUR : mode == kSeekEnd ? SEEK_END : SEEK_SET;
    off_t position = lseek(descriptor, off_t(offset), whence);
    return position < 0 ? tell() : int64(position);
}

tresult FileStream::sync()
{
    return fsync(descriptor) == 0 ? kResultOk : kResultFailed;
}

FileSystem& FileSystem::instance()
{
    static FileSystem* fileSystem = new FileSystem;
    return *fileSystem;
}

// Null parts of the URL count as empty, and an unknown protocol is refused. The output may already
// have been written to when the result is false, so callers use it only on success.
bool FileSystem::resolve(std::string& path, const SystemUrl& url)
{
    const char* protocol = url.protocol ? url.protocol : "";
    const char* host = url.host ? url.host : "";
    const char* relative = url.path ? url.path : "";
    std::string root;
    if (std::strcmp(protocol, "file") == 0)
    {
        if (*host && strcasecmp(host, "localhost") != 0)
            return false;
        // The path gets its leading slash whether or not the URL has one: "a/b" and "/a/b" both
        // give "/a/b".
        path.assign(1, '/'); // not = "/": GCC 12 reports a false -Wrestrict there (bug 105329)
        path += relative[0] == '/' ? relative + 1 : relative;
    }
    else if (std::strcmp(protocol, "resource") == 0)
    {
        if (!SystemInfo::getResourceFolder(root) || !joinBelow(path, root, relative))
            return false;
    }
    else if (std::strcmp(protocol, "local") == 0)
    {
        if (!localFolder(root, host) || !joinBelow(path, root, relative))
            return false;
    }
    else
        return false;
    // Without the trailing slash of a folder URL, the last "/" in the path stands before the
    // item's own name, which makeParentFolders and renameFile rely on.
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // PATH_MAX counts the terminating NUL, hence less than and not equal.
    return path.size() < PATH_MAX && path.find('\0') == std::string::npos;
}

tresult FileSystem::getNativePath(char* buffer, int32 size, const SystemUrl& url)
{
    std::string path;
    if (!resolve(path, url))
    {
        copyText(buffer, size, {});
        return kResultFailed;
    }
    return copyText(buffer, size, path);
}

// Gives -1 for a mode that neither reads nor writes, and for create without write. Write alone
// needs an existing file and keeps its content; write with create makes the file or empties it.
int FileSystem::openFlags(int32 mode)
{
    if (!(mode & (kOpenRead | kOpenWrite)) || ((mode & kOpenCreate) && !(mode & kOpenWrite)))
        return -1;
    int flags = O_CLOEXEC;
    if ((mode & kOpenRead) && (mode & kOpenWrite))
        flags |= O_RDWR;
    else
        flags |= (mode & kOpenWrite) ? O_WRONLY : O_RDONLY;
    if (mode & kOpenCreate)
        flags |= O_CREAT | O_TRUNC;
    return flags;
}

// Takes over the descriptor: it ends up in the stream or is closed here. A negative one gives null
// with errno as the failed open left it.
IFileStream* FileSystem::streamOnFile(int descriptor)
{
    if (descriptor < 0)
        return nullptr;
    struct stat info;
    int error = 0;
    // Linux opens a folder for reading without complaint, so folders are turned away here. close
    // may change errno, so the reason is saved first and set again afterwards.
    if (fstat(descriptor, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    if (error)
    {
        close(descriptor);
        errno = error;
        return nullptr;
    }
    return new FileStream(descriptor);
}

IStream* FileSystem::openStream(const SystemUrl& url, int32 mode)
{
    if (PackageHandler::isPackageUrl(url))
        return PackageHandler::instance().openStream(url, mode);
    std::string path;
    const int flags = openFlags(mode);
    // Mode and URL are checked before parent folders are made, so a refused call leaves no new
    // folders behind.
    if (flags < 0 || !resolve(path, url))
        return nullptr;
    if ((mode & kOpenCreate) && !makeParentFolders(path))
        return nullptr;
    return streamOnFile(open(path.c_str(), flags, kNewFileMode));
}

bool FileSystem::fileExists(const SystemUrl& url)
{
    if (PackageHandler::isPackageUrl(url))
        return PackageHandler::instance().fileExists(url);
    std::string path;
    if (!resolve(path, url))
        return false;
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return false;
    // The URL's type must fit what is found: a folder does not exist under a file URL, nor a file
    // under a folder URL. Links count as what they lead to.
    return url.type == SystemUrl::kFolder ? S_ISDIR(info.st_mode) : !S_ISDIR(info.st_mode);
}

tresult FileSystem::removeFile(const SystemUrl& url, int32 flags)
{
    std::string path;
    if (!resolve(path, url))
        return kResultFailed;
    if (flags & kRemoveToTrash)
        return moveToTrash(path);
    // unlink takes away a symbolic link itself and not its target, and it refuses folders.
    return unlink(path.c_str()) == 0 ? kResultOk : kResultFailed;
}

tresult FileSystem::createFolder(const SystemUrl& url)
{
    std::string path;
    if (!resolve(path, url))
        return kResultFailed;
    // resolve strips one slash; a "file" URL may end in several.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (isDirectory(path))
        return kResultOk;
    if (!makeParentFolders(path))
        return kResultFailed;
    return mkdir(path.c_str(), kNewFolderMode) == 0 || (errno == EEXIST && isDirectory(path)) ? kResultOk
                                                                                              : kResultFailed;
}

// Without kRemoveRecursive only an empty folder goes, since rmdir refuses others. The root is
// refused before the flags are looked at.
tresult FileSystem::removeFolder(const SystemUrl& url, int32 flags)
{
    std::string path;
    if (!resolve(path, url) || isRootPath(path) || !isDirectory(path))
        return kResultFailed;
    if (flags & kRemoveToTrash)
        return moveToTrash(path);
    if (flags & kRemoveRecursive)
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
        return error ? kResultFailed : kResultOk;
    }
    return rmdir(path.c_str()) == 0 ? kResultOk : kResultFailed;
}

tresult FileSystem::renameFile(const SystemUrl& url, const char* newName, int32 flags)
{
    std::string path;
    if (!isPlainName(newName) || !resolve(path, url) || isRootPath(path))
        return kResultFailed;
    // Keeps the folder part with its slash: "/a/b.txt" and the new name "c.txt" give "/a/c.txt".
    std::string target = path.substr(0, path.rfind('/') + 1) + newName;
    if (target.size() >= PATH_MAX)
        return kResultFailed;
    if (flags & kReplaceExisting)
        return ::rename(path.c_str(), target.c_str()) == 0 ? kResultOk : kResultFailed;
    // The system tests for the target and renames in one step, so a file that appears in between
    // is not replaced.
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return kResultOk;
    // File systems without RENAME_NOREPLACE: a hard link never replaces, then the old name goes.
    if ((errno == EINVAL || errno == ENOSYS) && link(path.c_str(), target.c_str()) == 0)
        return unlink(path.c_str()) == 0 ? kResultOk : kResultFailed;
    return kResultFailed;
}

// Tries a plain rename first and copies only when source and destination lie on different file
// systems, which rename reports as EXDEV.
tresult FileSystem::moveFile(const SystemUrl& destination, const SystemUrl& source, int32 flags)
{
    std::string from, to;
    if (!resolve(from, source) || !resolve(to, destination) || isRootPath(from) || !existsAnything(from))
        return kResultFailed;
    bool replace = flags & kReplaceExisting;
    if (!replace && existsAnything(to))
        return kResultFailed;
    // rename does not create folders, so the destination's parents must exist beforehand.
    if (!makeParentFolders(to))
        return kResultFailed;
    if (::rename(from.c_str(), to.c_str()) == 0)
        return kResultOk;
    if (errno != EXDEV)
        return kResultFailed;
    if (!isDirectory(from))
    {
        if (!copyRegularFile(to, from, replace))
            return kResultFailed;
        // The source goes after the copy is complete. If it cannot be removed, the result is a
        // failure and both files remain.
        return unlink(from.c_str()) == 0 ? kResultOk : kResultFailed;
    }
    // A folder to another volume: copied whole first; the source goes only once the copy is
    // complete, and a copy that breaks off is taken away again, so the folder is never lost.
    if (existsAnything(to))
        return kResultFailed;
    namespace fs = std::filesystem;
    std::error_code error;
    // Links within the folder are copied as links and not followed. The destination did not exist
    // before, so the cleanup below takes away only what this copy made.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error)
    {
        std::error_code ignored;
        fs::remove_all(to, ignored);
        return kResultFailed;
    }
    fs::remove_all(from, error);
    return error ? kResultFailed : kResultOk;
}

// An existing destination needs kReplaceExisting. A folder may not be copied onto or below itself:
// with the source "/a/b", "/a/b/c" is refused, while "/a/bc" passes because the comparison
// includes the slash.
tresult FileSystem::copyFile(const SystemUrl& destination, const SystemUrl& source, int32 flags)
{
    if (PackageHandler::isPackageUrl(source))
        return copyOutOfPackage(destination, source, flags);
    std::string from, to;
    if (!resolve(from, source) || !resolve(to, destination) || !existsAnything(from))
        return kResultFailed;
    bool replace = flags & kReplaceExisting;
    if ((!replace && existsAnything(to)) || !makeParentFolders(to))
        return kResultFailed;
    if (!isDirectory(from))
        return copyRegularFile(to, from, replace) ? kResultOk : kResultFailed;
    // A folder copied into itself would grow for ever.
    if (to == from || to.compare(0, from.size() + 1, from + "/") == 0)
        return kResultFailed;
    namespace fs = std::filesystem;
    std::error_code error;
    // When replacing, the folder is merged into an existing one: files of the same name are
    // overwritten and others in the destination stay.
    auto options = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
    if (replace)
        options |= fs::copy_options::overwrite_existing;
    fs::copy(from, to, options, error);
    return error ? kResultFailed : kResultOk;
}

tresult FileSystem::newIterator(IFileIterator*& iterator, const SystemUrl& folder)
{
    iterator = nullptr;
    if (PackageHandler::isPackageUrl(folder))
        return PackageHandler::instance().newIterator(iterator, folder);
    std::string path;
    if (!resolve(path, folder))
        return kResultFailed;
    DIR* listing = opendir(path.c_str());
    // A folder that is not there gives kResultFalse, which lets a caller tell it from one that
    // cannot be read.
    if (!listing)
        return errno == ENOENT || errno == ENOTDIR ? kResultFalse : kResultFailed;
    iterator = new FolderIterator(listing);
    return kResultOk;
}

tresult FileSystem::getFileInfo(FileInfo& info, const SystemUrl& url)
{
    if (PackageHandler::isPackageUrl(url))
        return PackageHandler::instance().getFileInfo(info, url);
    std::string path;
    struct stat status;
    if (!resolve(path, url) || stat(path.c_str(), &status) != 0)
        return kResultFailed;
    info.flags = S_ISDIR(status.st_mode) ? FileInfo::kFolder : 0;
    // Asks the system whether this process may write, which also covers a file system mounted
    // read-only; the mode bits alone would not show that.
    if (access(path.c_str(), W_OK) != 0)
        info.flags |= FileInfo::kWriteProtected;
    info.fileSize = int64(status.st_size);
    info.modifiedSeconds = int64(status.st_mtim.tv_sec);
    // Nanoseconds are cut to whole milliseconds: 987654321 gives 987.
    info.modifiedMilliseconds = int32(status.st_mtim.tv_nsec / 1000000);
    return kResultOk;
}

// Copies a single file; a folder in a package is refused. The native path serves just the
// existence test, as the writer takes the destination URL itself.
tresult FileSystem::copyOutOfPackage(const SystemUrl& destination, const SystemUrl& source, int32 flags)
{
    std::string to;
    if (source.type == SystemUrl::kFolder || !resolve(to, destination))
        return kResultFailed;
    const bool existed = existsAnything(to);
    if (existed && !(flags & kReplaceExisting))
        return kResultFailed;
    // Opened before the writer is made, so a source that is not there leaves the destination
    // untouched. adopt takes over the reference that openStream returned.
    auto from = SharedPtr<IStream>::adopt(openStream(source, kOpenModeRead));
    if (!from)
        return kResultFailed;
    // A file it replaces stays until the copy is whole (through the process's file system, which
    // a test may have replaced to make the write fail).
    SafeFileWriter copy(destination, GetFileSystem());
    IStream* into = copy.getStream();
    if (!into || FileUtilities::instance().copyStream(*into, *from) != kResultOk)
        return kResultFailed;
    return copy.commit() ? kResultOk : kResultFailed;
}

tresult FileSystem::moveToTrash(const std::string& path)
{
    // A path the trash would take as something else ("/", an empty one) is never handed over.
    if (isRootPath(path) || !existsAnything(path))
        return kResultFailed;
    // The service's answer is passed on as it is, so with the plain services the caller gets
    // kNotImplemented and the item stays.
    return GetDesktopFileServices().moveToTrash(path.c_str());
}

namespace
{
// Null stands for the built-in FileSystem.
std::atomic<IFileSystem*> installedFileSystem{nullptr};
}

IFileSystem& GetFileSystem()
{
    IFileSystem* installed = installedFileSystem.load();
    return installed ? *installed : FileSystem::instance();
}

// The pointer is stored without taking ownership: the object must outlive its use here, and null
// brings the built-in one back.
void SetFileSystem(IFileSystem* fileSystem)
{
    installedFileSystem.store(fileSystem);
}

} // namespace Zyk
