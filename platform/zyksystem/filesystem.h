// The system library's IFileSystem and its file streams. Internal; reached through
// GetFileSystem.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/ifilesystem.h"

#include <string>

namespace Zyk
{

// A stream over an open file descriptor, which it closes when the last reference goes.
class FileStream final : public RefCounted<IFileStream>
{
public:
    explicit FileStream(int descriptor) : descriptor(descriptor) {}

    // Also answers IStream, the part every reader and writer takes.
    tresult queryInterface(const UIDBytes& iid, void** object) override;

    int32 read(void* buffer, int32 size) override;
    int32 write(const void* buffer, int32 size) override;
    int64 tell() override;
    bool isSeekable() override { return true; }
    int64 seek(int64 offset, int32 mode) override;
    tresult sync() override;

private:
    int descriptor;

    ~FileStream();
};

class FileSystem final : public Uncounted<IFileSystem>
{
public:
    // Never destroyed: modules may still open and remove files while the process ends.
    static FileSystem& instance();

    IStream* openStream(const SystemUrl& url, int32 mode) override;
    bool fileExists(const SystemUrl& url) override;
    tresult removeFile(const SystemUrl& url, int32 flags) override;
    tresult removeFolder(const SystemUrl& url, int32 flags) override;
    tresult createFolder(const SystemUrl& url) override;
    tresult renameFile(const SystemUrl& url, const char* newName, int32 flags) override;
    tresult moveFile(const SystemUrl& destination, const SystemUrl& source, int32 flags) override;
    tresult copyFile(const SystemUrl& destination, const SystemUrl& source, int32 flags) override;
    bool isCaseSensitive() override { return true; }
    tresult getNativePath(char* buffer, int32 size, const SystemUrl& url) override;
    tresult newIterator(IFileIterator*& iterator, const SystemUrl& folder) override;
    tresult getFileInfo(FileInfo& info, const SystemUrl& url) override;

    // The native path of a URL; false when it names nothing (unknown scheme or host, a
    // confined path that climbs, a path longer than the system allows).
    static bool resolve(std::string& path, const SystemUrl& url);
    // The open(2) flags of an open mode (kOpenRead, kOpenWrite, kOpenCreate); -1 for a mode
    // that neither reads nor writes, or creates without writing.
    static int openFlags(int32 mode);
    // A stream that takes over an open descriptor; null (the descriptor closed, errno set)
    // for -1 or a folder.
    static IFileStream* streamOnFile(int descriptor);
    // Files a stream creates start with these permissions, narrowed by the umask.
    static constexpr int kNewFileMode = 0666;
    // Folders made on the way to a new file: the owner's only, as the XDG rules ask.
    static constexpr int kNewFolderMode = 0700;

private:
    // A member of a mounted package copied into a file (packages hold no folders to copy).
    tresult copyOutOfPackage(const SystemUrl& destination, const SystemUrl& source, int32 flags);
    // kRemoveToTrash: through the desktop's file services.
    static tresult moveToTrash(const std::string& path);
};

} // namespace Zyk
