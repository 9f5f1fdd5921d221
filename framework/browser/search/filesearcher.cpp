/*
 * Walks a folder tree with an explicit stack and hands the sink the url of each entry whose name
 * the description matches. A matching folder is a hit itself and is still searched. Cancelling is
 * polled per entry; hits already handed over are not taken back.
 */
#include "framework/browser/search/filesearcher.h"

#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <utility>
#include <vector>

namespace Zyk
{

FileSearcher::FileSearcher(ISearchDescription& description) : description(&description) {}

tresult FileSearcher::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ISearcher, iid, object)
    return Unknown::queryInterface(iid, object);
}

tresult FileSearcher::find(ISearchResultSink& sink, IProgressNotify* progress)
{
    const IUrl* location = description->getLocation();
    // A missing, empty or non-folder location ends as a successful search without hits.
    if (!location || location->isEmpty() || location->getType() != IUrl::kFolder)
        return kResultOk;
    // Depth first without recursion; each folder with its depth below the location. The walk
    // enters each folder once, so links that lead back up give no hit twice.
    auto walk = SharedPtr<IFolderWalk>::adopt(CreateFolderWalk(GetFileSystem()));
    std::vector<std::pair<Url, int32>> pending{{Url(*location), 0}};
    while (!pending.empty())
    {
        // Moved out first, since pop_back destroys the element and later pushes may reallocate the
        // vector.
        auto [folder, depth] = std::move(pending.back());
        pending.pop_back();
        IFileIterator* iterator = nullptr;
        // A folder that cannot be entered is skipped and the search goes on.
        if (walk->enter(iterator, NativeUrl(folder)) != kResultOk || !iterator)
            continue;
        const char* name = nullptr;
        int32 type = 0;
        while (iterator->next(name, type) == kResultOk)
        {
            if (progress && progress->isCanceled())
            {
                iterator->release();
                return kResultAborted;
            }
            // Also keeps "." and ".." out; a dot folder's contents are never searched.
            if (name[0] == '.')
                continue;
            const bool isFolder = type == IFileIterator::kFolderEntry;
            const String entryName = String::fromUTF8(name);
            Url entry(folder);
            entry.descend(entryName, isFolder ? IUrl::kFolder : IUrl::kFile);
            if (description->matches(entryName))
                sink.addResult(static_cast<IUrl*>(new Url(entry)));
            // With a limit of 3, folders at depths 0 to 2 are entered; one at depth 3 can only be
            // a hit.
            if (isFolder && depth + 1 < kMaxFolderDepth)
                pending.emplace_back(std::move(entry), depth + 1);
        }
        iterator->release();
    }
    return kResultOk;
}

} // namespace Zyk
