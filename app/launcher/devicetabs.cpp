/*
 * Groups launcher entries into families by an attribute of their model class and keeps each
 * family's tab selector in step. The manager turns "itemAdded" and "itemRemoved" into tabs added
 * to or removed from a Family, which signals "propertyChanged"; its selector then refills its list
 * parameter. In the other direction, a change of that parameter posts a message to the selector,
 * which switches the program windows when the message arrives. The selector points to its family
 * without a reference, so the family must detach it before it goes.
 */
#include "app/launcher/devicetabs.h"

#include "app/launcher/controlpanelitem.h"
#include "app/launcher/tabselectorview.h"
#include "app/windows/programwindows.h"
#include "componenttree/client/serverdescription.h"
#include "framework/components/application/iobjectfilter.h"
#include "framework/components/listparam.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/messaging/message.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <cstdlib>
#include <string>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(DeviceTab, Component)
ZYK_DEFINE_CLASS(DeviceTabsManager::Family, Component)

namespace
{

constexpr const char* kTabPrefix = "tab[";

// "tab[<decimal>]" gives the index; -1 for any other name.
int32 tabIndexOf(const CString& name)
{
    const char* text = name.str();
    const size_t prefix = std::char_traits<char>::length(kTabPrefix);
    if (!text || std::string(text).compare(0, prefix, kTabPrefix) != 0)
        return -1;
    // The prefix matched, so the text is at least that long and this pointer stays inside it.
    const char* digits = text + prefix;
    char* end = nullptr;
    const long index = std::strtol(digits, &end, 10);
    // "tab[12]" gives 12; "tab[]", "tab[-1]", "tab[+1]" and "tab[1]x" give -1. The upper bound
    // keeps the cast to int32 from changing the value.
    if (end == digits || *digits == '-' || *digits == '+' || std::string(end) != "]" || index > 0x7FFFFFFF)
        return -1;
    return int32(index);
}

} // namespace

// DeviceTab

DeviceTab::DeviceTab(ControlPanelItem* item) : Component(String()), item(item)
{
    // Made before the test for a null entry, because getProperty and toString use the parameter
    // without checking that it exists.
    IParameter* title = getParams().addString("title", kTitle);
    if (!item)
        return;
    item->retain();
    if (ServerDescription* description = item->getDescription())
        title->setValue(Variant(description->getTitle()), false);
}

DeviceTab::~DeviceTab()
{
    if (item)
        item->release();
}

bool DeviceTab::getProperty(Variant& value, const CString& name)
{
    if (name == "title")
    {
        getParams().findParameterByTag(kTitle)->getValue(value);
        return true;
    }
    return Component::getProperty(value, name);
}

bool DeviceTab::toString(String& text, int32) const
{
    Variant title;
    getParams().findParameterByTag(kTitle)->getValue(title);
    text = title.asString();
    return true;
}

// DeviceTabsManager::Family

DeviceTabsManager::Family::Family(const String& name) : Component(name) {}

DeviceTabsManager::Family::~Family()
{
    // Taken out of the table first, so that a lookup by the published name cannot return a family
    // that is being destroyed.
    GetObjectTable().unregisterObject(static_cast<IObject*>(this));
    if (!selector)
        return;
    // Others may still hold a reference to the selector, so release alone need not destroy it;
    // detach clears its pointer to this family.
    selector->detach();
    selector->release();
}

void DeviceTabsManager::Family::addTab(DeviceTab* tab)
{
    addChild(tab);
    Message changed("propertyChanged");
    signal(changed);
}

void DeviceTabsManager::Family::removeTab(DeviceTab* tab)
{
    // A null tab is allowed: the manager passes the result of findTab straight in.
    if (!tab || !removeChild(tab))
        return;
    // Drops the reference the family held as parent. Observers are told afterwards and so see the
    // remaining tabs only.
    tab->release();
    Message changed("propertyChanged");
    signal(changed);
}

DeviceTab* DeviceTabsManager::Family::getTab(int32 index) const
{
    if (index < 0 || index >= countChildren())
        return nullptr;
    return unknown_cast<DeviceTab>(static_cast<IObject*>(getChild(index)));
}

DeviceTab* DeviceTabsManager::Family::findTab(const ControlPanelItem* item) const
{
    for (int32 i = 0; i < countChildren(); ++i)
        if (DeviceTab* tab = getTab(i); tab && tab->getItem() == item)
            return tab;
    return nullptr;
}

TabSelector& DeviceTabsManager::Family::getSelector()
{
    if (!selector)
        selector = new TabSelector(*this);
    return *selector;
}

bool DeviceTabsManager::Family::getProperty(Variant& value, const CString& name)
{
    if (name == "numTabs")
    {
        value = Variant(countTabs());
        return true;
    }
    if (name == "hasTabs")
    {
        value = Variant(countTabs() > 0 ? 1 : 0);
        return true;
    }
    return Component::getProperty(value, name);
}

