/*
 * Finds icons by going from the specific to the generic: an image for the exact item, then one for
 * its kind, then a plain file or folder icon. Lookups inside a provider hand out uncounted
 * pointers, and the public getters pass the result through share just before returning it. One
 * provider and one FileIcons exist per module, each made on first use, handed to the kernel and
 * reached through a raw pointer that its destructor clears. The main program's provider also goes
 * to the plug-in manager, which is where a plug-in's FileIcons gets its second source.
 */
#include "framework/browser/files/fileicons.h"

#include "framework/browser/files/volumeinfo.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/filetype.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "framework/module/classfactory.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(FileIconProvider, Object)
namespace
{
// The class's create function: the module's instance, with a new reference.
Object* sharedFileIconsPrivate();
} // namespace

ZYK_DEFINE_CLASS_FULL(FileIconsPrivate, FileIconProvider, &sharedFileIconsPrivate, nullptr, false)
ZYK_DEFINE_CLASS_UID(FileIconsPrivate, 0x23D1A134, 0xC4BF, 0x472B, 0xB4, 0xE8, 0x0A, 0xEC, 0x16, 0x73, 0x25,
                     0x69)
ZYK_DEFINE_CLASS_NAMESPACE(FileIconsPrivate, "Host")
ZYK_DEFINE_CLASS(FileIcons, Object)

namespace
{

// The image name that follows "VolumeIcon:" for a volume type.
const char* volumeIconName(int32 volumeType)
{
    switch (volumeType)
    {
    case IFileIconProvider::kPackageList:
        return "PackageList";
    case IFileIconProvider::kVolumeList:
        return "List";
    case 0:
    case 1:
        return "Local";
    case 2:
        return "Remote";
    case 3:
        return "Optical";
    case 4:
        return "Removable";
    case IFileIconProvider::kPackageVolume:
        return "Package";
    default:
        return "";
    }
}

std::string asciiName(const char* prefix, const String& suffix)
{
    return std::string(prefix) + suffix.toUtf8();
}

constexpr const char* kContentLocationChanged = "ContentLocationChanged";

// On failure the URL is emptied rather than left at its old value; getUrlIcon skips an empty
// location, so no folder is matched against an outdated path.
void readLocation(Url& url, uint32 folderCode)
{
    char path[4096];
    if (GetSystem().getLocation(path, sizeof(path), folderCode) == kResultOk)
        url.fromUtf8Path(path, IUrl::kFolder);
    else
        url.assign(Url::getEmpty());
}

// Tells the main program from a plug-in running this same code. It decides who registers a
// provider with the plug-in manager and who looks for one there.
bool isMainModule()
{
    return Kernel::getModuleReference() == GetMainModuleRef();
}

Object* sharedFileIconsPrivate()
{
    FileIconsPrivate& icons = FileIconsPrivate::instance();
    // instance() gives an uncounted pointer, while the caller of a create function owns what it
    // gets. Without this retain, the caller's release would take away the kernel's reference.
    icons.retain();
    return &icons;
}

IUnknown* createFileIconsPrivate(const UIDBytes&, void*)
{
    // The cast goes back to the concrete class first, because Object and IFileIconProvider are
    // separate bases of it and static_cast cannot cross from one to the other.
    return static_cast<IFileIconProvider*>(static_cast<FileIconsPrivate*>(sharedFileIconsPrivate()));
}

// The main program offers its provider to the plug-ins through the plug-in manager.
void registerWithPlugInManager()
{
    auto registry = SharedPtr<ClassFactory>::adopt(ClassFactory::createRegistry());
    if (!registry)
        return;
    ClassDesc description;
    // The same class ID that a plug-in passes to createInstance in FileIcons::instance; the two
    // have to match for the plug-in to reach this provider.
    description.classID = FileIconsPrivate::kClass.getClassID();
    description.name = String("FileIconsPrivate");
    if (registry->registerClass(description, &createFileIconsPrivate, nullptr, nullptr))
        GetPlugInManager().registerFactory(registry.get());
}

} // namespace

//------------------------------------------------------------------------------------------------
// FileIconProvider
//------------------------------------------------------------------------------------------------

