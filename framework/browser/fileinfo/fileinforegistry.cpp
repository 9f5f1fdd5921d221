/*
 * Chooses and makes the component that describes a URL. The added factories get the first say, and
 * the first one to return an object ends the search; the built-in components follow, picked by the
 * kind of location.
 */
#include "framework/browser/fileinfo/fileinforegistry.h"

#include "framework/browser/fileinfo/fileinfocomponents.h"
#include "framework/browser/files/volumeinfo.h"
#include "framework/core/files/url.h"
#include "framework/core/objects/kernel.h"

namespace Zyk
{

tresult FileInfoFactory::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IFileInfoFactory, iid, object)
    return Object::queryInterface(iid, object);
}

FileInfoRegistry& FileInfoRegistry::instance()
{
    // The initializer runs once, on the first call. The kernel is given the object, and the static
    // pointer just refers to it.
    static FileInfoRegistry* registry = []
    {
        auto* made = new FileInfoRegistry;
        Kernel::instance().addObject(made);
        return made;
    }();
    return *registry;
}

tresult FileInfoRegistry::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IFileInfoFactory, iid, object)
    return Object::queryInterface(iid, object);
}

void FileInfoRegistry::addFactory(FileInfoFactory* factory)
{
    // Null is ignored. The reference is adopted without another retain, so the caller must not
    // release it afterwards.
    if (factory)
        factories.push_back(SharedPtr<FileInfoFactory>::adopt(factory));
}

IFileInfo* FileInfoRegistry::createFileInfo(const IUrl& url)
{
    // Factories are local-only until told otherwise, so by default they are passed over for a URL
    // that is not a native path.
    const bool local = url.isNativePath();
    for (const SharedPtr<FileInfoFactory>& factory : factories)
        if (local || !factory->isLocalOnly())
            if (IFileInfo* made = factory->createFileInfo(url))
                return made;
    SharedPtr<StandardFileInfo> info;
    switch (classifyLocation(url))
    {
    case kVolumeRootLocation:
        info = SharedPtr<StandardFileInfo>::adopt(new VolumeInfoComponent);
        break;
    case kPackageRootLocation:
        info = SharedPtr<StandardFileInfo>::adopt(new PackageVolumeInfo);
        break;
    default:
        info = SharedPtr<StandardFileInfo>::adopt(new StandardFileInfo);
    }
    // Filled before it is handed out. The class was chosen by the same classification that the
    // volume classes test in setFile.
    info->setFile(url);
    // The holder gives up its reference, which passes to the caller.
    return static_cast<IFileInfo*>(info.detach());
}

} // namespace Zyk
