// The one check that a relative name from outside (a skin, a document, a package member, a
// peer's request) stays below the folder it is resolved in. Every layer that joins such a name
// to a root asks here before it opens anything. The library exports the pointer-and-length forms, so its
// interface names no standard-library type; the text-view forms are inline.
#pragma once

#include "platform/base/export.h"
#include "platform/zyksystem/ifilesystem.h"

#include <cstddef>
#include <string_view>

namespace Zyk
{

// A path below a root may not leave it: no empty, "." or ".." segment (a trailing "/" aside),
// so an absolute path (leading "/") is refused too. The empty path names the root itself.
ZYKSYSTEM_API bool isConfinedPath(const char* path, size_t length);
inline bool isConfinedPath(std::string_view path)
{
    return isConfinedPath(path.data(), path.size());
}

// A member name of a package, which may have been written on any system: a confined path that
// is not empty, holds no "\" (a Windows separator, so "..\x" would climb there), no NUL and no
// drive letter ("C:..." would name another volume there).
ZYKSYSTEM_API bool isConfinedMemberName(const char* name, size_t length);
inline bool isConfinedMemberName(std::string_view name)
{
    return isConfinedMemberName(name.data(), name.size());
}

// The forms for a service that keeps its folder open (root, the descriptor of a folder) and
// takes paths from outside. Each checks the path as isConfinedPath does and walks it one
// segment at a time with openat(O_NOFOLLOW | O_DIRECTORY) from root, so no symbolic link is
// followed, not even one made between two requests or while it walks: what they open lies
// below root. On failure errno says why: EINVAL for a path that is not confined (or empty
// where an item must be named), ELOOP for a symbolic link on the way or at the end, ENOTDIR
// for a segment on the way that is no folder, others as openat answers them.

// The folder holding the last segment of a non-empty path, a new descriptor that the caller
// closes, with leaf set to the offset at which the last segment begins; -1 on failure. With
// create, folders missing on the way are made.
ZYKSYSTEM_API int openConfinedParent(int root, const char* path, size_t length, bool create, size_t* leaf);
// The folder a path names (the empty path: root itself), a new descriptor; -1 on failure.
ZYKSYSTEM_API int openConfinedFolder(int root, const char* path, size_t length);
// A new stream on the file a non-empty path names, opened with an IFileSystem open mode
// (kOpenCreate creates or empties it and makes the folders missing on the way); null on
// failure, and for a folder (EISDIR).
ZYKSYSTEM_API IFileStream* openConfinedStream(int root, const char* path, size_t length, int32 mode);

} // namespace Zyk
