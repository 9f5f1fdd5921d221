// KVBrowserBaseComponent and KVBrowserComponent: the preset browser of a mixer panel, the child
// "Browser" of the mixer component that the skin's form "Browser" shows. Per tab (scene,
// channel, FX, GEQ, backup) it points the local list ("On The Disk", published as "localList")
// and the on-mixer list ("Device Memory", "remoteList") at one preset kind, finds the part of
// the mixer that presets of that kind are stored from and loaded into, and carries the
// commands: add, remove, send to disk, load, previous, next, rename, create and restore backup.
//
// The console panels use KVBrowserComponent; the rack panels their own subclass. The mixer
// component creates the browser, adds it as its child and calls setup; it must outlive the
// browser. Main thread only.
#pragma once

#include "Plugins/korviapanel/presets/transferoperation.h"
#include "framework/components/component.h"
#include "framework/core/messaging/atomobserver.h"

#include <vector>

namespace Zyk
{
struct IAsyncOperation;
struct IPresetFileHandler;
class TaskList;
class ListViewModel;
class ListViewItem;
} // namespace Zyk

namespace Vantorin::QX
{
class ControlPanel;
}

namespace Vantorin::Quillon
{

class KVPreset;
class KVPresetHandler;
class LocalPresetList;
class RemotePresetList;

class KVBrowserBaseComponent : public Zyk::Component
{
    ZYK_DECLARE_CLASS(KVBrowserBaseComponent, Zyk::Component)
public:
    static constexpr const char* kName = "Browser";
    static constexpr const char* kCommandCategory = "Preset";
    static constexpr const char* kPreviousPreset = "Previous Preset";
    static constexpr const char* kNextPreset = "Next Preset";
    static constexpr const char* kLoadPreset = "Load Preset";
    static constexpr const char* kRenamePreset = "Rename Preset";

    enum Tab : Zyk::int32
    {
        kSceneTab = 0,
        kChannelTab,
        kFXTab,
        kGEQTab,
        kBackupTab,
        kTabCount
    };
    enum Tag : Zyk::int32
    {
        kBrowserTabTag = 100,
        kAddPresetTag,
        kRemovePresetTag,
        kSendToDiskTag,
        kCreateBackupTag,
        kRestoreBackupTag,
        kFxTypeTag,
        kPresetCategoryTag,
        kLastLoadedSceneNameTag,
        kLastLoadedSceneTitleTag,
    };

    KVBrowserBaseComponent();
    ~KVBrowserBaseComponent() override;
    KVBrowserBaseComponent(const KVBrowserBaseComponent&) = delete;
    KVBrowserBaseComponent& operator=(const KVBrowserBaseComponent&) = delete;
    // A browser belongs to one panel; a copied panel makes its own.
    Object* clone() const override { return nullptr; }

    // Right after the mixer added the browser as its child: the lists, the handlers of the
    // listed kinds (their folders made), the parameters, category 0.
    virtual void setup(QX::ControlPanel* panel);
    // The on-mixer list's focus moved.
    virtual void onRemoteFocusChanged() {}
    // The handler of the kind; null when the registry has none.
    virtual Zyk::IPresetFileHandler* getHandler(Zyk::int32 type);
    // The part of the mixer presets of the kind act on; null for none.
    virtual Zyk::Component* getTarget(Zyk::int32 type);
    // The inspector whose focused channel is the target of the kind; null for none.
    virtual Zyk::Component* getInspector(Zyk::int32 type);
    // The list whose view has the keyboard focus: the on-mixer list when its view has it, else
    // the local list; null when no view shows either.
    virtual Zyk::ListViewModel* getActiveList();

    // Points the lists at the tab's kind (the FX tab: reverb or delay by "fxtype").
    void selectCategory(Zyk::int32 tab);
    Zyk::int32 getTab() const;
    // Lists the mixer's folder of the current kind anew (the panel connected to a mixer).
    void reloadRemoteList();
    // Marks the last loaded scene on the scene tab and lists the mixer's folder anew: after a
    // scene was loaded, or when the mixer reports a preset of the shown kind stored.
    void refreshSceneAndList();
    // The kind the current tab lists.
    Zyk::int32 getEffectiveType() const;
    // "scene", "channel", "geq", "reverb", "delay"; "?" for the others.
    Zyk::String getPresetTypeKey() const;

