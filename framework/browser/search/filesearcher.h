// FileSearcher: the search of a folder of the file system. It walks the folder below the
// description's location, sub-folders included, and reports every file and folder whose name
// (with extension) the description matches, as its Url. Dot-files and their folders stay out,
// as they do in the folder listings. Links to folders are followed, but each folder is entered
// once, whatever path leads to it.
//
// Made on the main thread for one search; find runs on the search thread and reads only the
// description, which does not change while it runs.
#pragma once

#include "framework/core/objects/unknown.h"
#include "framework/module/isearch.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

class FileSearcher : public Unknown, public ISearcher
{
public:
    // Folders deeper than this below the location are not entered: links lead elsewhere
    // without looping, but a chain of them may still take the search far from where the user
    // asked it to look.
    static constexpr int32 kMaxFolderDepth = 64;

    // description is retained.
    explicit FileSearcher(ISearchDescription& description);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    // kResultOk when the walk ended, kResultAborted once progress says it was canceled; a
    // folder that cannot be read is passed over.
    tresult find(ISearchResultSink& sink, IProgressNotify* progress) override;

private:
    SharedPtr<ISearchDescription> description;
};

} // namespace Zyk