FileIconProvider::FileIconProvider(ITheme* theme) : theme(theme)
{
    // findIcon returns uncounted images, so these members take a reference of their own through
    // the plain constructor; adopt would later release a reference that was never taken.
    folderIcon = SharedPtr<IUnknown>(findIcon("folderIcon"));
    openFolderIcon = SharedPtr<IUnknown>(findIcon("openFolderIcon"));
    unknownFileIcon = SharedPtr<IUnknown>(findIcon("FileIcon:unknown"));
    desktopIcon = SharedPtr<IUnknown>(findIcon("FolderIcon:Desktop"));
    documentsIcon = SharedPtr<IUnknown>(findIcon("FolderIcon:UserDocuments"));
    contentIcon = SharedPtr<IUnknown>(findIcon("FolderIcon:UserContent"));
    readLocation(desktopUrl, ISystem::kDesktopFolder);
    readLocation(documentsUrl, ISystem::kDocumentsFolder);
    readLocation(contentUrl, ISystem::kContentFolder);
    contentObserver.setObserver(static_cast<IObserver*>(this));
    contentObserver.enable(true);
    void* icons = nullptr;
    // createInstance returns a counted object, hence adopt. If it fails, desktopIcons stays null
    // and findDesktopIcon answers null for every type.
    if (GetPlugInManager().createInstance(kFileTypeIconsClassID, IFileTypeIcons::iid, &icons) == kResultOk &&
        icons)
        desktopIcons = SharedPtr<IFileTypeIcons>::adopt(static_cast<IFileTypeIcons*>(icons));
}

FileIconProvider::~FileIconProvider()
{
    // Switched off before the members are destroyed, so that no message can reach notify while
    // contentUrl is going away.
    contentObserver.enable(false);
}

void FileIconProvider::notify(ISubject* subject, IMessage& message)
{
    // Refreshing the URL is enough: getUrlIcon compares it on each call, so the new folder shows
    // the content icon from the next request on.
    if (isMessage(message, kContentLocationChanged))
        readLocation(contentUrl, ISystem::kContentFolder);
    else
        Object::notify(subject, message);
}

tresult FileIconProvider::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IFileIconProvider, iid, object)
    return Object::queryInterface(iid, object);
}

IUnknown* FileIconProvider::share(IUnknown* image)
{
    if (image)
        image->retain();
    return image;
}

IUnknown* FileIconProvider::getFolderIcon(bool open) const
{
    return open ? openFolderIcon.get() : folderIcon.get();
}

IUnknown* FileIconProvider::findIcon(const char* name) const
{
    return theme ? theme->getImage(name) : nullptr;
}

IUnknown* FileIconProvider::fallback(int32 flags) const
{
    if ((flags & kNoFallback) != 0)
        return nullptr;
    return share(getFolderIcon((flags & kOpenFolder) != 0));
}

IUnknown* FileIconProvider::getFileNameIcon(const String& fileName, int32 flags)
{
    // The last dot counts: in "take.1.wav" it is at index 6, and the text from index 7 gives
    // "wav". A name without a dot has an empty extension.
    const int32 dot = fileName.lastIndex(String("."));
    const String extension = dot < 0 ? String() : fileName.subString(dot + 1);
    return getFileTypeIcon(FileType(String(), extension, String()), flags);
}

// Tries the theme by extension, the theme by the MIME type's major part, the desktop by the full
// MIME type, and last the unknown-file icon. For "wav" with "audio/x-wav" the questions are
// "FileIcon:WAV", "FileIcon:audio", then "audio/x-wav". The theme comes first so that its own
// images win over the desktop's.
IUnknown* FileIconProvider::getFileTypeIcon(const FileType& fileType, int32 flags)
{
    String extension(fileType.getExtension());
    if (IUnknown* icon = findIcon(asciiName("FileIcon:", extension.toUppercase()).c_str()))
        return share(icon);
    const String& mimeType = fileType.getMimeType();
    if (!mimeType.isEmpty())
    {
        const int32 slash = mimeType.index(String("/"));
        const String major = slash < 0 ? mimeType : mimeType.subString(0, slash);
        if (IUnknown* icon = findIcon(asciiName("FileIcon:", major).c_str()))
            return share(icon);
        if (IUnknown* icon = findDesktopIcon(mimeType))
            return share(icon);
    }
    // A caller with an icon of its own for unknown types (a preset node) asks without fallback.
    if ((flags & kNoFallback) != 0)
        return nullptr;
    return share(unknownFileIcon.get());
}

