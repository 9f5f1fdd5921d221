#include "Plugins/korviapanel/rack/kvdcagroupmanager.h"

#include "Plugins/korviapanel/rack/kvfiltergroupcomponent.h"
#include "componenttree/model/channelinspector.h"
#include "framework/core/messaging/message.h"
#include "platform/zyktext/variant.h"

#include <algorithm>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(KVFilterGroupModel, ListViewModel)
ZYK_DEFINE_CLASS(KVDCAGroupManager, Component)

namespace
{

KVFilterGroupComponent* groupAt(Component* channelGroup, int32 index)
{
    if (!channelGroup)
        return nullptr;
    auto* child = unknown_cast<Object>(static_cast<IObjectNode*>(channelGroup->getChild(index)));
    return child && child->isKindOf(KVFilterGroupComponent::kClass)
               ? static_cast<KVFilterGroupComponent*>(child)
               : nullptr;
}

int32 countOf(Component* channelGroup)
{
    return channelGroup ? channelGroup->countChildren() : 0;
}

String nameOf(KVFilterGroupComponent& group)
{
    String text;
    if (IParameter* name = group.getParameterByTag(KVFilterGroupComponent::kTagGroupName))
    {
        Variant value;
        name->getValue(value);
        value.toString(text);
    }
    return text;
}

void setGroupName(KVFilterGroupComponent& group, const String& text)
{
    if (IParameter* name = group.getParameterByTag(KVFilterGroupComponent::kTagGroupName))
        name->fromString(text, true);
}

} // namespace

// The list

KVFilterGroupModel::KVFilterGroupModel(Component* userGroups, Component* autoGroups)
    : userGroups(userGroups), autoGroups(autoGroups)
{
    observeGroups(userGroups);
    observeGroups(autoGroups);
}

KVFilterGroupModel::~KVFilterGroupModel()
{
    for (KVFilterGroupComponent* group : observed)
        static_cast<ISubject*>(static_cast<Object*>(group))->removeObserver(this);
}

void KVFilterGroupModel::observeGroups(Component* channelGroup)
{
    for (int32 i = 0; i < countOf(channelGroup); ++i)
        if (KVFilterGroupComponent* group = groupAt(channelGroup, i))
        {
            static_cast<ISubject*>(static_cast<Object*>(group))->addObserver(this);
            observed.push_back(group);
        }
}

void KVFilterGroupModel::addRows(Component* channelGroup)
{
    for (int32 i = 0; i < countOf(channelGroup); ++i)
    {
        KVFilterGroupComponent* group = groupAt(channelGroup, i);
        if (!group || !group->isConfigured())
            continue;
        addItem(makeShared<ListViewItem>(nameOf(*group)).get());
        groups.push_back(group);
    }
}

void KVFilterGroupModel::rebuild()
{
    rebuildPending = false;
    removeAll();
    groups.clear();
    addRows(userGroups);
    auto separator = makeShared<ListViewItem>(String(kSeparatorTitle));
    separator->setEnabled(false);
    addItem(separator.get());
    groups.push_back(nullptr);
    addRows(autoGroups);
    signalChanged();
}

KVFilterGroupComponent* KVFilterGroupModel::getGroupAt(int32 index) const
{
    return index >= 0 && index < int32(groups.size()) ? groups[size_t(index)] : nullptr;
}

void KVFilterGroupModel::notify(ISubject* subject, IMessage& message)
{
    if (isMessage(message, "filterGroupChanged"))
    {
        rebuildPending = true;
        (new Message("rebuildList"))->post(this, kRebuildDelayMilliseconds);
    }
    else if (isMessage(message, "rebuildList"))
    {
        if (rebuildPending)
            rebuild();
    }
    else if (isMessage(message, "destroyed"))
    {
        auto* group = static_cast<KVFilterGroupComponent*>(unknown_cast<Object>(subject));
        if (subject)
            subject->removeObserver(this);
        observed.erase(std::remove(observed.begin(), observed.end(), group), observed.end());
        std::replace(groups.begin(), groups.end(), group, static_cast<KVFilterGroupComponent*>(nullptr));
    }
    else
        ListViewModel::notify(subject, message);
}

// The manager

KVDCAGroupManager::KVDCAGroupManager(Component* userGroups, Component* autoGroups,
                                     QX::ChannelInspector* inspector)
    : userGroups(userGroups), autoGroups(autoGroups), inspector(inspector),
      list(makeShared<KVFilterGroupModel>(userGroups, autoGroups))
{
    setName(String("DCAGroupManager"));
    ParamContainer& params = getParams();
    const std::pair<const char*, int32> names[] = {{"groupSettingsTab", kTagSettingsTab},
                                                   {"groupMasterView", kTagMasterView},
                                                   {"groupManagementView", kTagManagementView},
                                                   {"groupEdit", kTagEdit},
                                                   {"groupStore", kTagStore},
                                                   {"groupDeleteEnter", kTagDeleteEnter},
                                                   {"groupDeleteConfirm", kTagDeleteConfirm},
                                                   {"groupAdd", kTagAdd},
                                                   {"previousGroup", kTagPreviousGroup},
                                                   {"nextGroup", kTagNextGroup}};
    for (const auto& [name, tag] : names)
        params.addInteger(0, tag == kTagSettingsTab ? 9 : 1, CString(name), tag);
    setLocal(kTagSettingsTab, 1, false);
    addObject("filtergrouplist", static_cast<IItemModel*>(list.get()));
    list->rebuild();
}

