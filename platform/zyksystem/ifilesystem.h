// The file system of the system library: streams on URLs, existence, removal, renaming,
// moving and copying. The framework's Url is not known here: callers hand over a SystemUrl,
// a plain record of UTF-8 texts that the framework's Url fills (NativeUrl in
// framework/core/url.h).
//
// Schemes:
//   "file"      an absolute path of this computer; the host is empty or "localhost".
//   "resource"  a file below the resource folder: ZYK_RESOURCE_DIR when set, else the folder
//               "resources" beside the executable. The host (a module identifier) is ignored.
//   "local"     a file below a system folder named by the host: "$appsettings" ('Apps'),
//               "$altappsettings" ('xAps'), "$settings" ('Sett'), "$appsupport" ('Supp'),
//               "$content" ('Cont'); see isystem.h.
// Paths of "resource" and "local" URLs come from names that others wrote (skins, packages,
// documents): a path with an empty, "." or ".." segment names nothing there.
//
// Process-wide and thread-safe; the caller does not release it.
#pragma once

#include "platform/base/istream.h"

namespace Zyk
{

// A URL as the system library reads it. Texts are UTF-8 and never null; the path has its
// segments separated by "/" and, as a URL keeps it, no leading "/".
struct SystemUrl
{
    enum Type : int32
    {
        kFile = 1,
        kFolder = 2
    };

    const char* protocol = "";
    const char* host = "";
    const char* path = "";
    int32 type = kFile;
};

// A stream on a file of the file system. Closed when its last reference goes.
struct IFileStream : IStream
{
    // Hands what was written to the disk (fsync); for the safe write of a document before it
    // replaces the old one.
    virtual tresult sync() = 0;

    // {5C0E8A43-2B7D-4F61-9E13-7A4D2C6B8F05}
    ZYK_DECLARE_IID(0x5C0E8A43, 0x2B7D, 0x4F61, 0x9E, 0x13, 0x7A, 0x4D, 0x2C, 0x6B, 0x8F, 0x05)
};

// What the file system tells of a file or folder.
struct FileInfo
{
    // Bits of flags.
    static constexpr int32 kFolder = 2;
    // This user may not change it (write into it, for a folder).
    static constexpr int32 kWriteProtected = 4;

    int32 flags = 0;
    int64 fileSize = 0;
    // The last change of the content: seconds since 1970-01-01 UTC and the milliseconds within.
    int64 modifiedSeconds = 0;
    int32 modifiedMilliseconds = 0;
};

// Which folder a listing reads, whatever path led there: two paths to one folder (through a
// link, say) give equal identities.
struct FolderIdentity
{
    uint64 device = 0;
    uint64 inode = 0;
};

// The entries of one folder, in no particular order, without "." and "..". One thread at a time.
struct IFileIterator : IUnknown
{
    enum EntryType : int32
    {
        kFileEntry = SystemUrl::kFile,
        kFolderEntry = SystemUrl::kFolder
    };

    // kResultOk with the next entry's name (UTF-8, valid until the next call) and type;
    // kResultFalse after the last; kResultFailed when reading the folder broke off (an I/O
    // error), after which the entries seen so far are not the whole folder.
    virtual tresult next(const char*& name, int32& type) = 0;
    // kResultOk with the identity of the folder being listed (the one opened, not one a path
    // names later); kResultFalse where folders have none: those inside a package, which holds
    // no links.
    virtual tresult getFolderIdentity(FolderIdentity& identity) = 0;

    // {8B3E5F17-2C64-4D9A-A0B1-6E7F4C2D9A38}
    ZYK_DECLARE_IID(0x8B3E5F17, 0x2C64, 0x4D9A, 0xA0, 0xB1, 0x6E, 0x7F, 0x4C, 0x2D, 0x9A, 0x38)
};

// A walk down a folder tree that lists each folder once. Links to folders are followed, but a
// folder the walk has entered already, by whatever path, is not entered again: a link that
// leads back up (a -> .) ends there rather than making the tree endless, and two links to one
// folder list it once. Made by CreateFolderWalk (zyksystem.h) for one walk; one thread at a
// time.
struct IFolderWalk : IUnknown
{
    // Lists the folder as the file system's newIterator does, unless this walk has entered it
    // before: kResultOk with a new iterator (one reference for the caller); kResultFalse when
    // no folder is there or it was entered before (either way there is nothing new to list);
    // kResultFailed when it cannot be read.
    virtual tresult enter(IFileIterator*& iterator, const SystemUrl& folder) = 0;