    QX::ControlPanel* getMixer() const { return mixer; }
    LocalPresetList* getLocalList() const { return localList.get(); }
    RemotePresetList* getRemotePresetList() const { return remoteList.get(); }
    // The transfer running for the browser (a backup, a restore); none when idle.
    TransferBusy& getBusy() { return busy; }

    // Step the on-mixer focus, load the focused preset, rename the active list's focused one.
    bool stepPreset(Zyk::int32 delta);
    bool loadPreset();
    bool renamePreset();

    // "isBackupTab", "hasContent", then the component's.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
    bool paramChanged(Zyk::IParameter* parameter) override;
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    bool checkCommandCategory(const Zyk::CommandMsg& message) override;
    bool interpretCommand(const Zyk::CommandMsg& message) override;

protected:
    QX::ControlPanel* mixer = nullptr;
    Zyk::SharedPtr<LocalPresetList> localList;
    Zyk::SharedPtr<RemotePresetList> remoteList;
    // By kind, 0 to 6; null where the registry has no handler.
    std::vector<Zyk::SharedPtr<KVPresetHandler>> handlers;
    TransferBusy busy;

    Zyk::IParameter* own(const char* name) const;
    Zyk::int32 intOf(const char* name) const;
    // The selected rows' presets of a list.
    static std::vector<KVPreset*> selectedPresets(Zyk::ListViewModel& list);
    static KVPreset* presetOf(Zyk::ListViewItem* row);

private:
    Zyk::AtomObserver presetAtom; // "PresetCreated" of the preset system

    void addParameters();
    void onPresetCreated(Zyk::IUnknown* preset);
    void stopObserving();
};

class KVBrowserComponent : public KVBrowserBaseComponent
{
    ZYK_DECLARE_CLASS(KVBrowserComponent, KVBrowserBaseComponent)
public:
    static constexpr Zyk::int32 kYesNoCancel = 3;
    static constexpr Zyk::int32 kAnswerNo = 1;
    static constexpr Zyk::int32 kStoreToSlotTag = kLastLoadedSceneTitleTag + 1;

    KVBrowserComponent();
    ~KVBrowserComponent() override;

    void setup(QX::ControlPanel* panel) override;
    // Stores the target of the current kind into a new local preset, or over the one selected
    // local preset when the user says so.
    virtual void addPreset();
    // "storeToSlot" on the scene tab: the mixer stores its current scene, under a name the user
    // gives, into the focused slot (asked first when it holds a scene; no stores into the first
    // empty slot) or, without a focused slot, into the first empty one. False when nothing
    // was sent.
    bool storeToSlot();
    // Downloads the selected on-mixer presets into the local folder of their kind.
    void sendToDisk();
    // Back up the mixer's preset memory into the backup folder; restore the one selected
    // backup file into the mixer. False when nothing started.
    bool createBackup();
    bool restoreBackup();
    // The last transfer the browser started (kept for its caller to watch); null before one.
    TransferOperation* getLastTransfer() const { return lastTransfer.get(); }
    // The running or last send to disk; null before one.
    Zyk::IAsyncOperation* getSendOperation() const { return sendOperation.get(); }
    bool paramChanged(Zyk::IParameter* parameter) override;

private:
    Zyk::SharedPtr<TransferOperation> lastTransfer;
    Zyk::SharedPtr<Zyk::TaskList> sendTasks;
    Zyk::SharedPtr<Zyk::IAsyncOperation> sendOperation;

    void onSent(Zyk::IAsyncOperation* operation);
    void onRestored(Zyk::IAsyncOperation* operation);
    // The first on-mixer row whose title marks an empty slot; null when none.
    KVPreset* firstEmptySlot() const;
};

} // namespace Vantorin::Quillon
