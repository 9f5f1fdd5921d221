/*
 * Builds a launcher's list entry from a server description. The four parameters are added and
 * filled once, at construction; after that the icon is reached by its tag through the parameter
 * list, while getProperty and getHostText read the description directly. An item without a
 * description still has all its parameters, so each read of the description checks it for null
 * first.
 */
#include "componenttree/client/networkitem.h"

#include "platform/base/iparamtypes.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(NetworkItem, Component)

NetworkItem::NetworkItem(ServerDescription* description)
    : Component(description ? description->getItemName() : String()), description(description)
{
    addParameters();
}

// addParameters is not called here: the base copy brings the parameters along, and another call
// would add the same four tags again.
NetworkItem::NetworkItem(const NetworkItem& other) : Component(other), description(other.description) {}

void NetworkItem::addParameters()
{
    ParamContainer& params = getParams();
    params.addImage("icon", kIcon);
    IParameter* name = params.addString("name", kName);
    IParameter* version = params.addString("version", kVersion);
    IParameter* hostName = params.addString("hostname", kHostName);
    if (!description)
        return;
    name->setValue(Variant(description->getTitle()), false);
    version->setValue(Variant(description->getVersion()), false);
    // Servers of this process have no host of their own to show.
    if (description->getInfoFlags() == 0)
        hostName->setValue(Variant(getHostText()), false);
}

void NetworkItem::setIcon(IUnknown* image)
{
    // An item whose icon parameter is missing or offers no IImageProvider is left as it is.
    if (UnknownPtr<IImageProvider> icon{getParams().findParameterByTag(kIcon)})
        icon->setImage(image, true);
}

IUnknown* NetworkItem::getIcon() const
{
    UnknownPtr<IImageProvider> icon{getParams().findParameterByTag(kIcon)};
    return icon ? icon->getImage() : nullptr;
}

String NetworkItem::getHostText() const
{
    if (!description)
        return String();
    const String& host = description->getHostName();
    const String& name = description->getName();
    if (host.isEmpty())
        return name;
    if (host == name)
        return host;
    // Host "studio" and name "desk" give "studio (desk)"; an empty host or two equal texts have
    // already returned one plain name.
    String text(host);
    text.append(" (").append(name).append(")");
    return text;
}

bool NetworkItem::getProperty(Variant& value, const CString& name)
{
    // This answers with the title, not with the description's getName, which only the host text
    // uses.
    if (name == "name")
    {
        value = Variant::held(description ? description->getTitle() : String());
        return true;
    }
    if (name == "interfaceType")
    {
        value = Variant(description ? description->getInterfaceType() : 0);
        return true;
    }
    return Component::getProperty(value, name);
}

} // namespace Vantorin::QX
