// The components of the file information frame beside a file browser, one per kind of item:
// StandardFileInfo shows a file's or folder's name, path, type, size and modification date;
// VolumeInfoComponent a volume's label and how full it is; PackageVolumeInfo the vendor,
// description, copyright and website of a mounted package. Each shows its item through the
// skin form of its name ("<scope>/<form name>", the scope "Zyk" unless the preview gives
// another), which binds to the parameters below. User texts live in the scope "FileInfo".
//
// Made by the file information registry (fileinforegistry.h) and owned by whoever holds them
// (the preview keeps the one it shows). Main thread only.
#pragma once

#include "framework/browser/fileinfo/ifileinfo.h"
#include "framework/browser/files/volumeinfo.h"
#include "framework/components/component.h"
#include "framework/core/files/url.h"

#include <memory>

namespace Zyk
{

struct IImageProvider;

class FileInfoComponent : public Component, public IFileInfo
{
    ZYK_DECLARE_CLASS(FileInfoComponent, Component)

    enum Tags : int32
    {
        kFileIconTag = 1,
    };
    static constexpr const char* kDefaultScope = "Zyk";

    explicit FileInfoComponent(const CString& formName = CString(), const String& name = String());

    // Replaces the scope of the form, unless the scope is empty now or locked.
    virtual void setFormScope(const CString& scope);
    void lockFormScope() { scopeLocked = true; }
    const CString& getFormName() const { return formName; }
    const CString& getFormScope() const { return formScope; }
    IUnknown* getIcon() const;

    // IFileInfo: this component shows nothing of its own.
    bool setFile(const IUrl&) override { return false; }
    bool isBusy() override { return false; }
    bool setData(IUnknown*, const String&) override { return false; }

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Component)
    // "FileInfo": the component's form with the component as controller; nothing else.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;
    Object* clone() const override { return nullptr; }

protected:
    IImageProvider* fileIcon;
    void setIcon(IUnknown* icon);

private:
    MutableCString formName;
    MutableCString formScope{kDefaultScope};
    bool scopeLocked = false;
};

class StandardFileInfo : public FileInfoComponent
{
    ZYK_DECLARE_CLASS(StandardFileInfo, FileInfoComponent)

    enum Tags : int32
    {
        kFileNameTag = 10,
        kFullPathTag = 11,
        kFileTypeTag = 12,
        kFileSizeTag = 13,
        kDateModifiedTag = 14,
    };

    explicit StandardFileInfo(const CString& formName = "StandardFileInfo",
                              const String& name = String("StandardFileInfo"));

    // Always true: whatever the file system tells of the item is shown, the rest left empty.
    bool setFile(const IUrl& url) override;
    bool setData(IUnknown* icon, const String& title) override;

    // The text of a parameter of this component.
    String getText(const CString& name);

protected:
    void setText(const CString& name, const String& text);
};

class VolumeInfoComponent : public StandardFileInfo
{
    ZYK_DECLARE_CLASS(VolumeInfoComponent, StandardFileInfo)

    enum Tags : int32
    {
        kVolumeLabelTag = 100,
        kSpaceUsedTag = 101,
        kSpaceNotUsedTag = 102,
        kSpaceFreeTag = 103,
        kTotalSizeTag = 104,
        kTimeFreeTag = 105, // declared for the skin; nothing here fills it
    };

    explicit VolumeInfoComponent(const CString& formName = "VolumeFileInfo",
                                 const String& name = String("VolumeFileInfo"));

    // False for a place that is not a volume's root. A volume that is gone is shown through
    // the nearest folder above that exists.
    bool setFile(const IUrl& url) override;
    virtual void updateVolumeInfo();
    // A volume's root.
    virtual bool acceptsLocation(const IUrl& url) const;
    // Script: "isLocal", true for a local volume.
    bool getProperty(Variant& value, const CString& name) override;

protected:
    std::unique_ptr<Url> volumeUrl;
    VolumeInfo volume;
    bool valid = false;
};

class PackageVolumeInfo : public VolumeInfoComponent
{
    ZYK_DECLARE_CLASS(PackageVolumeInfo, VolumeInfoComponent)

    enum Tags : int32
    {
        kVendorTag = 200,
        kDescriptionTag = 201,
        kCopyrightTag = 202,
        kWebsiteTag = 203,
    };

    // The package's picture: the member its meta information names under the key.
    static constexpr const char* kPackageIconKey = "Package:Icon";
    static constexpr const char* kPackageIconMember = "packageicon.png";

    PackageVolumeInfo();

    // The package shows its own icon and name.
    bool setData(IUnknown*, const String&) override { return false; }
    // The volume's fields, then the package's meta information ("metainfo.xml") and its
    // picture, which becomes the frame's icon.
    void updateVolumeInfo() override;
    // The root of a mounted package.
    bool acceptsLocation(const IUrl& url) const override;
};

} // namespace Zyk
