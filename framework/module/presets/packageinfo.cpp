#include "framework/module/presets/packageinfo.h"

#include "framework/core/archives/storableobject.h"
#include "framework/core/files/filetype.h"
#include "framework/module/tasks/archivehandler.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(PackageResource, Object)

PackageResource::PackageResource(const CString& key, const String& path, IStorable* data)
    : key(key), path(path), data(data)
{
}

PackageResource::PackageResource(const PackageResource& other)
    : Object(other), key(other.key), path(other.path), data(other.data)
{
}

ZYK_DEFINE_CLASS(PackageInfo, PersistentAttributes)

PackageInfo::PackageInfo()
{
    resources.setOwnsObjects(true);
}

PackageInfo::PackageInfo(const IAttributes& entries) : PackageInfo()
{
    copyFrom(entries);
}

PackageInfo::PackageInfo(const PackageInfo& other) : PersistentAttributes(other)
{
    resources.setOwnsObjects(true);
    for (int32 i = 0, count = other.resources.count(); i < count; ++i)
        resources.add(other.resources.at(i)->clone());
}

PackageResource* PackageInfo::addResource(const CString& key, const String& path, IStorable* data)
{
    auto* resource = new PackageResource(key, path, data);
    setAttribute(key, Variant(path), 0);
    resources.add(resource);
    return resource;
}

bool PackageInfo::loadFromPackage(ArchiveHandler& package)
{
    const bool loaded = package.loadObject(String(kMemberName), kRootName, *this);
    for (int32 i = 0, count = resources.count(); i < count; ++i)
    {
        const auto* resource = static_cast<const PackageResource*>(resources.at(i));
        if (resource->getData())
            package.loadStream(resource->getPath(), *resource->getData());
    }
    return loaded;
}

bool PackageInfo::saveToPackage(ArchiveHandler& package)
{
    if (!package.addSaveTask(String(kMemberName), kRootName, *this))
        return false;
    for (int32 i = 0, count = resources.count(); i < count; ++i)
    {
        const auto* resource = static_cast<const PackageResource*>(resources.at(i));
        FileType format;
        if (resource->getData() && resource->getData()->getFormat(format))
            package.addObjectSaveTask(resource->getPath(), *resource->getData());
    }
    return true;
}

} // namespace Zyk
