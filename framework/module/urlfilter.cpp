/*
 * Answers interface queries by trying the class's own interface before its base's, and matches a
 * URL by settling null, then folders, then comparing its file type with the collected ones.
 */
#include "framework/module/urlfilter.h"

#include "framework/core/files/url.h"

#include <algorithm>

namespace Zyk
{

tresult UrlFilter::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IUrlFilter, iid, object)
    return Unknown::queryInterface(iid, object);
}

tresult FileTypeFilter::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IFileTypeCollector, iid, object)
    return UrlFilter::queryInterface(iid, object);
}

bool FileTypeFilter::matches(const IUrl* url) const
{
    if (!url)
        return false;
    if (url->getType() == IUrl::kFolder)
        return acceptFolders;
    // Folders never get here, so their names' endings do not count. With nothing collected, no
    // file matches.
    const FileType& type = url->getFileType();
    return std::any_of(fileTypes.begin(), fileTypes.end(), [&type](const FileType& t) { return t == type; });
}

bool FileTypeFilter::addFileType(const FileType& fileType)
{
    fileTypes.push_back(fileType);
    return true;
}

} // namespace Zyk
