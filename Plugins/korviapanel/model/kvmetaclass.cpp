#include "Plugins/korviapanel/model/kvmetaclass.h"

#include "Plugins/korviapanel/model/korviapanelclasses.h"
#include "framework/core/files/url.h"
#include "platform/base/sharedptr.h"

#include <string>

namespace Vantorin::Quillon
{

namespace
{

void addDeviceIcon(Zyk::PluginMetaClass& metaClass, const char* codename)
{
    auto icon = Zyk::SharedPtr<Zyk::Url>::adopt(new Zyk::Url);
    icon->setProtocol(Zyk::String(kThemeProtocol));
    icon->setHostName(Zyk::String(kModuleId));
    icon->setPath(Zyk::String((std::string(kDeviceIconPrefix) + codename).c_str()), Zyk::IUrl::kFile);
    metaClass.addResource(kImageResourceKey, *icon, "");
}

} // namespace

ZarnMetaClass::ZarnMetaClass()
{
    addDeviceIcon(*this, "Zarn");
}

OskelMetaClass::OskelMetaClass()
{
    addDeviceIcon(*this, "Oskel");
}

TuvoMetaClass::TuvoMetaClass()
{
    addDeviceIcon(*this, "Tuvo");
}

DraskoMetaClass::DraskoMetaClass()
{
    addDeviceIcon(*this, "Velk");
}

MirpMetaClass::MirpMetaClass()
{
    addDeviceIcon(*this, "Mirp");
}

} // namespace Vantorin::Quillon
