// The system library's package handler (ipackagehandler.h) and the file system's "package"
// scheme. Internal; reached through GetPackageHandler and GetFileSystem.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/ipackagehandler.h"

#include <mutex>
#include <string>
#include <vector>

namespace Zyk
{

class PackageHandler final : public Uncounted<IPackageHandler>
{
public:
    // Never destroyed, like the file system that routes to it.
    static PackageHandler& instance();

    static constexpr const char* kProtocol = "package";
    static constexpr const char* kAtomName = "Zyk.PackageHandler";
    static bool isPackageUrl(const SystemUrl& url);

    tresult openPackage(IPackageFile** package, const SystemUrl& url) override;
    tresult mountPackage(IPackageFile* package, const char* name, int32 options) override;
    tresult unmountPackage(IPackageFile* package) override;
    tresult findPackage(IPackageFile** package, int32* options, const char* name) override;

    // The file system's operations on "package" URLs (ifilesystem.h); reading only.
    IStream* openStream(const SystemUrl& url, int32 mode);
    bool fileExists(const SystemUrl& url);
    tresult newIterator(IFileIterator*& iterator, const SystemUrl& folder);
    tresult getFileInfo(FileInfo& info, const SystemUrl& url);

private:
    struct Mount
    {
        std::string name;
        SharedPtr<IPackageFile> package;
        int32 options = 0;
    };
    // Held for the whole of each read: a package reads its members through one zip handle,
    // which two threads may not share.
    std::mutex lock;
    std::vector<Mount> mounts;

    // Under the lock: the mount a URL's host names, or null.
    Mount* find(const char* name);
    static void signalChanged();
};

} // namespace Zyk