IUnknown* FileIconProvider::findDesktopIcon(const String& mimeType)
{
    if (!desktopIcons)
        return nullptr;
    const std::string key = mimeType.toUtf8();
    auto found = desktopTypeIcons.find(key);
    // A null answer is stored like an icon, so the desktop is asked once per MIME type and not
    // again for types it does not know. The map keeps the reference; callers of this method add
    // their own.
    if (found == desktopTypeIcons.end())
        found = desktopTypeIcons
                    .emplace(key, SharedPtr<IUnknown>::adopt(
                                      desktopIcons->getMimeTypeIcon(key.c_str(), kDesktopIconSize, 2.f)))
                    .first;
    return found->second.get();
}

IUnknown* FileIconProvider::getUrlIcon(const IUrl& url, int32 flags)
{
    // Files, lists, volume roots and package roots are answered by kind and return here. Only the
    // remaining locations go on to the folder comparisons below.
    switch (classifyLocation(url))
    {
    case kFileLocation:
        return getFileTypeIcon(url.getFileType(), flags);
    case kVolumeListLocation:
        return getVolumeIcon(kVolumeList, flags);
    case kPackageListLocation:
        return getVolumeIcon(kPackageList, flags);
    case kVolumeRootLocation:
    {
        VolumeInfo info;
        getVolumeInfo(info, url);
        return getVolumeIcon(info.type, flags);
    }
    case kPackageRootLocation:
        return getVolumeIcon(kPackageVolume, flags);
    default:
        break;
    }
    if (!url.isNativePath())
        return fallback(flags);
    // Custom icons are checked before the well-known folders, so an icon set for the desktop
    // folder replaces the theme's desktop icon.
    for (const auto& [folder, image] : customFolderIcons)
        if (folder.isEqualUrl(url, true))
            return share(image.get());
    // The table holds pointers to the members, which spares copying three URLs and counting three
    // references on each call.
    const std::pair<const SharedPtr<IUnknown>*, const Url*> special[] = {
        {&desktopIcon, &desktopUrl}, {&documentsIcon, &documentsUrl}, {&contentIcon, &contentUrl}};
    for (const auto& [icon, location] : special)
        if (*icon && !location->isEmpty() && location->isEqualUrl(url, true))
            return share(icon->get());
    return fallback(flags);
}

IUnknown* FileIconProvider::getVolumeIcon(int32 volumeType, int32 flags)
{
    if (IUnknown* icon = findIcon((std::string("VolumeIcon:") + volumeIconName(volumeType)).c_str()))
        return share(icon);
    return share(getFolderIcon((flags & kOpenFolder) != 0));
}

void FileIconProvider::setFolderIcon(const IUrl& folder, IUnknown* image)
{
    // Keeps at most one entry per folder: a second icon replaces the first in place. The erase
    // invalidates the loop's iterator, which is why the method returns right after it.
    for (auto entry = customFolderIcons.begin(); entry != customFolderIcons.end(); ++entry)
        if (entry->first.isEqualUrl(folder, true))
        {
            if (image)
                entry->second = SharedPtr<IUnknown>(image);
            else
                customFolderIcons.erase(entry);
            return;
        }
    // Removing the icon of a folder that has none changes nothing.
    if (image)
        customFolderIcons.emplace_back(Url(folder), SharedPtr<IUnknown>(image));
}

//------------------------------------------------------------------------------------------------
// FileIcons
//------------------------------------------------------------------------------------------------

FileIcons::FileIcons(IFileIconProvider* local, IFileIconProvider* host) : local(local), host(host) {}

namespace
{
// The module's instances while they live; the kernel releases them at termination, and a use
// after that makes new ones rather than reaching the released ones.
FileIconsPrivate* theFileIconsPrivate = nullptr;
FileIcons* theFileIcons = nullptr;
// Unlike the two pointers, this is never reset. When the provider is made again, the factory
// registered earlier still serves, because its create function calls instance() and so finds the
// new object.
bool pluginProviderRegistered = false;
} // namespace

