#include "framework/module/pluginmetainfo.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/files/url.h"
#include "framework/core/text/textfile.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istring.h"

namespace Zyk
{

namespace
{

constexpr const char* kTextResourceKey = "Class:TextResource";
constexpr const char* kLineEnd = "\r\n";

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
    // Theme images come with the GUI library's themes; until then a class shows no image.
    image.reset();
    description = text;
    return true;
}

} // namespace Zyk
