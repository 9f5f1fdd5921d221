// The icons beside files, folders, volumes and packages in browsers and file lists. A
// FileIconProvider answers from the images of its theme: fixed image names per kind of item
// ("FileIcon:WAV", "FileIcon:audio", "VolumeIcon:Local"...), the user's desktop, documents and
// content folders, and icons that callers register for single folders. FileIconsPrivate is
// the module's provider, registered as a class so that a plug-in reaches the main program's
// through the plug-in manager. FileIcons is what clients use: it asks the module's own
// provider first and, in a plug-in, the main program's second, so images that only the main
// program's theme carries still show.
//
// Every image returned carries a new reference for the caller; null means no icon. The
// providers read their images and locations once, when made; the content folder is read again
// when the system announces that it moved. Main thread only.
#pragma once

#include "framework/core/files/url.h"
#include "framework/core/messaging/atomobserver.h"
#include "framework/core/objects/object.h"
#include "platform/base/sharedptr.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Zyk
{

class FileType;
struct IFileTypeIcons;
struct ITheme;

// {EC0A58C0-12DF-433F-AE26-43804C64FE33}
struct IFileIconProvider : IUnknown
{
    enum Flags : int32
    {
        kOpenFolder = 1 << 0, // the open (expanded) form of a folder icon
        kNoFallback = 1 << 1, // null rather than a generic icon when nothing specific is known
    };
    // Volume types beyond VolumeInfo's: the list of all volumes and the list of packages.
    static constexpr int32 kVolumeList = -1;
    static constexpr int32 kPackageList = -2;
    static constexpr int32 kPackageVolume = 5;

    virtual IUnknown* getFileNameIcon(const String& fileName, int32 flags) = 0;
    virtual IUnknown* getFileTypeIcon(const FileType& fileType, int32 flags) = 0;
    virtual IUnknown* getUrlIcon(const IUrl& url, int32 flags) = 0;
    virtual IUnknown* getVolumeIcon(int32 volumeType, int32 flags) = 0;
    // A custom icon for one folder (retained); null removes it.
    virtual void setFolderIcon(const IUrl& folder, IUnknown* image) = 0;

    ZYK_DECLARE_IID(0xEC0A58C0, 0x12DF, 0x433F, 0xAE, 0x26, 0x43, 0x80, 0x4C, 0x64, 0xFE, 0x33)
};

class FileIconProvider : public Object, public IFileIconProvider
{
    ZYK_DECLARE_CLASS(FileIconProvider, Object)

    // The desktop's icons of file types are this size (logical pixels, square).
    static constexpr int32 kDesktopIconSize = 16;

    // The images come from theme (may be null: then there are none), and for file types the
    // theme has no image of, from the desktop's icon theme where the back end has one.
    explicit FileIconProvider(ITheme* theme = nullptr);
    ~FileIconProvider() override;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    // The folder icon (not counted), open or closed.
    IUnknown* getFolderIcon(bool open) const;
    // The theme's image of that name (not counted), null when none.
    IUnknown* findIcon(const char* name) const;

    IUnknown* getFileNameIcon(const String& fileName, int32 flags) override;
    IUnknown* getFileTypeIcon(const FileType& fileType, int32 flags) override;
    IUnknown* getUrlIcon(const IUrl& url, int32 flags) override;
    IUnknown* getVolumeIcon(int32 volumeType, int32 flags) override;
    void setFolderIcon(const IUrl& folder, IUnknown* image) override;
    // "ContentLocationChanged" of the system information: the content folder is read again.
    void notify(ISubject* subject, IMessage& message) override;

private:
    SharedPtr<ITheme> theme;
    std::vector<std::pair<Url, SharedPtr<IUnknown>>> customFolderIcons;
    Url desktopUrl;
    Url documentsUrl;
    Url contentUrl;
    AtomObserver contentObserver{"Zyk.SystemInformation"};
    SharedPtr<IUnknown> folderIcon;
    SharedPtr<IUnknown> openFolderIcon;
    SharedPtr<IUnknown> unknownFileIcon;
    SharedPtr<IUnknown> desktopIcon;
    SharedPtr<IUnknown> documentsIcon;
    SharedPtr<IUnknown> contentIcon;
    SharedPtr<IFileTypeIcons> desktopIcons;
    // The desktop's answers by MIME type, none included.
    std::map<std::string, SharedPtr<IUnknown>> desktopTypeIcons;

    IUnknown* findDesktopIcon(const String& mimeType);

    // A new reference to image, or null.
    static IUnknown* share(IUnknown* image);
    IUnknown* fallback(int32 flags) const;
};

// The module's provider over the runtime's theme, registered as "FileIconsPrivate": its create
// function answers the module's single instance (made on first use; the kernel releases it).
class FileIconsPrivate : public FileIconProvider
{
    ZYK_DECLARE_CLASS(FileIconsPrivate, FileIconProvider)

    using FileIconProvider::FileIconProvider;
    // Clears the module's instance when it is the one going.
    ~FileIconsPrivate() override;
    // The module's instance (not counted); made again when used after the kernel released it.
    static FileIconsPrivate& instance();
    Object* clone() const override { return nullptr; }
};

class FileIcons : public Object, public IFileIconProvider
{
    ZYK_DECLARE_CLASS(FileIcons, Object)

    // local answers first; host (the main program's provider, null in the main program) when
    // local has nothing.
    explicit FileIcons(IFileIconProvider* local = nullptr, IFileIconProvider* host = nullptr);
    // Clears the module's instance when it is the one going.
    ~FileIcons() override;

    // The module's FileIcons over its FileIconsPrivate, made on first use; in a plug-in with
    // the main program's provider, made through the plug-in manager, as host. The kernel
    // releases it at termination, which clears the instance: a later use makes a new one.
    static FileIcons& instance();

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    IUnknown* getFileNameIcon(const String& fileName, int32 flags) override;
    IUnknown* getFileTypeIcon(const FileType& fileType, int32 flags) override;
    IUnknown* getUrlIcon(const IUrl& url, int32 flags) override;
    IUnknown* getVolumeIcon(int32 volumeType, int32 flags) override;
    // To the main program's provider when there is one, so every module sees the icon.
    void setFolderIcon(const IUrl& folder, IUnknown* image) override;
    // The module's folder icon (not counted), else the main program's; null when neither has one.
    IUnknown* getFolderIcon(bool open) const;

private:
    SharedPtr<IFileIconProvider> local;
    SharedPtr<IFileIconProvider> host;

    template <class Ask>
    IUnknown* ask(Ask question);
};

} // namespace Zyk
