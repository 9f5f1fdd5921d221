// FileUtils: questions about files and folders that the browsers and the preset system share.
// Any thread.
#pragma once

namespace Zyk
{

struct IUrl;

class FileUtils
{
public:
    // A folder on disk that is not a package: a package is a file of this system (a zip file),
    // so every existing folder of the file system is a plain one.
    static bool isPlainFolder(const IUrl& url);
};

} // namespace Zyk
