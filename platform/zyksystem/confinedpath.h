// The one check that a relative name from outside (a skin, a document, a package member)
// stays below the folder it is resolved in. Every layer that joins such a name to a root asks
// here before it opens anything.
#pragma once

#include "platform/base/export.h"

#include <string_view>

namespace Zyk
{

// A path below a root may not leave it: no empty, "." or ".." segment (a trailing "/" aside),
// so an absolute path (leading "/") is refused too. The empty path names the root itself.
ZYKSYSTEM_API bool isConfinedPath(std::string_view path);

// A member name of a package, which may have been written on any system: a confined path that
// is not empty, holds no "\" (a Windows separator, so "..\x" would climb there), no NUL and no
// drive letter ("C:..." would name another volume there).
ZYKSYSTEM_API bool isConfinedMemberName(std::string_view name);

} // namespace Zyk
