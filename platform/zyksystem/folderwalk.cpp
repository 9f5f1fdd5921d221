#include "platform/zyksystem/folderwalk.h"

#include "platform/base/sharedptr.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

tresult FolderWalk::enter(IFileIterator*& iterator, const SystemUrl& folder)
{
    iterator = nullptr;
    IFileIterator* opened = nullptr;
    const tresult result = fileSystem.newIterator(opened, folder);
    auto listing = SharedPtr<IFileIterator>::adopt(opened);
    if (result != kResultOk)
        return result;
    if (!listing)
        return kResultFailed;
    // The folder is known by what was opened, so a link changed between naming and opening
    // cannot slip a folder in twice.
    // A folder that cannot tell which it is might be one entered already: it counts as unread.
    FolderIdentity identity;
    const tresult known = listing->getFolderIdentity(identity);
    if (known == kResultOk && !entered.emplace(identity.device, identity.inode).second)
        return kResultFalse;
    if (known != kResultOk && known != kResultFalse)
        return kResultFailed;
    iterator = listing.detach();
    return kResultOk;
}

IFolderWalk* CreateFolderWalk(IFileSystem& fileSystem)
{
    return new FolderWalk(fileSystem);
}

} // namespace Zyk
