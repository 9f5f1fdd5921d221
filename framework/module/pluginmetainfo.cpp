#include "framework/module/pluginmetainfo.h"

#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "framework/core/objects/uid.h"
#include "framework/core/text/textfile.h"
#include "platform/base/istream.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/themes/ithememanager.h"
#include "platform/zykgui/views/igraphicshelper.h"
#include "platform/zykgui/views/iimage.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyksystem/iplugininstance.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istring.h"

#include <string>

namespace Zyk
{

namespace
{

constexpr const char* kTextResourceKey = "Class:TextResource";
constexpr const char* kImageResourceKey = "Class:ImageResource";
constexpr const char* kMetaClassIDKey = "Class:MetaClassID";
constexpr const char* kMetaClassCategory = "MetaClass";
constexpr const char* kThemeProtocol = "theme";
constexpr const char* kLineEnd = "\r\n";

std::string ascii(const String& text)
{
    return MutableCString(text, kEncodingASCII).str();
}

// Keeps the resource a meta class hands out.
struct ResourceHolder : IPluginResourceReceiver
{
    void takeResource(IUnknown* resource) override { taken = SharedPtr<IUnknown>(resource); }
    SharedPtr<IUnknown> taken;
};

// The image resource of a plug-in meta class, asked for the current language; null when the
// class cannot be created as a meta class or has no such resource.
SharedPtr<IUnknown> getMetaClassImageResource(IPlugInManager& manager, const UIDBytes& metaClassID,
                                              const CString& language)
{
    void* created = nullptr;
    if (manager.createInstance(metaClassID, IPluginMetaClass::iid, &created) != kResultOk || !created)
        return nullptr;
    auto* metaClass = static_cast<IPluginMetaClass*>(created);
    ResourceHolder holder;
    metaClass->getResource(holder, CString(kImageResourceKey), language);
    manager.releaseInstance(metaClass);
    return holder.taken;
}

// The image a theme URL names: the theme is the host name (the module's own theme when it is
// empty), the image its path.
SharedPtr<IUnknown> loadThemeImage(const IUrl& location)
{
    const std::string themeName = ascii(location.getHostName());
    ITheme* theme = themeName.empty() ? RuntimeEnvironment::instance().getTheme()
                                      : GetThemeManager().getTheme(themeName.c_str());
    if (!theme)
        return nullptr;
    std::string imageName = ascii(location.getPath());
    if (!imageName.empty() && imageName.front() == '/')
        imageName.erase(0, 1);
    return SharedPtr<IUnknown>(theme->getImage(imageName.c_str()));
}

// Any other image comes through the graphics library's image loader, in the format its file
// type names.
SharedPtr<IUnknown> loadImageFile(const IUrl& location)
{
    auto stream = SharedPtr<IStream>::adopt(
        GetFileSystem().openStream(NativeUrl(location), IFileSystem::kOpenModeRead));
    if (!stream)
        return nullptr;
    const MutableCString mimeType(location.getFileType().getMimeType(), kEncodingUTF8);
    return SharedPtr<IUnknown>::adopt(GetGraphicsHelper().loadImage(*stream, mimeType.str()));
}

} // namespace

ZYK_DEFINE_CLASS(PlugInMetaInfo, Object)

bool PlugInMetaInfo::load(const UIDBytes& classID)
{
    IPlugInManager& manager = GetPlugInManager();
    ClassDesc known;
    if (!manager.findClassDescription(known, classID))
    {
        image.reset();
        description.empty();
        return false;
    }
    auto attributes = SharedPtr<Attributes>::adopt(new Attributes);
    String text;
    if (manager.getClassAttributes(*static_cast<IAttributes*>(attributes.get()), classID))
    {
        // Descriptions of every language are UTF-8: it is also the text streamer's default, which
        // English descriptions would otherwise ask for (and which detects a byte-order mark).
        const uint32 encoding = kEncodingUTF8;
        // The URL object may come from the plug-in's own framework: reach it through its interface.
        const AttributeReader& reader = *attributes;
        UnknownPtr<IUrl> location(reader.getObject(CString(kTextResourceKey)));
        if (location)
            text = readTextFile(*location.get(), String(kLineEnd), encoding);
    }
    image = findImage(manager, known, *attributes);
    description = text;
    return true;
}

SharedPtr<IUnknown> PlugInMetaInfo::findImage(IPlugInManager& manager, const ClassDesc& known,
                                              const Attributes& attributes)
{
    // A class names its image itself, or through its meta class: a control panel's attributes
    // name the meta class ("Class:MetaClassID"), whose resource is the device icon, and a meta
    // class answers its own resource.
    const AttributeReader& reader = attributes;
    SharedPtr<IUnknown> resource(reader.getObject(CString(kImageResourceKey)));
    const CString language(GetLocaleManager().getLanguage());
    UID metaClassID;
    if (!resource && metaClassID.fromString(reader.getString(CString(kMetaClassIDKey))))
        resource = getMetaClassImageResource(manager, metaClassID, language);
    if (!resource && known.category == String(kMetaClassCategory))
        resource = getMetaClassImageResource(manager, known.classID, language);
    UnknownPtr<IUrl> location(resource.get());
    if (!location)
        return nullptr;
    if (location->getProtocol() == String(kThemeProtocol))
        return loadThemeImage(*location.get());
    return loadImageFile(*location.get());
}

} // namespace Zyk
