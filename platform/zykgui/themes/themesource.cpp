/*
 * Serves a theme's files from a folder or from a package through one interface. The two open
 * functions check the location and return the matching source, or null, so the caller can try one
 * after the other. Reads and existence tests pass a path through isConfinedPath before it reaches
 * a file system. Both kinds sort their listings, so the order does not depend on how the directory
 * or the package stores its entries.
 */
#include "platform/zykgui/themes/themesource.h"

#include "platform/zyksystem/confinedpath.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/ipackagefile.h"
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
        // This test must come before the join: std::filesystem drops the left side of "/" when the
        // right side is absolute, so root would no longer apply.
        if (!isConfinedPath(path))
            return false;
        std::error_code error;
        const std::filesystem::path file = root / path;
        if (!std::filesystem::is_regular_file(file, error))
            return false;
        const auto size = std::filesystem::file_size(file, error);
        // The size is checked before the buffer grows, so an oversized file costs no memory.
        // Exactly kMaxFileBytes still passes.
        if (error || size > uint64(kMaxFileBytes))
            return false;
        std::ifstream in(file, std::ios::binary);
        bytes.resize(size_t(size));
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
        // The error_code forms report failure without throwing. For a missing folder the loop does
        // not run, and the list comes back empty.
        for (std::filesystem::directory_iterator it(root / folder, error), end; !error && it != end;
             it.increment(error))
            if (it->is_regular_file(error))
                names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string describe() const override { return root.string(); }

private:
    std::filesystem::path root;
};

// The members of a package file, read through the package's own file system.
class PackageSource final : public ThemeSource
{
public:
    PackageSource(SharedPtr<IPackageFile> package, std::string name)
        : package(std::move(package)), name(std::move(name))
    {
    }
    // The body runs before the members are released, so the package is closed while this source
    // still holds its reference.
    ~PackageSource() override { package->close(); }

    bool readFile(const std::string& path, std::vector<uint8>& bytes) override
    {
        bytes.clear();
        if (!isConfinedPath(path))
            return false;
        SharedPtr<IStream> stream = SharedPtr<IStream>::adopt(
            package->getFileSystem()->openStream(memberUrl(path), IFileSystem::kOpenModeRead));
        if (!stream)
            return false;
        uint8 buffer[16384];
        for (int32 n; (n = stream->read(buffer, sizeof(buffer))) > 0;)
        {
            // The size is counted as the data arrives, before each block is added. With full
            // blocks of 16384 bytes, 4096 of them reach the limit of 64 MiB exactly and pass; one
            // more byte makes the read fail.
            if (int64(bytes.size()) + n > kMaxFileBytes)
                return false;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return true;
    }

    bool fileExists(const std::string& path) override
    {
        return isConfinedPath(path) && package->getFileSystem()->fileExists(memberUrl(path));
    }

    std::vector<std::string> listFiles(const std::string& folder) override
    {
        std::vector<std::string> names;
        const std::string prefix = folder + "/";
        char buffer[4096];
        for (int32 i = 0; i < package->countMembers(); ++i)
        {
            if (!package->getMemberName(i, buffer, sizeof(buffer)))
                continue;
            const std::string member = buffer;
            // Keeps only direct children. For the folder "forms" the prefix is "forms/":
            // "forms/a.xml" is listed as "a.xml", "forms/sub/b.xml" is left out for its second
            // slash, and an entry named just "forms/" is left out because nothing follows the
            // prefix.
            if (member.rfind(prefix, 0) == 0 && member.size() > prefix.size() &&
                member.find('/', prefix.size()) == std::string::npos)
                names.push_back(member.substr(prefix.size()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string describe() const override { return name; }

private:
    static SystemUrl memberUrl(const std::string& path)
    {
        SystemUrl url;
        url.path = path.c_str();
        return url;
    }

    SharedPtr<IPackageFile> package;
    std::string name;
};

} // namespace

bool ThemeSource::isConfinedPath(const std::string& path)
{
    // The rules of package member names hold for folders too, so a theme loads alike from both.
    return isConfinedMemberName(path);
}

// Null for anything but an existing directory; ThemeManager::loadTheme relies on this to go on and
// try the location as a package.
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

SharedPtr<ThemeSource> ThemeSource::openPackage(const SystemUrl& url, std::string& error)
{
    IPackageFile* opened = nullptr;
    char reason[512] = {};
    if (OpenPackageFile(&opened, url, IPackageFile::kRead, nullptr, reason, sizeof(reason)) != kResultOk ||
        !opened)
    {
        error = reason;
        return nullptr;
    }
    SharedPtr<IPackageFile> package = SharedPtr<IPackageFile>::adopt(opened);
    char path[4096];
    // The native path is wanted only for describe, so failing to get it does not fail the open;
    // the URL's path then serves as the name.
    const bool named = GetFileSystem().getNativePath(path, sizeof(path), url) == kResultOk;
    return SharedPtr<ThemeSource>::adopt(new PackageSource(std::move(package), named ? path : url.path));
}

} // namespace Zyk
