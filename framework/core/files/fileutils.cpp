#include "framework/core/files/fileutils.h"

#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

bool FileUtils::isPlainFolder(const IUrl& url)
{
    // Asked as a folder whatever the URL says, since a file's URL may name a folder on disk.
    Url folder(url);
    folder.setPath(url.getPath(), IUrl::kFolder);
    return !folder.getPath().isEmpty() && GetFileSystem().fileExists(NativeUrl(folder));
}

} // namespace Zyk
