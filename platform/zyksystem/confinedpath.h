// The one check that a relative name from outside (a skin, a document, a package member)
// stays below the folder it is resolved in. Every layer that joins such a name to a root asks
// here before it opens anything. The library exports the pointer-and-length forms, so its
// interface names no standard-library type; the text-view forms are inline.
#pragma once

#include "platform/base/export.h"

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

} // namespace Zyk
