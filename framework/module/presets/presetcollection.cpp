/*
 * Writes and reads a preset whose state is split over several package members, with a part list
 * naming the member of each part. A store or restore sets currentPackage and then calls the
 * target, which calls back through addPart, getPart and openPartStream; SubPreset finds the
 * running transfer through the same pointer. Outside a transfer, reading opens the package again
 * for a single part or stream, while writing is refused.
 */
#include "framework/module/presets/presetcollection.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storableobject.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/objects/debug.h"
#include "framework/module/binaryarchive.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "framework/module/tasks/archivehandler.h"
#include "framework/module/tasks/multiprogress.h"
#include "platform/zyksystem/ifileutilities.h"
#include "platform/zyksystem/ipackagefile.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/istring.h"

namespace Zyk
{

namespace
{

constexpr int32 kStreamGrowStepBytes = 1024;
constexpr int32 kWriteModeBits = 0x01 | 0x10;
constexpr const char* kDefaultPartPath = "Data/data";
// Keys of the description: writeDescription and readDescription must use the same ones, or the
// entry reads back as missing.
constexpr const char* kMetaInfoEntry = "metaInfo";
constexpr const char* kPartsEntry = "parts";

// The package's members have no native paths: the file utilities ask its file system.
bool makeUniqueMember(String& path, IFileSystem& members)
{
    Url url;
    url.setPath(path, IUrl::kFile);
    char name[IFileUtilities::kNameBufferSize];
    if (GetFileUtilities().makeUniqueName(name, sizeof(name), members, NativeUrl(url), false) != kResultOk)
        return false;
    url.setName(String::fromUTF8(name), IUrl::kFile);
    path = url.getPath();
    return true;
}

void warnRefusedMember(const String& path)
{
    MutableCString text(path, kEncodingUTF8);
    debugWarning("Refused preset data member \"%s\": not a member name of the package\n", text.str());
}

} // namespace

ZYK_DEFINE_CLASS_HIDDEN(PresetCollection, PresetFile)

PresetCollection::PresetCollection(const IUrl& url, PackageInfo* metaInfo) : PresetFile(url, metaInfo) {}

// The copy points to the same part list until either side stores or loads, which puts a new list
// in place instead of emptying the shared one. The package of a running transfer is not copied.
PresetCollection::PresetCollection(const PresetCollection& other) : PresetFile(other), parts(other.parts) {}

tresult PresetCollection::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IMultiPreset, iid, object)
    return PresetFile::queryInterface(iid, object);
}

PresetPartList& PresetCollection::getPartList()
{
    if (!parts)
        parts = makeShared<PresetPartList>();
    return *parts;
}

void PresetCollection::getPartUrl(Url& url, const PresetPart* part) const
{
    // The index is the part's place in the present list: the third part gives 2, and a collection
    // without a list gives -1.
    url.assign(getLocation());
    String index;
    index.appendIntValue(parts ? parts->indexOf(part) : -1);
    url.getParameters().setEntry(*String(kPresetParameter).getTextObject(), *index.getTextObject());
}

void PresetCollection::loadExtras(ArchiveHandler& package)
{
    // The result of the load is not passed on: a package without a part list leaves an empty list
    // here, whereas loadPartList reports the failure and keeps the old list.
    parts = makeShared<PresetPartList>();
    package.loadObject(String(PresetPartList::kMemberName), PresetPartList::kRootName, *parts);
}

bool PresetCollection::loadPartList(ArchiveHandler& package)
{
    auto loaded = makeShared<PresetPartList>();
    if (!package.loadObject(String(PresetPartList::kMemberName), PresetPartList::kRootName, *loaded))
        return false;
    parts = loaded;
    return true;
}

bool PresetCollection::writeData(ArchiveHandler& package, IUnknown* target)
{
    UnknownPtr<IMultiPresetTarget> multiTarget(target);
    if (!multiTarget)
        return false;
    // The pointer must be set before storeParts, because addPart and the write side of
    // openPartStream return null without it. The earlier value is put back on success and failure
    // alike.
    ArchiveHandler* previous = currentPackage;
    currentPackage = &package;
    // Each store writes the parts anew: parts of an earlier store must not come along.
    parts = makeShared<PresetPartList>();
    bool stored = multiTarget->storeParts(*this);
    // Queued only after the target has added its parts and their data paths, and not at all when
    // the target failed.
    if (stored)
        stored = package.addSaveTask(String(PresetPartList::kMemberName), PresetPartList::kRootName,
                                     getPartList());
    currentPackage = previous;
    return stored;
}

bool PresetCollection::readData(ArchiveHandler& package, IUnknown* target)
{
    UnknownPtr<IMultiPresetTarget> multiTarget(target);
    if (!multiTarget)
        return false;
    ArchiveHandler* previous = currentPackage;
    currentPackage = &package;
    // A list already in memory is used as it is; an empty one sends the read to the package, and a
    // package that yields no list fails the restore.
    bool restored = getPartList().count() > 0 || loadPartList(package);
    // Every member a part names is checked before the target sees any part, so a crafted part
    // list leaves the target as it was.
    for (int32 i = 0; restored && i < parts->count(); ++i)
    {
        const String dataFile = PresetMetaAttributes(*parts->at(i)).getDataFile();
        if (!isConfinedMember(dataFile))
        {
            warnRefusedMember(dataFile);
            restored = false;
        }
    }
    restored = restored && multiTarget->restoreParts(*this);
    currentPackage = previous;
    return restored;
}

int32 PresetCollection::countParts()
{
    getMetaInfo();
    return getPartList().count();
}