IView* DeviceTabsManager::Family::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    if (!(name == TabSelector::kName))
        return Component::createView(name, data, bounds);
    return new TabSelectorView(&getSelector(), bounds);
}

IUnknown* DeviceTabsManager::Family::getObject(const CString& name)
{
    if (name == TabSelector::kName)
        return static_cast<IObject*>(&getSelector());
    const int32 index = tabIndexOf(name);
    // An index past the last tab gives null at once and is not looked up as a child's name.
    if (index >= 0)
    {
        DeviceTab* tab = getTab(index);
        return tab ? static_cast<IObject*>(tab) : nullptr;
    }
    if (ObjectNode* child = findChild(String(name)))
        return static_cast<IObject*>(child);
    return Component::getObject(name);
}

// DeviceTabsManager

DeviceTabsManager::DeviceTabsManager() : Component(String(kName)) {}

DeviceTabsManager::~DeviceTabsManager()
{
    if (filter)
        filter->release();
}

void DeviceTabsManager::setFilter(IObjectFilter* newFilter)
{
    // Retained before the old one is released, so setting the same filter again cannot drop its
    // last reference.
    if (newFilter)
        newFilter->retain();
    if (filter)
        filter->release();
    filter = newFilter;
}

DeviceTabsManager::Family* DeviceTabsManager::getFamily(const String& name, bool create)
{
    if (auto* found = unknown_cast<Family>(static_cast<IObject*>(findChild(name))))
        return found;
    if (!create)
        return nullptr;
    auto* family = new Family;
    family->setName(name);
    addChild(family);
    // Family "RackMixer" is published as "hostapp/DeviceTabs/RackMixer"; the family's destructor
    // takes the entry out again.
    const std::string published = std::string(kPublishedPrefix) + MutableCString(name, kEncodingUTF8).str();
    GetObjectTable().registerObject(static_cast<IObject*>(family), UIDBytes(), published.c_str(), 0);
    return family;
}

namespace
{

// The class's "DeviceFamily" as text; false when the plug-in manager does not know the class.
bool familyAttributeOf(const ControlPanelItem& item, String& family)
{
    ServerDescription* description = item.getDescription();
    if (!description)
        return false;
    const UIDBytes classId = description->getModelClassId();
    ClassDesc known;
    if (!GetPlugInManager().findClassDescription(known, classId))
        return false;
    auto attributes = SharedPtr<Attributes>::adopt(new Attributes);
    Variant value;
    // A known class without the attribute still returns true and leaves the caller's text as it
    // was.
    if (GetPlugInManager().getClassAttributes(*static_cast<IAttributes*>(attributes.get()), classId) &&
        attributes->getAttribute(value, CString(DeviceTabsManager::kFamilyAttribute)))
        family = value.asString();
    return true;
}

} // namespace

DeviceTabsManager::Family* DeviceTabsManager::familyOf(ControlPanelItem& item)
{
    String name;
    if (!familyAttributeOf(item, name))
        return nullptr;
    return getFamily(name, true);
}

std::string DeviceTabsManager::familyNameOf(const ControlPanelItem& item)
{
    String name;
    if (!familyAttributeOf(item, name))
        return std::string();
    MutableCString text(name, kEncodingUTF8);
    return text.str() ? std::string(text.str()) : std::string();
}

std::vector<ControlPanelItem*> DeviceTabsManager::familyItems(const std::string& name)
{
    std::vector<ControlPanelItem*> found;
    if (name.empty())
        return found;
    // Does not create: a mere question must not add and publish a family.
    Family* family = getFamily(String::fromUTF8(name.c_str()), false);
    for (int32 i = 0; family && i < family->countTabs(); ++i)
        if (DeviceTab* tab = family->getTab(i); tab && tab->getItem())
            found.push_back(tab->getItem());
    return found;
}

// The entry itself is among the candidates, so a shown entry can be its own answer.
ControlPanelItem* DeviceTabsManager::findShownItem(ControlPanelItem& item)
{
    for (ControlPanelItem* other : familyItems(familyNameOf(item)))
        if (ProgramWindows::instance().isShown(other->getWindow()))
            return other;
    return nullptr;
}

void DeviceTabsManager::addTab(ControlPanelItem& item)
{
    // A network duplicate of a locally connected device gets no tab.
    if (filter && !filter->accept(static_cast<IObject*>(&item)))
        return;
    Family* family = familyOf(item);
    // A repeated "itemAdded" for the same entry stops here and makes no second tab.
    if (!family || family->findTab(&item))
        return;
    family->addTab(new DeviceTab(&item));
}

