/*
 * Serves theme files from a folder on disk. openFolder resolves a URL to a native path and returns
 * a source rooted there; reading, testing and listing then take relative paths, which
 * isConfinedPath checks before they are joined to the root. Failures come back as false, null or
 * an empty list, as the file system queries report through error codes.
 */
#include "platform/zykgui/themesource.h"

#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace Zyk
{

namespace
{

class FolderSource final : public ThemeSource
{
public:
    explicit FolderSource(std::filesystem::path root) : root(std::move(root)) {}

    bool readFile(const std::string& path, std::vector<uint8>& bytes) override
    {
        bytes.clear();
        if (!isConfinedPath(path))
            return false;
        std::error_code error;
        const std::filesystem::path file = root / path;
        if (!std::filesystem::is_regular_file(file, error))
            return false;
        const auto size = std::filesystem::file_size(file, error);
        // Checked before the resize, so an oversized file allocates nothing.
        if (error || size > uint64(kMaxFileBytes))
            return false;
        std::ifstream in(file, std::ios::binary);
        bytes.resize(size_t(size));
        // Fails if the file did not open or has become shorter; bytes is already resized by then,
        // so only the return value tells whether the contents count.
        return bool(in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)));
    }

    bool fileExists(const std::string& path) override
    {
        std::error_code error;
        return isConfinedPath(path) && std::filesystem::is_regular_file(root / path, error);
    }

    std::vector<std::string> listFiles(const std::string& folder) override
    {
        std::vector<std::string> names;
        if (!isConfinedPath(folder))
            return names;
        std::error_code error;
        for (std::filesystem::directory_iterator it(root / folder, error), end; !error && it != end;
             it.increment(error))
            if (it->is_regular_file(error))
                names.push_back(it->path().filename().string());
        // Directory iteration has no defined order; sorting makes the result repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string describe() const override { return root.string(); }

private:
    std::filesystem::path root;
};

} // namespace

// Walks the segments between slashes: "a/b" passes, "a/../b" fails on "..", and "a//b" and "a/"
// fail on an empty segment. A leading slash is refused because joining an absolute path would
// replace the root.
bool ThemeSource::isConfinedPath(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos ||
        path.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    while (true)
    {
        const size_t end = path.find('/', start);
        const std::string segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

SharedPtr<ThemeSource> ThemeSource::openFolder(const SystemUrl& url)
{
    char buffer[4096];
    if (GetFileSystem().getNativePath(buffer, sizeof(buffer), url) != kResultOk)
        return nullptr;
    std::error_code error;
    if (!std::filesystem::is_directory(buffer, error))
        return nullptr;
    return SharedPtr<ThemeSource>::adopt(new FolderSource(buffer));
}

} // namespace Zyk
