// The system library's IFolderWalk: the folders a walk has entered, by device and inode.
// Internal; made by CreateFolderWalk.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/ifilesystem.h"

#include <set>
#include <utility>

namespace Zyk
{

class FolderWalk final : public RefCounted<IFolderWalk>
{
public:
    // fileSystem lists the folders; it outlives the walk (the system's never goes).
    explicit FolderWalk(IFileSystem& fileSystem) : fileSystem(fileSystem) {}

    tresult enter(IFileIterator*& iterator, const SystemUrl& folder) override;

private:
    IFileSystem& fileSystem;
    std::set<std::pair<uint64, uint64>> entered;
};

} // namespace Zyk
