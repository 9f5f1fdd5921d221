/*
 * Fills the parameters of the information forms from a URL, with setFile as the entry.
 * StandardFileInfo reads name, path, type, size and date; VolumeInfoComponent first checks the
 * kind of location, then adds the volume's figures through updateVolumeInfo, which
 * PackageVolumeInfo overrides to add the package's texts and picture. The volume classes share
 * volumeUrl, which setFile must have set before updateVolumeInfo has anything to show. createView
 * builds the form with the component as its controller.
 */
#include "framework/browser/fileinfo/fileinfocomponents.h"

#include "framework/components/gui/imagefile.h"

#include "framework/browser/files/fileicons.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/messaging/message.h"
#include "framework/core/text/localstring.h"
#include "framework/module/presets/packageinfo.h"
#include "framework/module/tasks/archivehandler.h"
#include "platform/base/iparamtypes.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/views/view.h"
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyksystem/ipackagehandler.h"
#include "platform/zyksystem/zyksystem.h"

#include <ctime>

namespace Zyk
{

ZYK_BEGIN_LOCAL_STRINGS("FileInfo")
static LocalString kFolder("Folder");
ZYK_END_LOCAL_STRINGS

ZYK_DEFINE_CLASS(FileInfoComponent, Component)
ZYK_DEFINE_CLASS(StandardFileInfo, FileInfoComponent)
ZYK_DEFINE_CLASS(VolumeInfoComponent, StandardFileInfo)
ZYK_DEFINE_CLASS(PackageVolumeInfo, VolumeInfoComponent)

namespace
{

constexpr int32 kLocaleTextSize = 128;
constexpr const char* kMetaInfoRoot = "MetaInformation";

String byteSizeText(int64 bytes)
{
    // A failed conversion gives an empty text, so the field stays blank.
    char buffer[kLocaleTextSize];
    if (GetLocaleManager().printByteSize(buffer, kLocaleTextSize, double(bytes)) != kResultOk)
        return String();
    return String::fromUTF8(buffer);
}

// The locale's short date and its time of a modification, in the computer's time zone.
String dateTimeText(const FileInfo& info)
{
    const time_t seconds = time_t(info.modifiedSeconds);
    struct tm local;
    // Null means the time can't be expressed as a calendar date; the text is then empty.
    if (!localtime_r(&seconds, &local))
        return String();
    DateTimeData date;
    // The tm structure counts years from 1900 and months from 0, so a year of 124 and a month of 0
    // become 2024 and 1.
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    date.day = local.tm_mday;
    date.hour = local.tm_hour;
    date.minute = local.tm_min;
    date.second = local.tm_sec;
    date.millisecond = info.modifiedMilliseconds;
    char day[kLocaleTextSize], time[kLocaleTextSize];
    ILocaleManager& locale = GetLocaleManager();
    // Both texts are needed: if either fails, the result is empty and not half a date.
    if (locale.printDate(day, kLocaleTextSize, date, false) != kResultOk ||
        locale.printTime(time, kLocaleTextSize, date) != kResultOk)
        return String();
    return String::fromUTF8(day).append(String(" ")).append(String::fromUTF8(time));
}

} // namespace

// FileInfoComponent

FileInfoComponent::FileInfoComponent(const CString& formName, const String& name)
    : Component(name), formName(formName)
{
    fileIcon = getParams().addImage("fileIcon", kFileIconTag);
}

tresult FileInfoComponent::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IFileInfo, iid, object)
    return Component::queryInterface(iid, object);
}

void FileInfoComponent::setFormScope(const CString& scope)
{
    // An empty scope is final: once it is set, later calls change nothing and the form keeps its
    // bare name.
    if (!formScope.isEmpty() && !scopeLocked)
        formScope = scope;
}

IUnknown* FileInfoComponent::getIcon() const
{
    return fileIcon->getImage();
}

void FileInfoComponent::setIcon(IUnknown* icon)
{
    fileIcon->setImage(icon, false);
}

