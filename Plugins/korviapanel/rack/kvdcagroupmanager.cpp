/*
 * Runs the panel's group page: a list of the configured filter groups, the commands that add, edit
 * and delete them, and the window that edits one. Manager and list observe each other, so commands
 * go to the list as messages such as "selectItem", and the user's choice comes back as
 * "listSelectionChanged", which moves the channel inspector's focus. That focus is the current
 * group; no second record of it is kept here. Both also observe the groups themselves, the list to
 * rebuild after changes and the manager to follow a selection made on a strip. Group pointers must
 * be dropped when "destroyed" arrives.
 */
#include "Plugins/korviapanel/rack/kvdcagroupmanager.h"

#include "Plugins/korviapanel/rack/kvfiltergroupcomponent.h"
#include "componenttree/model/channelinspector.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "framework/core/messaging/message.h"
#include "platform/zykgui/itemviews/iitemview.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/windows/windowmanager.h"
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

ISubject* subjectOf(Object* object)
{
    return static_cast<ISubject*>(object);
}

// The group a message names; null for anything else.
KVFilterGroupComponent* groupArgument(const IMessage& message)
{
    if (message.getArgCount() < 1)
        return nullptr;
    Object* object = unknown_cast<Object>(message.getArg(0).getObject());
    return object && object->isKindOf(KVFilterGroupComponent::kClass)
               ? static_cast<KVFilterGroupComponent*>(object)
               : nullptr;
}

Variant groupVariant(KVFilterGroupComponent* group)
{
    return Variant::borrowedObject(group ? static_cast<IObjectNode*>(group) : nullptr);
}

} // namespace

// Following the groups

KVFilterGroupObservation::~KVFilterGroupObservation()
{
    // Relies on the owner having passed each "destroyed" message to drop(), since the pointers
    // left here are dereferenced.
    for (KVFilterGroupComponent* group : groups)
        subjectOf(group)->removeObserver(&observer);
}

void KVFilterGroupObservation::observe(Component* channelGroup)
{
    // Groups that are not configured are observed too, so that the list hears when a free one is
    // put to use.
    for (int32 i = 0; i < countOf(channelGroup); ++i)
        if (KVFilterGroupComponent* group = groupAt(channelGroup, i))
        {
            subjectOf(group)->addObserver(&observer);
            groups.push_back(group);
        }
}

// Matches by address, as the subject is being destroyed when the owners call this. Use the
// returned pointer for comparison only, as the list does to blank its row. Null means the subject
// was not observed or was dropped before.
KVFilterGroupComponent* KVFilterGroupObservation::drop(ISubject* subject)
{
    const auto found =
        std::find_if(groups.begin(), groups.end(),
                     [subject](KVFilterGroupComponent* group) { return subjectOf(group) == subject; });
    if (found == groups.end())
        return nullptr;
    KVFilterGroupComponent* group = *found;
    groups.erase(found);
    subject->removeObserver(&observer);
    return group;
}

// The list

KVFilterGroupModel::KVFilterGroupModel(Component* userGroups, Component* autoGroups)
    : userGroups(userGroups), autoGroups(autoGroups)
{
    // Only the observation starts here; there are no rows until the manager calls rebuild().
    observed.observe(userGroups);
    observed.observe(autoGroups);
}

KVFilterGroupModel::~KVFilterGroupModel() = default;

void KVFilterGroupModel::addRows(Component* channelGroup)
{
    for (int32 i = 0; i < countOf(channelGroup); ++i)
    {
        KVFilterGroupComponent* group = groupAt(channelGroup, i);
        if (!group || !group->isConfigured())
            continue;
        // Item and group are added together, so a row's index is also its index in groups.
        addItem(makeShared<ListViewItem>(nameOf(*group)).get());
        groups.push_back(group);
    }
}

// The separator takes a null entry in groups to keep the two lists aligned. With 2 user and 3
// automatic groups configured, the user groups are rows 0 and 1, the separator row 2 and the
// automatic groups rows 3 to 5.
void KVFilterGroupModel::rebuild()
{
    // Lets "rebuildList" messages left over from the same burst pass without a second rebuild.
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
    // Null stands for the separator, for a row whose group was destroyed and for an index out of
    // range.
    return index >= 0 && index < int32(groups.size()) ? groups[size_t(index)] : nullptr;
}

int32 KVFilterGroupModel::indexOf(const KVFilterGroupComponent* group) const
{
    // Without this test a null group would match the separator's null entry and answer its row.
    if (!group)
        return -1;
    const auto found = std::find(groups.begin(), groups.end(), group);
    return found == groups.end() ? -1 : int32(found - groups.begin());
}

bool KVFilterGroupModel::isGroup(ISubject* subject) const
{
    Object* object = unknown_cast<Object>(subject);
    return object && object->isKindOf(KVFilterGroupComponent::kClass);
}

