/*
 * Turns announced servers into launcher entries and answers questions about the entries by walking
 * the list its base class holds. A server gets an entry after acceptServer, the class category and
 * the class image have let it through, and the result of the version check goes into the entry.
 * Counts and searches are worked out anew on each call from the entries' own panel and last-use
 * values, so no second record has to be kept in step. The family searches rest on familyNameOf,
 * which a subclass overrides to switch them on.
 */
#include "app/launcher/controlpanelmanager.h"

#include "app/launcher/controlpanelitem.h"
#include "app/windows/programwindows.h"
#include "componenttree/client/networkitemcollection.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/messaging/message.h"
#include "framework/module/pluginmetainfo.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <cerrno>
#include <cstdlib>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(ControlPanelManager, NetworkPresentationManager)

namespace
{

// The whole text as a decimal number; anything else counts as 0.
int64 versionNumber(const String& text)
{
    MutableCString ascii(text, kEncodingASCII);
    const char* begin = ascii.str();
    if (!begin || !*begin)
        return 0;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so a value left by an earlier call
    // would turn a good number into 0.
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    // A character left at end means the text was not wholly a number: "42" gives 42, while "1.2"
    // stops at the dot and gives 0.
    return (errno != 0 || *end != 0) ? 0 : int64(value);
}

// Brings the class attribute to the same integer form as versionNumber; a type other than integer
// or float counts as 0.
int64 revisionNumber(const Variant& value)
{
    // Just the low 32 bits count, read as signed: 0xFFFFFFFF gives -1.
    if (value.getType() == VariantData::kInt)
        return int64(int32(value.asInt64() & 0xFFFFFFFF));
    if (value.getType() == VariantData::kFloat)
        return int64(value.asDouble());
    return 0;
}

} // namespace

ControlPanelManager::ControlPanelManager(const String& name) : NetworkPresentationManager(name)
{
    getParams().addCommand(kCategory, kOpenRecentCommand, "openRecent", kOpenRecent);
}

// Goes through the main constructor, so the copy registers its own command; the entries are not
// taken over, only the name and the limit.
ControlPanelManager::ControlPanelManager(const ControlPanelManager& other)
    : ControlPanelManager(other.getName())
{
    maxOpenPanels = other.maxOpenPanels;
}

bool ControlPanelManager::isControlPanelClass(const UIDBytes& classId)
{
    ClassDesc known;
    if (!GetPlugInManager().findClassDescription(known, classId))
        return false;
    return known.category == kControlPanelCategory;
}

// An unknown class or one without a revision passes, because there is nothing to compare.
// Otherwise version "12" matches the integer revision 12.
bool ControlPanelManager::isCompatible(const ServerDescription& description)
{
    ClassDesc known;
    const UIDBytes classId = description.getModelClassId();
    if (!GetPlugInManager().findClassDescription(known, classId))
        return true;
    auto attributes = SharedPtr<Attributes>::adopt(new Attributes);
    Variant revision;
    if (!GetPlugInManager().getClassAttributes(*static_cast<IAttributes*>(attributes.get()), classId) ||
        !attributes->getAttribute(revision, CString(kRevisionAttribute)))
        return true;
    return versionNumber(description.getVersion()) == revisionNumber(revision);
}

bool ControlPanelManager::acceptServer(ServerDescription&)
{
    return true;
}

NetworkItem* ControlPanelManager::createItem(ServerDescription* description)
{
    if (!description || !acceptServer(*description))
        return nullptr;
    // A peer names the class; only a control panel of a loaded module is made for it.
    const UIDBytes classId = description->getModelClassId();
    if (!isControlPanelClass(classId))
        return nullptr;
    auto info = SharedPtr<PlugInMetaInfo>::adopt(new PlugInMetaInfo(classId));
    if (!info->getImage())
        return nullptr;
    // A version mismatch does not suppress the entry; it is made all the same and carries the
    // mark.
    auto* item = new ControlPanelItem(description, !isCompatible(*description));
    item->setIcon(info->getImage());
    return item;
}

int32 ControlPanelManager::countItems() const
{
    return getItems().countChildren();
}

// Can be null, so callers check the result before use.
ControlPanelItem* ControlPanelManager::getItem(int32 index) const
{
    return unknown_cast<ControlPanelItem>(static_cast<IObject*>(getItems().getItem(index)));
}

int32 ControlPanelManager::countOpenPanels() const
{
    int32 open = 0;
    for (int32 i = 0; i < countItems(); ++i)
        if (ControlPanelItem* item = getItem(i); item && item->getPanel())
            ++open;
    return open;
}

ControlPanelItem* ControlPanelManager::findUsed(bool oldest) const
{
    ControlPanelItem* found = nullptr;
    for (int32 i = 0; i < countItems(); ++i)
    {
        ControlPanelItem* item = getItem(i);
        // Last use starts at 0 in an entry, so this skips those not opened yet.
        if (!item || item->getLastUsed() <= 0)
            continue;
        if (!found || (oldest ? item->getLastUsed() < found->getLastUsed()
                              : item->getLastUsed() > found->getLastUsed()))
            found = item;
    }
    return found;
}

void ControlPanelManager::onPanelOpened(ControlPanelItem* item)
{
    // With a limit of 2, a third panel makes the count 3 and one entry is closed. At most one is
    // closed per call, and the entry just opened is spared even if it is the oldest.
    if (maxOpenPanels > 0 && countOpenPanels() > maxOpenPanels)
        if (ControlPanelItem* oldest = findUsed(true); oldest && oldest != item)
            oldest->close(true);
    Message changed(kPropertyChanged);
    signal(changed);
}

std::string ControlPanelManager::familyNameOf(ControlPanelItem&)
{
    return std::string();
}

ControlPanelItem* ControlPanelManager::findFamilyItem(ControlPanelItem& item, bool shown)
{
    const std::string family = familyNameOf(item);
    if (family.empty())
        return nullptr;
    ProgramWindows& windows = ProgramWindows::instance();
    for (int32 i = 0; i < countItems(); ++i)
    {
        ControlPanelItem* other = getItem(i);
        if (!other || other == &item || familyNameOf(*other) != family)
            continue;
        if (windows.isShown(other->getWindow()) == shown)
            return other;
    }
    return nullptr;
}

ControlPanelItem* ControlPanelManager::findShownFamilyItem(ControlPanelItem& item)
{
    return findFamilyItem(item, true);
}

ControlPanelItem* ControlPanelManager::findHiddenFamilyItem(ControlPanelItem& item)
{
    return findFamilyItem(item, false);
}

bool ControlPanelManager::getProperty(Variant& value, const CString& name)
{
    if (name == "hasRecentItem")
    {
        value = Variant(findUsed(false) ? 1 : 0);
        return true;
    }
    return NetworkPresentationManager::getProperty(value, name);
}

bool ControlPanelManager::interpretCommand(const CommandMsg& message)
{
    if (message.category == kCategory && message.name == kOpenRecentCommand)
    {
        ControlPanelItem* recent = findUsed(false);
        if (!recent)
            return false;
        // A check-only message asks whether the command is available, so it gets the same answer
        // without opening anything.
        if (!message.checkOnly())
            recent->open();
        return true;
    }
    return NetworkPresentationManager::interpretCommand(message);
}

} // namespace Vantorin::QX