IPreset* PresetCollection::getPart(int32 index)
{
    // Called for its effect: it has the meta information read and makes sure parts is not null
    // before the next line uses it.
    countParts();
    PresetPart* part = parts->at(index);
    if (!part)
        return nullptr;
    return static_cast<IPreset*>(new SubPreset(*this, *part));
}

IPreset* PresetCollection::addPart(const IAttributes& metaInfo)
{
    if (!currentPackage)
        return nullptr;
    // The list and the returned sub-preset share this one part, so the data path that
    // SubPreset::store sets on it is saved with the list.
    auto* part = new PresetPart;
    part->copyFrom(metaInfo);
    getPartList().add(part);
    return static_cast<IPreset*>(new SubPreset(*this, *part));
}

IStream* PresetCollection::openPartStream(const String& path, int32 mode)
{
    if (!isConfinedMember(path))
        return nullptr;
    if ((mode & kWriteModeBits) != 0)
    {
        if (!currentPackage)
            return nullptr;
        // The stream is queued while still empty, and the caller writes to it afterwards through
        // the reference handed over here.
        auto memory = makeShared<MemoryStream>(kStreamGrowStepBytes);
        if (!currentPackage->addStreamCopyTask(path, *memory))
            return nullptr;
        return SharedPtr<IStream>(memory.get()).detach();
    }
    if (currentPackage)
        return currentPackage->openStream(path, mode);
    SharedPtr<IPackageFile> package = openForReading();
    if (!package)
        return nullptr;
    // The member is copied to memory because the package is closed before the caller reads.
    auto handler = makeShared<ArchiveHandler>(*package->getFileSystem(), CString(""));
    IStream* copy = handler->openMemoryStream(path);
    package->close();
    return copy;
}

bool PresetCollection::writeDescription(IStream& stream)
{
    Attributes description;
    if (metaInfo)
        description.setObject(kMetaInfoEntry, metaInfo.get(), Attributes::kShare);
    if (parts)
        description.setObject(kPartsEntry, parts.get(), Attributes::kShare);
    BinaryArchive archive(stream, nullptr, CString(""));
    return archive.saveAttributes(getMetaClass().getName(), description);
}

bool PresetCollection::readDescription(IStream& stream)
{
    Attributes description;
    BinaryArchive archive(stream, nullptr, CString(""));
    if (!archive.loadAttributes(getMetaClass().getName(), description))
        return false;
    // The classes are checked before the casts, since the stream decides which objects arrive. A
    // missing or foreign entry becomes null, and getPartList later makes an empty list for missing
    // parts. When loading fails, the earlier values stay.
    Object* loadedInfo = description.getObject(kMetaInfoEntry);
    Object* loadedParts = description.getObject(kPartsEntry);
    metaInfo = SharedPtr<PackageInfo>(loadedInfo && loadedInfo->isClass(PackageInfo::kClass)
                                          ? static_cast<PackageInfo*>(loadedInfo)
                                          : nullptr);
    parts = SharedPtr<PresetPartList>(loadedParts && loadedParts->isClass(PresetPartList::kClass)
                                          ? static_cast<PresetPartList*>(loadedParts)
                                          : nullptr);
    return true;
}

SubPreset::SubPreset(PresetCollection& collection, PresetPart& part)
    : Preset(PresetMetaAttributes(part).getTitle(), kReadOnly), collection(&collection), part(&part)
{
}

IAttributes* SubPreset::getMetaInfo()
{
    return part.get();
}

bool SubPreset::getUrl(Url& url) const
{
    collection->getPartUrl(url, part.get());
    return !url.isEmpty();
}

bool SubPreset::store(IUnknown* target)
{
    UnknownPtr<IStorable> storable(target);
    ArchiveHandler* package = collection->getCurrentPackage();
    if (!storable || !package)
        return false;
    FileType format;
    const String extension = PresetFile::getDataExtension(*storable.get(), format);
    PresetMetaAttributes meta(*part);
    String path = meta.getDataFile();
    if (path.isEmpty())
        path = String(kDefaultPartPath);
    // A dot anywhere in the path counts as an extension. With no data file set and the extension
    // "xyz", the path becomes "Data/data.xyz".
    if (path.index(String(".")) < 0)
        path.append(".").append(extension);
    if (!PresetFile::isConfinedMember(path) || !makeUniqueMember(path, package->getFileSystem()))
        return false;
    // Recorded only now that the name is final, so that loadFrom later asks for the member this
    // store queued.
    meta.setDataFile(path);
    meta.setText(PresetMetaAttributes::kDataMimeTypeKey, format.getMimeType());
    return package->addObjectSaveTask(path, *storable.get());
}

bool SubPreset::restore(IUnknown* target)
{
    UnknownPtr<IStorable> storable(target);
    if (!storable)
        return false;
    if (ArchiveHandler* package = collection->getCurrentPackage())
        return loadFrom(*package, *storable.get());
    SharedPtr<IPackageFile> package = collection->openForReading();
    if (!package)
        return false;
    ProgressStep work(collection->getProgress());
    auto handler = makeShared<ArchiveHandler>(*package->getFileSystem(), CString(""));
    handler->setProgress(collection->getProgress());
    const bool restored = loadFrom(*handler, *storable.get());
    package->close();
    return restored;
}

bool SubPreset::loadFrom(ArchiveHandler& package, IStorable& target)
{
    const String dataFile = PresetMetaAttributes(*part).getDataFile();
    // Checked here as well because a part restored alone does not pass through readData.
    if (!PresetFile::isConfinedMember(dataFile))
    {
        warnRefusedMember(dataFile);
        return false;
    }
    return package.loadStream(dataFile, target);
}

} // namespace Zyk
