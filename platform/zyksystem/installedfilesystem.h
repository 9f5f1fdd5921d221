// Puts another file system in the place of the process's (GetFileSystem answers it) until null
// brings the system library's own back. Tests use it to make the file system fail where a user's
// would (a full disk, a stream that stops taking bytes) and watch what the program keeps.
// The installed object is not held: it must live while it is installed. Install it while no
// other thread uses the file system.
#pragma once

#include "platform/base/export.h"

namespace Zyk
{

struct IFileSystem;

ZYKSYSTEM_API void SetFileSystem(IFileSystem* fileSystem);

} // namespace Zyk