void DeviceTabsManager::notify(ISubject* subject, IMessage& message)
{
    const bool added = isMessage(message, "itemAdded");
    if (!added && !isMessage(message, "itemRemoved"))
        return Component::notify(subject, message);
    auto* item = unknown_cast<ControlPanelItem>(getArg(message, 0).getObject());
    if (!item)
        return;
    if (added)
        return addTab(*item);
    // The filter is not asked on removal. An entry that got no tab gives null from findTab, which
    // removeTab ignores.
    if (Family* family = familyOf(*item))
        family->removeTab(family->findTab(item));
}

// TabSelector

TabSelector::TabSelector(DeviceTabsManager::Family& family) : Component(String(kName)), family(&family)
{
    tabs = static_cast<ListParam*>(getParams().addList("tabs", kTabs));
    rebuild();
    family.addObserver(static_cast<IObserver*>(this));
}

TabSelector::~TabSelector()
{
    detach();
    // A posted "activateTab" may still be waiting and must not be delivered to a destroyed
    // selector.
    GetSignalHandler().cancelMessages(static_cast<IObserver*>(this));
}

// May run twice, from the family's destructor and from the selector's own; the cleared pointer
// makes the second call do nothing.
void TabSelector::detach()
{
    if (!family)
        return;
    family->removeObserver(static_cast<IObserver*>(this));
    family = nullptr;
    selected = nullptr;
}

void TabSelector::rebuild()
{
    // While this is set, paramChanged ignores the list parameter, so refilling it is not taken for
    // the choice of a tab.
    rebuilding = true;
    tabs->removeAll();
    int32 selectedIndex = -1;
    for (int32 i = 0; family && i < family->countChildren(); ++i)
    {
        DeviceTab* tab = family->getTab(i);
        // A child that is no tab still gets an empty value, so that list positions and child
        // indexes stay equal.
        tabs->appendValue(tab ? Variant::heldObject(static_cast<IObject*>(tab)) : Variant(), i);
        // Keeps the selection on the same tab when its position moves: with the third of three
        // tabs selected, removing the first changes the index from 2 to 1. The old pointer is
        // compared but not followed, because its tab may already be gone.
        if (tab && tab == selected)
            selectedIndex = i;
    }
    if (selected)
        tabs->setValue(Variant(selectedIndex), false);
    if (selected && selectedIndex < 0)
        selected = nullptr;
    rebuilding = false;
}

void TabSelector::activateTab(int32 index)
{
    DeviceTab* tab = family ? family->getTab(index) : nullptr;
    if (!tab || tab == selected)
        return;
    // Holds a reference until the end, because members are still used after the calls that make
    // the panel and switch windows.
    SharedPtr<IUnknown> keep(static_cast<IObject*>(this));
    ControlPanelItem* item = tab->getItem();
    // Without a panel the method leaves before any window changes, and the previous tab stays the
    // selected one.
    if (!item || !item->createPanel())
        return;
    ProgramWindows& windows = ProgramWindows::instance();
    ControlPanelItem* previous = selected ? selected->getItem() : nullptr;
    // A switch needs both windows; on the first activation, or when one is missing, the new
    // entry's window is shown by itself.
    if (previous && previous->getWindow() && item->getWindow())
        windows.switchWindow(previous->getWindow(), item->getWindow());
    else
        windows.show(item->getWindow(), false);
    selected = tab;
}

// Records a selection without touching panels or windows. An entry without a tab clears the
// selection and sets the index to -1.
void TabSelector::selectItem(ControlPanelItem* item)
{
    selected = family ? family->findTab(item) : nullptr;
    int32 index = -1;
    for (int32 i = 0; family && selected && i < family->countChildren(); ++i)
        if (family->getTab(i) == selected)
            index = i;
    rebuilding = true;
    tabs->setValue(Variant(index), false);
    rebuilding = false;
}

bool TabSelector::paramChanged(IParameter* parameter)
{
    if (rebuilding || !parameter || parameter->getTag() != kTabs)
        return false;
    // Out of the change notification: the switch may create a panel and its window.
    (new Message(kActivateTab))->post(static_cast<IObserver*>(this), 0);
    return true;
}

void TabSelector::notify(ISubject* subject, IMessage& message)
{
    if (isMessage(message, kActivateTab))
    {
        Variant value;
        // The index is read on delivery, not when posted. If tab 1 and then tab 2 are chosen
        // before the first message arrives, both messages read 2, and the second does nothing once
        // that tab is selected.
        tabs->getValue(value);
        return activateTab(int32(value.asInt64()));
    }
    // Only the own family's signal causes a rebuild; after detach the family is null and the
    // message goes to the base class.
    if (isMessage(message, "propertyChanged") && family &&
        subject == static_cast<ISubject*>(static_cast<Component*>(family)))
        return rebuild();
    Component::notify(subject, message);
}

} // namespace Vantorin::QX