void KVFilterGroupModel::select(int32 index)
{
    if (IItemView* view = getItemView())
        view->setFocusItem(ItemIndex::fromRow(index), true);
}

void KVFilterGroupModel::selectNext(int32 step)
{
    // Steps over rows without a group: from row 1, with the separator at row 2, a step of 1 lands
    // on row 3.
    int32 index = getFirstSelectedIndex() + step;
    while (index >= 0 && index < countItems() && !getGroupAt(index))
        index += step;
    select(index);
}

void KVFilterGroupModel::signalSelf(const char* id, const Variant& argument)
{
    Message message(id, argument);
    subjectOf(this)->signal(message);
}

void KVFilterGroupModel::notify(ISubject* subject, IMessage& message)
{
    if (isMessage(message, "filterGroupChanged"))
    {
        // Each change posts a delayed message; the first to arrive rebuilds and clears the flag,
        // and the rest do nothing unless a newer change has set it again.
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
        // The row stays, with a null group, until the next rebuild, so the indices of the rows
        // after it do not shift under the view.
        if (KVFilterGroupComponent* group = observed.drop(subject))
            std::replace(groups.begin(), groups.end(), group, static_cast<KVFilterGroupComponent*>(nullptr));
    }
    else if (isMessage(message, "selectionChanged"))
    {
        // A group's own selection is the manager's business; this one is the list view's.
        if (isGroup(subject))
            return;
        ListViewModel::notify(subject, message);
        // Selecting a row without a group signals nothing, so the inspector keeps its focus.
        if (KVFilterGroupComponent* group = getGroupAt(getFirstSelectedIndex()))
            signalSelf("listSelectionChanged", groupVariant(group));
    }
    else if (isMessage(message, "viewAttached") || isMessage(message, "viewRemoved"))
    {
        ListViewModel::notify(subject, message);
        signalSelf("listViewChanged", Variant());
    }
    else if (isMessage(message, "clearSelection"))
    {
        if (IItemView* view = getItemView())
            view->selectAll(false);
    }
    else if (isMessage(message, "selectItem"))
    {
        // A group that has no row gives -1 and leaves the selection alone.
        if (const int32 index = indexOf(groupArgument(message)); index >= 0)
            select(index);
    }
    else if (isMessage(message, "selectItemDeferred"))
        (new Message("selectItem", groupVariant(groupArgument(message))))
            ->post(this, kRebuildDelayMilliseconds);
    else if (isMessage(message, "selectNextItem"))
        selectNext(message.getArgCount() > 0 && message.getArg(0).asInt() < 0 ? -1 : 1);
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
    // The list hears the manager's commands this way, and the manager hears the list's selection
    // and view changes. The destructor must undo both.
    subjectOf(this)->addObserver(list.get());
    subjectOf(list.get())->addObserver(this);
    observed.observe(userGroups);
    observed.observe(autoGroups);
    list->rebuild();
}

KVDCAGroupManager::~KVDCAGroupManager()
{
    closeEditWindow();
    // Both links are cut in the destructor's body, while the list is still held; the members are
    // released after it.
    subjectOf(this)->removeObserver(list.get());
    subjectOf(list.get())->removeObserver(this);
}

void KVDCAGroupManager::signalSelf(const char* id, const Variant& argument)
{
    Message message(id, argument);
    subjectOf(this)->signal(message);
}

// Null without an inspector, and also when the focused channel is not a filter group.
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

// A free group is an existing child that is not configured. Groups are reused, not created, so
// null means that none is left.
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
    // The management view counts as a selection even while the list has no selected row.
    value = Variant(int32(list->getFirstSelectedIndex() >= 0 || management.asInt() != 0 ? 1 : 0));
    return true;
}

// The page's buttons press their command parameters to 1 and let them go back to 0: a command
// acts on the press alone, once per click.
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
            signalSelf("clearSelection");
        break;
    // Follows the value both ways, unlike the press commands below: nonzero opens the editor and 0
    // closes it.
    case kTagEdit:
        if (value.asInt() != 0)
            openEditWindow(editGroup());
        else
            closeEditWindow();
        break;
    case kTagStore:
        if (value.asInt() != 0)
            leaveEdit();
        break;
    case kTagDeleteConfirm:
        if (value.asInt() != 0)
            deleteGroup();
        break;
    case kTagAdd:
        if (value.asInt() != 0)
            addGroup();
        break;
    case kTagPreviousGroup:
        if (value.asInt() != 0)
            signalSelf("selectNextItem", Variant(int32(-1)));
        break;
    case kTagNextGroup:
        if (value.asInt() != 0)
            signalSelf("selectNextItem", Variant(int32(1)));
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
    // With no free group left nothing changes, the page's state included.
    KVFilterGroupComponent* group = findFreeGroup();
    if (!group)
        return;
    setGroupName(*group, String(kNewGroupName));
    // Selected once the rename has put it in the list.
    signalSelf("selectItemDeferred", groupVariant(group));
    setLocal(kTagManagementView, 1, false);
    setLocal(kTagEdit, 1, false);
}