IView* FileInfoComponent::createView(const CString& name, const Variant&, const Rect& bounds)
{
    if (name != "FileInfo")
        return nullptr;
    ITheme* theme = RuntimeEnvironment::instance().getTheme();
    if (!theme)
        return nullptr;
    // Scope "Zyk" and form name "VolumeFileInfo" ask the theme for "Zyk/VolumeFileInfo"; an empty
    // scope adds no slash.
    MutableCString form(formScope);
    if (!form.isEmpty())
        form.append("/");
    form.append(formName);
    IView* view = theme->createView(form.str(), static_cast<IController*>(this));
    // Bounds without a width leave the form at the size it was made with.
    if (View* made = View::fromIView(view); made && bounds.getWidth() > 0)
        made->setRect(bounds);
    return view;
}

// StandardFileInfo

StandardFileInfo::StandardFileInfo(const CString& formName, const String& name)
    : FileInfoComponent(formName, name)
{
    ParamContainer& params = getParams();
    params.addString("fileName", kFileNameTag);
    params.addString("fullPath", kFullPathTag);
    params.addString("fileType", kFileTypeTag);
    params.addString("fileSize", kFileSizeTag);
    params.addString("dateModified", kDateModifiedTag);
}

void StandardFileInfo::setText(const CString& name, const String& text)
{
    // A name without a parameter is ignored here, and getText gives an empty text for it.
    if (IParameter* parameter = findParameter(name))
        parameter->fromString(text, false);
}

String StandardFileInfo::getText(const CString& name)
{
    String text;
    if (IParameter* parameter = findParameter(name))
        parameter->getString(text);
    return text;
}

// Each of the five text fields is written, with an empty text where nothing is known, so that no
// value of an earlier item stays.
bool StandardFileInfo::setFile(const IUrl& url)
{
    const bool folder = url.getType() == IUrl::kFolder;
    String name;
    url.getName(name, false);
    if (folder && name.isEmpty())
        name = url.getPath(); // a volume's root
    String path;
    url.getNativePath(path);
    String size, modified;
    // A folder gets neither size nor date, so the file system is not asked about it.
    if (!folder)
    {
        FileInfo info;
        if (GetFileSystem().getFileInfo(info, NativeUrl(url)) == kResultOk)
        {
            // A size of -1 is left blank, while an empty file is shown with its size of 0.
            if (info.fileSize != -1)
                size = byteSizeText(info.fileSize);
            modified = dateTimeText(info);
        }
    }
    setText("fileName", name);
    setText("fullPath", path);
    setText("fileType", folder ? kFolder.getText() : url.getFileType().getDescription());
    setText("fileSize", size);
    setText("dateModified", modified);
    // The icon comes with a reference for the caller, which the holder drops at the end.
    auto icon = SharedPtr<IUnknown>::adopt(FileIcons::instance().getUrlIcon(url, 0));
    setIcon(icon.get());
    return true;
}

bool StandardFileInfo::setData(IUnknown* icon, const String& title)
{
    // Replaces just what is given: a null icon or an empty title keeps what setFile found.
    if (icon)
        setIcon(icon);
    if (!title.isEmpty())
        setText("fileName", title);
    return true;
}

// VolumeInfoComponent

VolumeInfoComponent::VolumeInfoComponent(const CString& formName, const String& name)
    : StandardFileInfo(formName, name)
{
    ParamContainer& params = getParams();
    params.addString("volumeLabel", kVolumeLabelTag);
    params.addFloat(0, 100, "spaceUsed", kSpaceUsedTag);
    params.addFloat(0, 100, "spaceNotUsed", kSpaceNotUsedTag);
    params.addString("spaceFree", kSpaceFreeTag);
    params.addString("totalSize", kTotalSizeTag);
    params.addString("timeFree", kTimeFreeTag);
}

bool VolumeInfoComponent::acceptsLocation(const IUrl& url) const
{
    return classifyLocation(url) == kVolumeRootLocation;
}

bool VolumeInfoComponent::setFile(const IUrl& url)
{
    // The test is virtual, so PackageVolumeInfo accepts other places here. A refusal leaves the
    // shown values as they were.
    if (!acceptsLocation(url))
        return false;
    // A copy of its own, since the loop below may move it upwards.
    volumeUrl = std::make_unique<Url>(url);
    // The condition does all the work: each round climbs one folder, until one exists or there is
    // nothing above.
    while (!GetFileSystem().fileExists(NativeUrl(*volumeUrl)) && volumeUrl->ascend())
    {
    }
    StandardFileInfo::setFile(*volumeUrl);
    // Runs a subclass's override, and after the standard fields, so that a package's own picture
    // can replace the icon set there.
    updateVolumeInfo();
    // Sent once the values are in place, so a listener that asks for "isLocal" gets the answer for
    // the new volume.
    Message changed("propertyChanged");
    signal(changed);
    return true;
}

