// The rack panel's DCA filter groups: KVFilterGroupModel lists the configured groups for the
// group page (the user groups, a separator, the automatic groups), and KVDCAGroupManager, the
// panel's component "DCAGroupManager", adds, edits, stores, deletes and steps through groups
// through the page's command parameters. The group being worked on is the channel focused by
// the panel's "ChannelInspectorDCAGroup"; it follows the list's selection, and a group selected
// elsewhere (a strip's SEL) becomes the list's selection. A group that the mixer renames rebuilds
// the list 100 ms later, so that a burst of renames (the mixer synchronising its groups)
// rebuilds it once; a group that was just named is selected as late, once it is in the list.
// Editing opens the group's editor window "FilterGroupPlenstrip", bound to the group edited.
//
// Both are owned by the rack panel and live as long as it; main thread. The group strips may
// announce a rename from the network library's thread; the rebuild is always posted to the main
// loop.
#pragma once

#include "framework/components/component.h"
#include "framework/components/gui/listviewmodel.h"

#include <memory>
#include <vector>

namespace Zyk
{
class Window;
class WindowManager;
} // namespace Zyk

namespace Vantorin::QX
{
class ChannelInspector;
}

namespace Vantorin::Quillon
{

class KVFilterGroupComponent;

// The group strips of the channel groups an observer follows, each until it announces its
// destruction ("destroyed"); the observer stops following the rest when this goes.
class KVFilterGroupObservation
{
public:
    explicit KVFilterGroupObservation(Zyk::IObserver& observer) : observer(observer) {}
    ~KVFilterGroupObservation();
    KVFilterGroupObservation(const KVFilterGroupObservation&) = delete;
    KVFilterGroupObservation& operator=(const KVFilterGroupObservation&) = delete;

    // Every group strip of the channel group (null: none).
    void observe(Zyk::Component* channelGroup);
    // The strip that announced its destruction, no longer followed; null for any other subject.
    KVFilterGroupComponent* drop(Zyk::ISubject* subject);

private:
    Zyk::IObserver& observer;
    std::vector<KVFilterGroupComponent*> groups;
};

class KVFilterGroupModel : public Zyk::ListViewModel
{
    ZYK_DECLARE_CLASS(KVFilterGroupModel, Zyk::ListViewModel)

    // How long a rename waits before the list is rebuilt.
    static constexpr Zyk::int32 kRebuildDelayMilliseconds = 100;
    static constexpr const char* kSeparatorTitle = "---------------------";

    // The two channel groups may be null (a template without filter groups: an empty list).
    KVFilterGroupModel(Zyk::Component* userGroups = nullptr, Zyk::Component* autoGroups = nullptr);
    ~KVFilterGroupModel() override;

    // The configured user groups, the separator and the configured automatic groups; signals
    // "changed".
    void rebuild();
    // The group of a list row; null for the separator.
    KVFilterGroupComponent* getGroupAt(Zyk::int32 index) const;
    // The row of the group; -1 when the list does not show it.
    Zyk::int32 indexOf(const KVFilterGroupComponent* group) const;
    bool isRebuildPending() const { return rebuildPending; }

    // From the groups: "filterGroupChanged" queues a rebuild, "destroyed" drops the group. From
    // the list view: its selection reaches the manager as "listSelectionChanged" (the group),
    // attaching and removing it as "listViewChanged". From the manager: "clearSelection",
    // "selectItem" (group), "selectItemDeferred" (group, selected 100 ms later) and
    // "selectNextItem" (+1 or -1: the next or previous group, over the separator).
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

private:
    Zyk::Component* userGroups;
    Zyk::Component* autoGroups;
    std::vector<KVFilterGroupComponent*> groups; // parallel to the rows
    KVFilterGroupObservation observed{*this};
    bool rebuildPending = false;

    void addRows(Zyk::Component* channelGroup);
    bool isGroup(Zyk::ISubject* subject) const;
    void select(Zyk::int32 index);
    void selectNext(Zyk::int32 step);
    void signalSelf(const char* id, const Zyk::Variant& argument);
};

class KVDCAGroupManager : public Zyk::Component
{
    ZYK_DECLARE_CLASS(KVDCAGroupManager, Zyk::Component)

    enum Tag : Zyk::int32
    {
        kTagSettingsTab = 1000,
        kTagMasterView = 1001,
        kTagManagementView = 1002,
        kTagEdit = 1003,
        kTagStore = 1004,
        kTagDeleteEnter = 1005,
        kTagDeleteConfirm = 1006,
        kTagAdd = 1007,
        kTagPreviousGroup = 1008,
        kTagNextGroup = 1009,
    };
    static constexpr const char* kNewGroupName = "New Filter DCA";
    // Added to the name of an automatic group copied into a user group for editing.
    static constexpr const char* kUserCopySuffix = ".user";
    // The theme's window class of the group editor.
    static constexpr const char* kEditWindow = "FilterGroupPlenstrip";

    // inspector: the panel's "ChannelInspectorDCAGroup", whose focus is the current group.
    KVDCAGroupManager(Zyk::Component* userGroups = nullptr, Zyk::Component* autoGroups = nullptr,
                      QX::ChannelInspector* inspector = nullptr);
    ~KVDCAGroupManager() override;

    KVFilterGroupModel& getList() { return *list; }
    KVFilterGroupComponent* getCurrentGroup() const;
    void setCurrentGroup(KVFilterGroupComponent* group);
    // The first user group without a name; null when all are in use.
    KVFilterGroupComponent* findFreeGroup() const;
    // The open group editor; null while none is open.
    Zyk::Window* getEditWindow() const;

    // "hasSelection": a management view is open.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
    // The page's commands and views; none of them reaches the mixer.
    bool paramChanged(Zyk::IParameter* parameter) override;
    // The list's "listViewChanged" and "listSelectionChanged", a group's "selectionChanged" and
    // "destroyed".
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

private:
    Zyk::Component* userGroups;
    Zyk::Component* autoGroups;
    QX::ChannelInspector* inspector;
    Zyk::SharedPtr<KVFilterGroupModel> list;
    KVFilterGroupObservation observed{*this};
    std::unique_ptr<Zyk::WindowManager> windows; // made when the editor first opens

    void signalSelf(const char* id, const Zyk::Variant& argument = Zyk::Variant());
    void onListSelection(KVFilterGroupComponent* group);
    void addGroup();
    // An automatic group is edited as a copy of its whole state (parameters and children) in a
    // free user group; answers the group edited.
    KVFilterGroupComponent* editGroup();
    void openEditWindow(KVFilterGroupComponent* group);
    void closeEditWindow();
    void leaveEdit();
    void cancelEdit();
    void deleteGroup();
    void setLocal(Zyk::int32 tag, Zyk::int32 value, bool update);
};

} // namespace Vantorin::Quillon
