// KVNextBrowserComponent: the preset browser of the rack panels, where presets live mainly in
// the mixer's memory. The user picks a preset kind per inspected channel (the kind buttons),
// the channel tab follows the inspected channel's icon with its category, presets of the
// mixer's memory can be auditioned on the inspected channel and undone, and the local list
// lists the backups only.
//
// The state from before an audition is kept in a file of a folder that each browser makes for
// itself with mkdtemp in the system's temporary folder, so two panels auditioning at once never
// write over each other's undo state; the folder goes with the browser.
//
// Storing goes into the mixer's memory: into the focused slot (after asking whether to
// overwrite it) or the first empty one, with a name and, for a channel preset, a category that
// become part of the slot file's name; the state is written to a file of that same folder and
// uploaded, a scene the mixer writes itself.
//
// Made by the rack panel as its child "Browser"; main thread only.
#pragma once

#include "Plugins/korviapanel/browser/kvbrowsercomponent.h"
#include "framework/core/files/url.h"

#include <string>
#include <vector>

namespace Zyk
{
struct IAsyncOperation;
class MemoryStream;
class TaskList;
} // namespace Zyk

namespace Vantorin::QX
{
class FileRequestOperation;
}

namespace Vantorin::Quillon
{

class KVNextBrowserComponent : public KVBrowserComponent
{
    ZYK_DECLARE_CLASS(KVNextBrowserComponent, KVBrowserComponent)
public:
    enum NextTag : Zyk::int32
    {
        kLoadSelectedPresetTag = 200,
        kAuditionPresetTag,
        kShowPanelTag,
        kPresetChannelTag,
        kPresetSceneTag,
        kPresetGEQTag,
        kPresetFXTag,
    };
    static constexpr Zyk::int32 kShowPanelFlags = 4096;
    // The rack browser's own parameters beside the base's, which its form binds by name.
    static constexpr const char* kLoadSelectedPreset = "loadSelectedPreset";
    static constexpr const char* kAuditionPreset = "auditionPreset";
    static constexpr const char* kShowPanel = "showpanel";

    KVNextBrowserComponent();
    ~KVNextBrowserComponent() override;

    void setup(QX::ControlPanel* panel) override;
    void onRemoteFocusChanged() override;
    // The backups, whatever the tab.
    Zyk::IPresetFileHandler* getHandler(Zyk::int32 type) override;
    Zyk::Component* getTarget(Zyk::int32 type) override;
    Zyk::Component* getInspector(Zyk::int32 type) override;

    bool isAuditioning() const { return undoPreset.get() != nullptr; }
    // The strip that previews the focused channel preset: the first child of the mixer's group
    // "uipreview" when it is a channel strip; null otherwise.
    Zyk::Component* getPreviewChannel() const;
    // The download of the focused preset for the preview; null when none runs.
    QX::FileRequestOperation* getPreviewTransfer() const { return selectedTransfer.get(); }
    // The file the state from before the audition is kept in; empty when not auditioning.
    const Zyk::Url& getUndoFile() const;
    // On the channel tab: selects the category the target channel's icon names ("All" when
    // none does).
    void matchCategory();

    bool paramChanged(Zyk::IParameter* parameter) override;
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    // IController: "previewChannel", the controller of the form's preview strip; then the
    // browser's.
    Zyk::IUnknown* getObject(const Zyk::CString& name) override;

    // One store of the current kind into a slot of the mixer's memory, from the questions to
    // the upload. The browser holds the last one and those still running; it forgets the
    // browser when the browser goes.
    class AddPresetDialog : public Zyk::Object
    {
    public:
        static constexpr const char* kDialogForm = "StorePresetDialog";
        static constexpr const char* kNameParam = "Name";
        static constexpr const char* kCategoryParam = "Category";

        explicit AddPresetDialog(KVNextBrowserComponent& browser);
        ~AddPresetDialog() override;

        // Finds the slot, asks what is to be asked and, once answered, performs.
        void run();
        // Writes the state and sends it into the slot.
        void perform();
        void forgetBrowser() { browser = nullptr; }
        // Its dialog or its upload has not ended yet.
        bool isRunning() const;

        bool askOverwrite = true;
        bool askName = true;
        bool overwrite = false;
        Zyk::String name;
        Zyk::String presetCategory;
        // The slot stored into; null when there is none.
        KVPreset* getSlot() const { return slot.get(); }
        // The upload into the slot; null before it starts and for a scene.
        Zyk::IAsyncOperation* getUpload() const { return upload.get(); }

    private:
        KVNextBrowserComponent* browser;
        Zyk::int32 type = 0;
        bool isChannel = false;
        Zyk::SharedPtr<KVPreset> slot;
        Zyk::SharedPtr<Zyk::Component> target;
        Zyk::SharedPtr<KVPresetHandler> handler;
        Zyk::SharedPtr<Zyk::IAsyncOperation> dialog;
        Zyk::SharedPtr<Zyk::TaskList> uploadTasks;
        Zyk::SharedPtr<Zyk::IAsyncOperation> upload;
        std::string tempFile;

        KVPreset* firstEmptySlot() const;
        void runChannelDialog();
        void runNameDialog();
        void removeTempFile();
    };

    // Stores the current kind's target into the focused or the first empty slot.
    void addPreset() override;
    // The last store begun; null before one.
    AddPresetDialog* getAddPresetDialog() const
    {
        return addDialogs.empty() ? nullptr : addDialogs.back().get();
    }

private:
    std::vector<Zyk::SharedPtr<AddPresetDialog>> addDialogs;
    Zyk::SharedPtr<QX::FileRequestOperation> selectedTransfer;
    Zyk::SharedPtr<Zyk::MemoryStream> selectedData; // the last, and those still running
    Zyk::SharedPtr<KVPreset> undoPreset;
    Zyk::SharedPtr<Zyk::Component> undoTarget;
    std::string tempFolder; // this browser's own; made with the first audition
    // Observed, and held: the panel may release them before the browser.
    std::vector<Zyk::SharedPtr<Zyk::Component>> inspectors;

    void startAudition();
    void endAudition(bool restore);
    void setOwn(const char* name, Zyk::int32 value, bool update);
    bool makeTempFolder();
    // A channel inspector focused on an FX bus: "fxtype" follows the bus's effect unit.
    void followFxBus(Zyk::Component& inspector);
    // On the channel tab: fetches the focused slot's file and shows it in the preview strip.
    void previewFocused();
    void cancelPreview();
    void onPreviewFetched(Zyk::IAsyncOperation* operation);
};

} // namespace Vantorin::Quillon
