/*
 * Implements the handlers that keep presets in folders, and one that answers locations from a
 * plain list. A folder handler starts with the deployment folder's presets in its list, looks up
 * the content folder on first request, and replaces that user folder when the system information
 * atom reports a new one. The package and collection handlers are made on first use, given to the
 * kernel and reached through module-wide pointers that their destructors clear. The collection
 * handler asks the package handler for its locations, so both follow the same folder change.
 */
#include "framework/module/presets/presethandler.h"

#include "framework/core/archives/storableobject.h"
#include "framework/core/files/fileutils.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/text/localstring.h"
#include "framework/module/presets/objectpresetcollection.h"
#include "framework/module/presets/packageinfo.h"
#include "framework/module/presets/presetcollection.h"
#include "framework/module/presets/presetfile.h"
#include "framework/module/presets/presetfolders.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <string>

namespace Zyk
{

namespace
{

constexpr int32 kLocationsGrowStep = 10;
constexpr int32 kFolderPathBytes = 4096;

PresetPackageHandler* packageHandler = nullptr;
PresetCollectionHandler* collectionHandler = nullptr;

// A system folder with "Presets" below it; empty when the system has no such folder.
Url systemPresetsFolder(uint32 folderCode)
{
    // The buffer starts as zeros and is read back through c_str(), so the padding behind the path
    // does not enter the URL.
    std::string path(kFolderPathBytes, '\0');
    Url url;
    if (GetSystem().getLocation(path.data(), int32(path.size()), folderCode) != kResultOk)
        return url;
    url.setNativePath(String::fromUTF8(path.c_str()), IUrl::kFolder);
    url.descend(String(PresetFolderHandler::kPresetsFolder), IUrl::kFolder);
    return url;
}

// Copies meta information into a PackageInfo unless it is one already.
SharedPtr<PackageInfo> packageInfoOf(IAttributes* metaInfo)
{
    if (Object* object = metaInfo ? Object::castFrom(metaInfo) : nullptr)
        if (object->isKindOf(PackageInfo::kClass))
            return SharedPtr<PackageInfo>(static_cast<PackageInfo*>(object));
    // Null meta information gives an empty PackageInfo, so the preset constructors are handed an
    // object in either case.
    auto info = makeShared<PackageInfo>();
    if (metaInfo)
        info->copyFrom(*metaInfo);
    return info;
}

// Opens a preset of the given kind and returns a reference that the caller owns: the temporary
// SharedPtr takes a second reference, detach passes it out, and the local one is released on
// return. PresetManager::openWithHandler passes its store record as the item.
template <class Kind>
IPreset* openFilePreset(const IUrl& url, IUnknown* item)
{
    if (FileUtils::isPlainFolder(url))
        return nullptr;
    auto preset = makeShared<Kind>(url);
    if (UnknownPtr<IPresetDataItem> record(item); record)
        preset->restoreAttributes(*record.get());
    return SharedPtr<IPreset>(static_cast<IPreset*>(preset.get())).detach();
}

} // namespace

ZYK_DEFINE_CLASS_HIDDEN(PresetHandler, Object)

tresult PresetHandler::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IPresetFileHandler, iid, object)
    return Object::queryInterface(iid, object);
}

const FileType& PresetHandler::getFileType()
{
    return FileType::getEmpty();
}

PresetFolderHandler::PresetFolderHandler() : locations(0, kLocationsGrowStep)
{
    locations.setOwnsObjects(true);
    // Added even when the system has no deployment folder. The entry is then an empty Url that
    // still takes up read location 1.
    locations.add(new Url(systemPresetsFolder(ISystem::kDeploymentFolder)));
    // The observer is set before the atom is enabled, and the locations are filled before both, so
    // a signal finds the handler ready.
    systemInformation.setObserver(static_cast<IObserver*>(this));
    systemInformation.enable(true);
}

PresetFolderHandler::~PresetFolderHandler()
{
    // Observation ends before the members are destroyed, because a notification changes the user
    // folder under the lock.
    systemInformation.enable(false);
}

void PresetFolderHandler::notify(ISubject* subject, IMessage& message)
{
    if (isMessage(message, kContentLocationChanged))
    {
        // A location message without a URL argument changes nothing, and it is not passed on to
        // the base class either.
        if (message.getArgCount() > 0)
            if (UnknownPtr<IUrl> folder(message.getArg(0).getObject()); folder)
                setContentLocation(*folder.get());
        return;
    }
    PresetHandler::notify(subject, message);
}

bool PresetFolderHandler::canHandle(IUnknown* target)
{
    return UnknownPtr<IStorable>(target).get() != nullptr;
}

// Looks the content folder up on the first call and keeps it; a folder set earlier by
// setContentLocation is left as it is. An empty result is not remembered, so the next call asks
// the system again. The caller gets a copy made under the lock.
void PresetFolderHandler::getUserFolder(Url& url)
{
    CriticalSection::Lock guard(lock);
    if (userFolder.isEmpty())
        userFolder = systemPresetsFolder(ISystem::kContentFolder);
    url.assign(userFolder);
}

bool PresetFolderHandler::getWriteLocation(Url& url, IAttributes* metaInfo)
{
    getUserFolder(url);
    PresetFolders::appendClassSubPath(url, metaInfo);
    return true;
}

