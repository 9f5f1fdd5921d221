// PackageInfo: the description of a package, kept in its member "metainfo.xml" as an XML
// archive under the root name "MetaInformation": a persistent attribute list. Besides its
// entries it may carry resources, further objects stored as members of the same package; each
// is announced in the list by an entry (its key) that names its member.
//
// Saving queues "metainfo.xml" before any resource, so it is always the package's first member
// that this description writes. Its content is written when the package is written out, so
// entries set after the queueing (the data member a preset names) still reach the file.
//
// An ordinary reference-counted object of its owner's thread.
#pragma once

#include "framework/core/archives/persistentattributes.h"
#include "framework/core/containers/objectlist.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/cstring.h"

namespace Zyk
{

class ArchiveHandler;
struct IStorable;

class PackageResource : public Object
{
    ZYK_DECLARE_CLASS(PackageResource, Object)

public:
    PackageResource() = default;
    // data: retained (null allowed).
    PackageResource(const CString& key, const String& path, IStorable* data);
    // Key and path copied, data shared.
    PackageResource(const PackageResource& other);

    Object* clone() const override { return new PackageResource(*this); }

    const CString& getKey() const { return key; }
    const String& getPath() const { return path; }
    IStorable* getData() const { return data.get(); }

private:
    MutableCString key;
    String path;
    SharedPtr<IStorable> data;
};

class PackageInfo : public PersistentAttributes
{
    ZYK_DECLARE_CLASS(PackageInfo, PersistentAttributes)

public:
    static constexpr const char* kMemberName = "metainfo.xml";
    static constexpr const char* kRootName = "MetaInformation";

    PackageInfo();
    // Copies every entry of the list; no resources.
    explicit PackageInfo(const IAttributes& entries);
    // Copies the entries and clones every resource.
    PackageInfo(const PackageInfo& other);

    Object* clone() const override { return new PackageInfo(*this); }

    // Announces data as the member path under key (the entry key = path) and keeps it to be
    // saved and loaded with the package. The new resource belongs to this list.
    PackageResource* addResource(const CString& key, const String& path, IStorable* data);
    const ObjectList& getResources() const { return resources; }

    // Reads the entries from "metainfo.xml" (replacing them), then fills every resource that
    // has a data object from its member. The answer is whether "metainfo.xml" loaded; a
    // resource that fails only warns.
    bool loadFromPackage(ArchiveHandler& package);
    // Queues "metainfo.xml", then every resource whose object names a file format. The answer
    // is whether "metainfo.xml" was queued; a resource that names no format is left out.
    bool saveToPackage(ArchiveHandler& package);

private:
    ObjectList resources;

    // Reads "metainfo.xml" when it has the writer's flat form; false (nothing changed) when
    // it has not or cannot be read, and loadFromPackage reads it through the XML archive.
    bool loadFlatDescription(ArchiveHandler& package);
};

} // namespace Zyk