void VolumeInfoComponent::updateVolumeInfo()
{
    // The URL is tested first because it is null until setFile has accepted a location.
    valid = volumeUrl && getVolumeInfo(volume, *volumeUrl);
    if (!valid)
        return;
    // With 200 bytes in all and 50 free this gives 0.75. A total of 0 counts as nothing used,
    // which avoids a division by zero.
    const double used =
        volume.totalBytes > 0 ? double(volume.totalBytes - volume.freeBytes) / double(volume.totalBytes) : 0;
    // A figure of 0 gives an empty text, here and for the total size.
    setText("spaceFree", volume.freeBytes != 0 ? byteSizeText(volume.freeBytes) : String());
    setText("totalSize", volume.totalBytes != 0 ? byteSizeText(volume.totalBytes) : String());
    String label;
    volumeDisplayName(label, *volumeUrl, volume);
    setText("volumeLabel", label);
    // The two shares add up to 1: 0.75 used leaves 0.25 for the other parameter. Both are made in
    // the constructor, so the lookups are used without a test for null.
    findParameter("spaceUsed")->setNormalized(float(used), false);
    findParameter("spaceNotUsed")->setNormalized(float(1 - used), false);
}

bool VolumeInfoComponent::getProperty(Variant& value, const CString& name)
{
    if (name == "isLocal")
    {
        // The answer is an integer, 1 or 0, taken from the volume data last read.
        value = Variant(int32(volume.type == 1));
        return true;
    }
    return StandardFileInfo::getProperty(value, name);
}

// PackageVolumeInfo

PackageVolumeInfo::PackageVolumeInfo() : VolumeInfoComponent("PackageVolumeInfo", String("PackageVolumeInfo"))
{
    ParamContainer& params = getParams();
    params.addString("vendor", kVendorTag);
    params.addString("description", kDescriptionTag);
    params.addString("copyright", kCopyrightTag);
    params.addString("website", kWebsiteTag);
}

bool PackageVolumeInfo::acceptsLocation(const IUrl& url) const
{
    // Replaces the base class's test and does not add to it, so a plain volume's root is refused.
    return classifyLocation(url) == kPackageRootLocation;
}

void PackageVolumeInfo::updateVolumeInfo()
{
    if (!volumeUrl)
        return;
    VolumeInfoComponent::updateVolumeInfo();
    // The package is looked up by the host name of the URL.
    MutableCString host(volumeUrl->getHostName());
    IPackageFile* found = nullptr;
    // Made whether or not a package is found, so the four text fields below are written in either
    // case.
    auto info = makeShared<PackageInfo>();
    // The package's own picture, when it brings one.
    auto icon = makeShared<ImageFile>(ImageFile::kDefaultMimeType);
    // Registered before loading, so that loadFromPackage can fill the picture along with the
    // texts.
    info->addResource(CString(kPackageIconKey), String(kPackageIconMember), icon.get());
    if (GetPackageHandler().findPackage(&found, nullptr, host.str()) == kResultOk)
    {
        // findPackage hands over a reference, which the holder drops when the block ends.
        auto package = SharedPtr<IPackageFile>::adopt(found);
        auto reader = makeShared<ArchiveHandler>(*package->getFileSystem(), CString(kMetaInfoRoot));
        info->loadFromPackage(*reader);
    }
    auto text = [&](const char* key)
    {
        String value;
        info->getString(key, value);
        return value;
    };
    setText("vendor", text("Package:Vendor"));
    setText("description", text("Package:Description"));
    setText("copyright", text("Package:Copyright"));
    setText("website", text("Package:Website"));
    // Without a picture of its own the package keeps the icon that StandardFileInfo set from the
    // URL.
    if (IImage* image = icon->getImage())
        setIcon(image);
}

} // namespace Zyk