bool PresetFolderHandler::getReadLocation(Url& url, IAttributes* metaInfo, int32 index)
{
    if (index == 0)
        return getWriteLocation(url, metaInfo);
    {
        CriticalSection::Lock guard(lock);
        // List entries start at index 1 because index 0 is the user folder. With the single entry
        // that the constructor adds, index 1 reads entry 0, and index 2 finds none and answers
        // false, which ends the callers' loops over read locations.
        Object* entry = locations.at(index - 1);
        if (!entry || !entry->isKindOf(Url::kClass))
            return false;
        url.assign(*static_cast<Url*>(entry));
    }
    // Needs no lock, since url is the caller's own copy by now.
    PresetFolders::appendClassSubPath(url, metaInfo);
    return true;
}

bool PresetFolderHandler::getSubFolder(String& path, IAttributes* metaInfo)
{
    path = PresetFolders::getClassSubPath(metaInfo);
    return true;
}

void PresetFolderHandler::setContentLocation(const IUrl& contentFolder)
{
    Url folder(contentFolder);
    folder.descend(String(kPresetsFolder), IUrl::kFolder);
    // The disk is asked outside the lock: readers of the locations must not wait for it.
    if (NativeUrl target(folder); !GetFileSystem().fileExists(target))
        GetFileSystem().createFolder(target);
    CriticalSection::Lock guard(lock);
    for (Object* entry : locations)
        if (entry && entry->isKindOf(Url::kClass) && entry->equals(folder))
        {
            // The entry stays in the list, so this folder then answers both for index 0 and for
            // its own index.
            userFolder.assign(*static_cast<Url*>(entry));
            return;
        }
    userFolder.assign(folder);
}

PresetPackageHandler& PresetPackageHandler::instance()
{
    if (!packageHandler)
    {
        packageHandler = new PresetPackageHandler;
        // The kernel takes ownership here; packageHandler is only a plain pointer for finding the
        // handler again.
        Kernel::instance().addObject(packageHandler);
    }
    return *packageHandler;
}

PresetPackageHandler::~PresetPackageHandler()
{
    // Clearing the pointer keeps instance() from returning a destroyed handler. The comparison
    // leaves it alone when some other handler object goes.
    if (packageHandler == this)
        packageHandler = nullptr;
}

FileType& PresetPackageHandler::getPresetFileType()
{
    // Built on the first call and shared by reference, so a change made through the result is seen
    // by every later caller.
    static FileType type(String("Preset"), String("preset"), String(PresetFile::kMimeType), FourCC("prst"));
    return type;
}

IPreset* PresetPackageHandler::openPreset(const IUrl& url, IUnknown* item)
{
    return openFilePreset<PresetFile>(url, item);
}

IPreset* PresetPackageHandler::createPreset(const IUrl& url, IAttributes* metaInfo)
{
    SharedPtr<PackageInfo> info = packageInfoOf(metaInfo);
    return new PresetFile(url, info.get());
}

PresetCollectionHandler& PresetCollectionHandler::instance()
{
    if (!collectionHandler)
    {
        collectionHandler = new PresetCollectionHandler;
        Kernel::instance().addObject(collectionHandler);
    }
    return *collectionHandler;
}

PresetCollectionHandler::~PresetCollectionHandler()
{
    if (collectionHandler == this)
        collectionHandler = nullptr;
}

FileType& PresetCollectionHandler::getCollectionFileType()
{
    static FileType type(String("Preset Collection"), String("multipreset"),
                         String(PresetCollection::kMimeType), FourCC("pmul"));
    return type;
}

bool PresetCollectionHandler::canHandle(IUnknown* target)
{
    return UnknownPtr<IMultiPresetTarget>(target).get() != nullptr;
}

bool PresetCollectionHandler::getWriteLocation(Url& url, IAttributes* metaInfo)
{
    // The first request may create the package handler, which then begins to follow the content
    // folder.
    return PresetPackageHandler::instance().getWriteLocation(url, metaInfo);
}

bool PresetCollectionHandler::getReadLocation(Url& url, IAttributes* metaInfo, int32 index)
{
    return PresetPackageHandler::instance().getReadLocation(url, metaInfo, index);
}

bool PresetCollectionHandler::getSubFolder(String& path, IAttributes* metaInfo)
{
    return PresetPackageHandler::instance().getSubFolder(path, metaInfo);
}

IPreset* PresetCollectionHandler::openPreset(const IUrl& url, IUnknown* item)
{
    return openFilePreset<PresetCollection>(url, item);
}

IPreset* PresetCollectionHandler::createPreset(const IUrl& url, IAttributes* metaInfo)
{
    SharedPtr<PackageInfo> info = packageInfoOf(metaInfo);
    return static_cast<IPreset*>(new PresetCollection(url, info.get()));
}

PresetLocationListHandler::PresetLocationListHandler() : locations(0, kLocationsGrowStep)
{
    locations.setOwnsObjects(true);
}

bool PresetLocationListHandler::getReadLocation(Url& url, IAttributes*, int32 index)
{
    // False only outside the list, so a caller that counts up until false reaches every entry.
    if (index < 0 || index >= locations.count())
        return false;
    Object* entry = locations.at(index);
    if (entry && entry->isKindOf(Url::kClass))
        url.assign(*static_cast<Url*>(entry));
    else
        url.assign(Url::getEmpty());
    // Still true for an entry that is no Url; answering false would end such a loop early and hide
    // the entries behind it.
    return true;
}

} // namespace Zyk