// Picks the group the editor will show. A user group is edited itself; an automatic one stays
// untouched and is copied into the first free user group. The result is null when nothing is
// current, no group is free or the save fails, and openEditWindow() then opens nothing.
KVFilterGroupComponent* KVDCAGroupManager::editGroup()
{
    KVFilterGroupComponent* current = getCurrentGroup();
    if (!current || current->getParent() != autoGroups)
        return current;
    KVFilterGroupComponent* copy = findFreeGroup();
    if (!copy)
        return nullptr;
    // The automatic group's whole state, its children's included, goes into the free group (and
    // from there to the mixer), as a stored preset of it would; the name is changed below.
    auto state = makeShared<Attributes>();
    if (!current->save(Storage(*state)))
        return nullptr;
    copy->load(Storage(*state));
    // "~Drums" becomes "Drums" followed by the copy suffix. Only one leading tilde is removed, and
    // a name that is empty after that gets no suffix.
    String name = nameOf(*current);
    if (!name.isEmpty() && name.getChars()[0] == u'~')
        name = name.subString(1);
    if (!name.isEmpty())
        name.append(String(kUserCopySuffix));
    setGroupName(*copy, name);
    // The copy may have no row yet, so its selection is posted with the same delay as a rebuild.
    signalSelf("selectItemDeferred", groupVariant(copy));
    return copy;
}

void KVDCAGroupManager::openEditWindow(KVFilterGroupComponent* group)
{
    auto* theme = static_cast<Theme*>(RuntimeEnvironment::instance().getTheme());
    // Returns before the close below, so a request without a group leaves an open window as it is.
    if (!group || !theme)
        return;
    // A window shows one group: another group's editor opens anew.
    closeEditWindow();
    // Created on first use, so closeEditWindow() and getEditWindow() must cope with a null pointer
    // until then.
    if (!windows)
        windows = std::make_unique<WindowManager>(theme);
    windows->openWindow(kEditWindow, static_cast<IController*>(group));
}

void KVDCAGroupManager::closeEditWindow()
{
    if (windows)
        windows->closeWindow(kEditWindow);
}

Window* KVDCAGroupManager::getEditWindow() const
{
    return windows ? windows->findWindow(kEditWindow) : nullptr;
}

void KVDCAGroupManager::onListSelection(KVFilterGroupComponent* group)
{
    // The focus moves before the messages below go out, so an observer that asks for the current
    // group gets the new one.
    setCurrentGroup(group);
    if (list->getFirstSelectedIndex() >= 0)
        setLocal(kTagManagementView, 1, false);
    // The mix-bus pages show the group's sends.
    if (auto* panel = unknown_cast<Component>(static_cast<IObjectNode*>(getParent())))
        if (auto* mixBus = unknown_cast<Object>(
                static_cast<IObjectNode*>(panel->findChild(String("ChannelInspectorMixBus")))))
        {
            Message changed("propertyChanged");
            subjectOf(mixBus)->signal(changed);
        }
    signalSelf("propertyChanged");
}

void KVDCAGroupManager::notify(ISubject* subject, IMessage& message)
{
    // "hasSelection" depends on the list's selection, which is made through its view, so a change
    // of view has to be announced.
    if (isMessage(message, "listViewChanged"))
        signalSelf("propertyChanged");
    else if (isMessage(message, "listSelectionChanged"))
        onListSelection(groupArgument(message));
    else if (isMessage(message, "selectionChanged"))
    {
        // A group selected on its strip becomes the list's selection.
        Object* sender = unknown_cast<Object>(subject);
        // Only an argument above 0 counts. The group passed on is the inspector's current one, not
        // the sender, so the focus decides which row is selected.
        if (sender && sender->isKindOf(KVFilterGroupComponent::kClass) && message.getArgCount() > 0 &&
            message.getArg(0).asInt() > 0)
            if (KVFilterGroupComponent* current = getCurrentGroup())
                signalSelf("selectItem", groupVariant(current));
    }
    else if (isMessage(message, "destroyed"))
        observed.drop(subject);
    else
        Component::notify(subject, message);
}

void KVDCAGroupManager::leaveEdit()
{
    setLocal(kTagEdit, 0, true);
    // Also takes back a deletion that was entered but not confirmed.
    setLocal(kTagDeleteEnter, 0, false);
}

// Goes further than leaveEdit(), which is all that storing does: the management view is left as
// well.
void KVDCAGroupManager::cancelEdit()
{
    leaveEdit();
    setLocal(kTagManagementView, 0, true);
}

// The component stays in its channel group and only its state is reset. Without a current group
// just the page's state changes.
void KVDCAGroupManager::deleteGroup()
{
    if (KVFilterGroupComponent* current = getCurrentGroup())
        current->resetToDefaults(1, true, nullptr);
    cancelEdit();
}

} // namespace Vantorin::Quillon