    // {3D7A1C52-8E49-4F06-B2D8-5C1E7F0A9B63}
    ZYK_DECLARE_IID(0x3D7A1C52, 0x8E49, 0x4F06, 0xB2, 0xD8, 0x5C, 0x1E, 0x7F, 0x0A, 0x9B, 0x63)
};

struct IFileSystem : IUnknown
{
    // Bits of an open mode.
    enum OpenFlags : int32
    {
        kOpenWrite = 1 << 0,
        kOpenRead = 1 << 1,
        kOpenShareRead = 1 << 2,
        // Creates the file (emptying one that exists) and the folders above it that are missing.
        kOpenCreate = 1 << 4,
    };
    static constexpr int32 kOpenModeRead = kOpenRead | kOpenShareRead;             // 6
    static constexpr int32 kOpenModeCreate = kOpenCreate | kOpenRead | kOpenWrite; // 19
    // removeFolder: also remove what the folder holds (symbolic links are removed, never
    // followed). removeFile ignores it.
    static constexpr int32 kRemoveRecursive = 2;
    // removeFile, removeFolder: move the item into the desktop's trash (idesktopfiles.h) rather
    // than remove it; fails where there is no trash or the move fails, and the item stays.
    static constexpr int32 kRemoveToTrash = 4;
    // renameFile, moveFile, copyFile: replace an existing target (a rename replaces it
    // atomically). Without it an existing target makes the operation fail.
    static constexpr int32 kReplaceExisting = 1;

    // A new stream (one reference for the caller) or null: the file does not exist (reading),
    // cannot be created, is a folder, or the URL names nothing (see the schemes above).
    virtual IStream* openStream(const SystemUrl& url, int32 mode) = 0;
    // A file URL exists when something that is not a folder is there; a folder URL when a
    // folder is there.
    virtual bool fileExists(const SystemUrl& url) = 0;
    virtual tresult removeFile(const SystemUrl& url, int32 flags) = 0;
    // Fails for a folder that is not empty unless kRemoveRecursive is set, and for a root path.
    virtual tresult removeFolder(const SystemUrl& url, int32 flags) = 0;
    // Makes the folder and the folders above it that are missing; kResultOk when the folder is
    // there afterwards (also when it was before).
    virtual tresult createFolder(const SystemUrl& url) = 0;
    // Renames within the same folder. newName (UTF-8) must be a plain name: not empty, no
    // "/", not "." or "..".
    virtual tresult renameFile(const SystemUrl& url, const char* newName, int32 flags) = 0;
    // destination names the new location itself, not the folder that receives it. Across file
    // systems a file is copied and then removed.
    virtual tresult moveFile(const SystemUrl& destination, const SystemUrl& source, int32 flags) = 0;
    // Copies a file, or a folder with everything in it.
    virtual tresult copyFile(const SystemUrl& destination, const SystemUrl& source, int32 flags) = 0;
    // Whether names differ by case (true on Linux).
    virtual bool isCaseSensitive() = 0;
    // The absolute native path (UTF-8, terminated) that a URL names. kResultFailed when the
    // URL names nothing or when the path does not fit into size bytes (it is never cut).
    virtual tresult getNativePath(char* buffer, int32 size, const SystemUrl& url) = 0;
    // Lists a folder: kResultOk with a new iterator (one reference for the caller);
    // kResultFalse when no folder is there (it is gone); kResultFailed when a folder may be
    // there but cannot be read (permissions, an I/O error, a share that does not answer), so
    // that a caller never takes an unreadable folder for an empty one.
    virtual tresult newIterator(IFileIterator*& iterator, const SystemUrl& folder) = 0;
    // The size, modification time and folder flag of what the URL names; kResultFailed when
    // nothing is there.
    virtual tresult getFileInfo(FileInfo& info, const SystemUrl& url) = 0;

    // {9E1B5D72-4C38-4A0F-B6E9-2F7C1D8A3E64}
    ZYK_DECLARE_IID(0x9E1B5D72, 0x4C38, 0x4A0F, 0xB6, 0xE9, 0x2F, 0x7C, 0x1D, 0x8A, 0x3E, 0x64)
};

} // namespace Zyk
