/*
 * Keeps the list of mounted packages and answers file system calls on package URLs, with the URL's
 * host naming the mount and its path the member. The empty URL stands for the list itself, shown
 * as a folder with one folder per mount. Calls that touch the list hold the lock, including while
 * they pass on to the package's own file system. Mounting and unmounting announce the change only
 * after the lock is released. Through this handler packages are read-only.
 */
#include "platform/zyksystem/packagehandler.h"

#include "platform/zyksystem/iatomtable.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <cstring>

namespace Zyk
{

namespace
{

// "PackagesChanged", without arguments.
class PackagesChanged final : public RefCounted<IMessage>
{
public:
    const CString& getID() const override
    {
        static const CString id("PackagesChanged");
        return id;
    }
    int32 getArgCount() const override { return 0; }
    const Variant& getArg(int32) const override
    {
        static const Variant none{};
        return none;
    }
};

// The list of mounted packages: one folder per package, made in one go under the lock.
class MountIterator final : public RefCounted<IFileIterator>
{
public:
    std::vector<std::string> names;

    tresult next(const char*& name, int32& type) override
    {
        if (position >= names.size())
            return kResultFalse;
        // The pointer refers to this iterator's own copy of the name, so it stays valid after an
        // unmount, for as long as the iterator lives.
        name = names[position++].c_str();
        type = kFolderEntry;
        return kResultOk;
    }
    tresult getFolderIdentity(FolderIdentity&) override { return kResultFalse; }

private:
    std::size_t position = 0;
};

bool isPackageList(const SystemUrl& url)
{
    return !*url.host && !*url.path;
}

} // namespace

PackageHandler& PackageHandler::instance()
{
    // The handler is created on first use and never deleted, so code that runs during program exit
    // can still reach it.
    static PackageHandler* handler = new PackageHandler;
    return *handler;
}

bool PackageHandler::isPackageUrl(const SystemUrl& url)
{
    return url.protocol && std::strcmp(url.protocol, kProtocol) == 0;
}

tresult PackageHandler::openPackage(IPackageFile** package, const SystemUrl& url)
{
    return OpenPackageFile(package, url, IPackageFile::kRead, nullptr);
}

// The caller must hold the lock, also for as long as it uses the returned pointer: adding or
// erasing a mount can move the entries.
PackageHandler::Mount* PackageHandler::find(const char* name)
{
    for (Mount& mount : mounts)
        if (mount.name == name)
            return &mount;
    return nullptr;
}

tresult PackageHandler::mountPackage(IPackageFile* package, const char* name, int32 options)
{
    // The name serves as the host of a URL, so it must not be empty or contain a slash. A package
    // that answers IDeferredStreamWriter is still being written and has no members to read.
    if (!package || !name || !*name || std::strchr(name, '/') || package->getState() != IPackageFile::kOpen ||
        UnknownPtr<IDeferredStreamWriter>(package->getFileSystem()))
        return kResultFailed;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Name and package must both be new to the list: a package holds a single ID, so a second
        // mount would break the URLs of the first.
        if (find(name) || std::any_of(mounts.begin(), mounts.end(),
                                      [&](const Mount& mount) { return mount.package.get() == package; }))
            return kResultFailed;
        package->setPackageID(name);
        mounts.push_back({name, SharedPtr<IPackageFile>(package), options});
    }
    // Sent after the lock is released, since the mutex is not recursive and a receiver that called
    // back into the handler under it would block.
    signalChanged();
    return kResultOk;
}

tresult PackageHandler::unmountPackage(IPackageFile* package)
{
    SharedPtr<IPackageFile> gone; // released after the lock
    {
        std::lock_guard<std::mutex> guard(lock);
        auto found = std::find_if(mounts.begin(), mounts.end(),
                                  [&](const Mount& mount) { return mount.package.get() == package; });
        if (found == mounts.end())
            return kResultFalse;
        // Taking the reference out first means that erasing the entry cannot destroy the package
        // while the lock is held.
        gone = std::move(found->package);
        mounts.erase(found);
    }
    signalChanged();
    return kResultOk;
}

tresult PackageHandler::findPackage(IPackageFile** package, int32* options, const char* name)
{
    if (!package)
        return kResultFailed;
    std::lock_guard<std::mutex> guard(lock);
    // The caller receives a reference of its own and must release it; the package then stays alive
    // even if it is unmounted meanwhile. An unknown or null name gives a null package and options
    // of 0.
    const Mount* mount = name ? find(name) : nullptr;
    *package = mount ? SharedPtr<IPackageFile>(mount->package).detach() : nullptr;
    if (options)
        *options = mount ? mount->options : 0;
    return mount ? kResultOk : kResultFalse;
}

IStream* PackageHandler::openStream(const SystemUrl& url, int32 mode)
{
    if ((mode & IFileSystem::kOpenWrite) || isPackageList(url))
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    Mount* mount = find(url.host);
    // The package compares the host with its ID again, which matches because mountPackage set the
    // ID to the mount name.
    return mount ? mount->package->getFileSystem()->openStream(url, mode) : nullptr;
}

bool PackageHandler::fileExists(const SystemUrl& url)
{
    std::lock_guard<std::mutex> guard(lock);
    if (isPackageList(url))
        return url.type == SystemUrl::kFolder;
    Mount* mount = find(url.host);
    if (!mount)
        return false;
    if (!*url.path)
        return url.type == SystemUrl::kFolder;
    IFileSystem& members = *mount->package->getFileSystem();
    if (url.type != SystemUrl::kFolder)
        return members.fileExists(url);
    FileInfo info;
    // Folders go through getFileInfo, because a folder may exist only through the names below it,
    // and PackageFile::fileExists looks for an exact entry.
    return members.getFileInfo(info, url) == kResultOk && (info.flags & FileInfo::kFolder);
}

tresult PackageHandler::newIterator(IFileIterator*& iterator, const SystemUrl& folder)
{
    iterator = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (isPackageList(folder))
    {
        auto listing = SharedPtr<MountIterator>::adopt(new MountIterator);
        // The names are copied under the lock, so the listing shows the mounts of this moment and
        // is not disturbed by later changes.
        for (const Mount& mount : mounts)
            listing->names.push_back(mount.name);
        iterator = listing.detach();
        return kResultOk;
    }
    Mount* mount = find(folder.host);
    return mount ? mount->package->getFileSystem()->newIterator(iterator, folder) : kResultFalse;
}

tresult PackageHandler::getFileInfo(FileInfo& info, const SystemUrl& url)
{
    std::lock_guard<std::mutex> guard(lock);
    info = FileInfo();
    if (isPackageList(url) || (!*url.path && find(url.host)))
    {
        info.flags = FileInfo::kFolder | FileInfo::kWriteProtected;
        return kResultOk;
    }
    Mount* mount = find(url.host);
    if (!mount || mount->package->getFileSystem()->getFileInfo(info, url) != kResultOk)
        return kResultFailed;
    // Added after the package's call, because PackageFile::getFileInfo resets the whole record
    // before filling it.
    info.flags |= FileInfo::kWriteProtected;
    return kResultOk;
}

void PackageHandler::signalChanged()
{
    IAtom* atom = GetAtomTable().createAtom(kAtomName);
    if (!atom)
        return;
    atom->deferSignal(new PackagesChanged);
    atom->release();
}

IPackageHandler& GetPackageHandler()
{
    return PackageHandler::instance();
}

} // namespace Zyk