FileIconsPrivate::~FileIconsPrivate()
{
    if (theFileIconsPrivate == this)
        theFileIconsPrivate = nullptr;
}

FileIconsPrivate& FileIconsPrivate::instance()
{
    if (!theFileIconsPrivate)
    {
        // The pointer is set before the registration below, so a create call that arrives during
        // it gets this object instead of making a second one.
        theFileIconsPrivate = new FileIconsPrivate(RuntimeEnvironment::instance().getTheme());
        Kernel::instance().addObject(theFileIconsPrivate);
        if (isMainModule() && !pluginProviderRegistered)
        {
            // Set before the attempt, so registration is tried once, even if no registry could be
            // made.
            pluginProviderRegistered = true;
            registerWithPlugInManager();
        }
    }
    return *theFileIconsPrivate;
}

FileIcons::~FileIcons()
{
    if (theFileIcons == this)
        theFileIcons = nullptr;
}

FileIcons& FileIcons::instance()
{
    if (!theFileIcons)
    {
        // A plug-in asks the main program's provider second; the main program has none.
        SharedPtr<IFileIconProvider> host;
        if (!isMainModule())
        {
            void* created = nullptr;
            // The instance comes with a reference for this module, which adopt takes over. On
            // failure host stays null and the local provider answers alone. The lookup is not
            // repeated while this FileIcons lives, so the main program's provider has to be
            // available by then.
            if (GetPlugInManager().createInstance(FileIconsPrivate::kClass.getClassID(),
                                                  IFileIconProvider::iid, &created) == kResultOk)
                host = SharedPtr<IFileIconProvider>::adopt(static_cast<IFileIconProvider*>(created));
        }
        // In the main program this call may also make the provider and register it for the
        // plug-ins.
        theFileIcons = new FileIcons(&FileIconsPrivate::instance(), host.get());
        Kernel::instance().addObject(theFileIcons);
    }
    return *theFileIcons;
}

tresult FileIcons::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IFileIconProvider, iid, object)
    return Object::queryInterface(iid, object);
}

// Puts one question to both providers in turn; the first icon that is not null wins. Its reference
// passes straight to the caller, so nothing is retained or released here.
template <class Ask>
IUnknown* FileIcons::ask(Ask question)
{
    if (local)
        if (IUnknown* icon = question(*local))
            return icon;
    return host ? question(*host) : nullptr;
}

IUnknown* FileIcons::getFileNameIcon(const String& fileName, int32 flags)
{
    return ask([&](IFileIconProvider& p) { return p.getFileNameIcon(fileName, flags); });
}

IUnknown* FileIcons::getFileTypeIcon(const FileType& fileType, int32 flags)
{
    return ask([&](IFileIconProvider& p) { return p.getFileTypeIcon(fileType, flags); });
}

IUnknown* FileIcons::getUrlIcon(const IUrl& url, int32 flags)
{
    return ask([&](IFileIconProvider& p) { return p.getUrlIcon(url, flags); });
}

IUnknown* FileIcons::getVolumeIcon(int32 volumeType, int32 flags)
{
    return ask([&](IFileIconProvider& p) { return p.getVolumeIcon(volumeType, flags); });
}

IUnknown* FileIcons::getFolderIcon(bool open) const
{
    // getFolderIcon is not part of IFileIconProvider, so each provider has to be cast to the
    // concrete class; one that is something else is passed over.
    for (IFileIconProvider* each : {local.get(), host.get()})
        if (FileIconProvider* provider = unknown_cast<FileIconProvider>(each))
            if (IUnknown* icon = provider->getFolderIcon(open))
                return icon;
    return nullptr;
}

void FileIcons::setFolderIcon(const IUrl& folder, IUnknown* image)
{
    // Exactly one provider stores the icon, so removing it later reaches the same place. With no
    // provider at all the call does nothing.
    if (IFileIconProvider* target = host ? host.get() : local.get())
        target->setFolderIcon(folder, image);
}

} // namespace Zyk