KVDCAGroupManager::~KVDCAGroupManager() = default;

KVFilterGroupComponent* KVDCAGroupManager::getCurrentGroup() const
{
    Object* focus =
        inspector ? unknown_cast<Object>(static_cast<IObjectNode*>(inspector->getFocusChannel())) : nullptr;
    return focus && focus->isKindOf(KVFilterGroupComponent::kClass)
               ? static_cast<KVFilterGroupComponent*>(focus)
               : nullptr;
}

void KVDCAGroupManager::setCurrentGroup(KVFilterGroupComponent* group)
{
    if (inspector)
        inspector->setFocusChannel(group);
}

KVFilterGroupComponent* KVDCAGroupManager::findFreeGroup() const
{
    for (int32 i = 0; i < countOf(userGroups); ++i)
        if (KVFilterGroupComponent* group = groupAt(userGroups, i); group && !group->isConfigured())
            return group;
    return nullptr;
}

bool KVDCAGroupManager::getProperty(Variant& value, const CString& name)
{
    if (name != "hasSelection")
        return Component::getProperty(value, name);
    Variant management;
    if (IParameter* view = getParameterByTag(kTagManagementView))
        view->getValue(management);
    value = Variant(int32(list->getFirstSelectedIndex() >= 0 || management.asInt() != 0 ? 1 : 0));
    return true;
}

bool KVDCAGroupManager::paramChanged(IParameter* parameter)
{
    Variant value;
    if (!parameter)
        return true;
    parameter->getValue(value);
    switch (parameter->getTag())
    {
    case kTagMasterView:
        if (value.asInt() > 0)
            cancelEdit();
        break;
    case kTagManagementView:
        if (value.asInt() == 0)
        {
            Message clear("clearSelection");
            static_cast<ISubject*>(static_cast<Object*>(this))->signal(clear);
        }
        break;
    case kTagEdit:
        if (value.asInt() != 0)
            editGroup();
        break;
    case kTagStore:
        leaveEdit();
        break;
    case kTagDeleteConfirm:
        if (value.asInt() != 0)
            deleteGroup();
        break;
    case kTagAdd:
        addGroup();
        break;
    default:
        break;
    }
    return true;
}

void KVDCAGroupManager::setLocal(int32 tag, int32 value, bool update)
{
    if (IParameter* parameter = getParameterByTag(tag))
        parameter->setValue(Variant(value), update);
}

void KVDCAGroupManager::addGroup()
{
    KVFilterGroupComponent* group = findFreeGroup();
    if (!group)
        return;
    setGroupName(*group, String(kNewGroupName));
    setCurrentGroup(group);
    setLocal(kTagManagementView, 1, false);
    setLocal(kTagEdit, 1, false);
}

void KVDCAGroupManager::editGroup()
{
    KVFilterGroupComponent* current = getCurrentGroup();
    if (!current || current->getParent() != autoGroups)
        return;
    KVFilterGroupComponent* copy = findFreeGroup();
    if (!copy)
        return;
    // Every mirrored setting of the automatic group, the name renamed below.
    ParamContainer& from = current->getParams();
    for (int32 i = 0; i < from.count(); ++i)
    {
        IParameter* source = from.at(i);
        if (!source || source == current->findParameter("select"))
            continue;
        IParameter* target = copy->getParameterByTag(source->getTag());
        if (!target || target == copy->findParameter("select"))
            continue;
        Variant value;
        source->getValue(value);
        target->setValue(value, true);
    }
    String name = nameOf(*current);
    if (!name.isEmpty() && name.getChars()[0] == u'~')
        name = name.subString(1);
    if (!name.isEmpty())
        name.append(String(kUserCopySuffix));
    setGroupName(*copy, name);
    setCurrentGroup(copy);
}

void KVDCAGroupManager::leaveEdit()
{
    setLocal(kTagEdit, 0, true);
    setLocal(kTagDeleteEnter, 0, false);
}

void KVDCAGroupManager::cancelEdit()
{
    leaveEdit();
    setLocal(kTagManagementView, 0, true);
}

void KVDCAGroupManager::deleteGroup()
{
    if (KVFilterGroupComponent* current = getCurrentGroup())
        current->resetToDefaults(1, true, nullptr);
    leaveEdit();
    setLocal(kTagManagementView, 0, true);
}

} // namespace Vantorin::Quillon
