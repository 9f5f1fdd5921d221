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
// Made by the rack panel as its child "Browser"; main thread only.
#pragma once

#include "Plugins/korviapanel/presets/kvbrowsercomponent.h"
#include "framework/core/files/url.h"

#include <string>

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

    KVNextBrowserComponent();
    ~KVNextBrowserComponent() override;

    void setup(KVMixerComponent* panel) override;
    void onRemoteFocusChanged() override;
    // The backups, whatever the tab.
    Zyk::IPresetFileHandler* getHandler(Zyk::int32 type) override;
    Zyk::Component* getTarget(Zyk::int32 type) override;
    Zyk::Component* getInspector(Zyk::int32 type) override;

    bool isAuditioning() const { return undoPreset.get() != nullptr; }
    // The file the state from before the audition is kept in; empty when not auditioning.
    const Zyk::Url& getUndoFile() const;
    // On the channel tab: selects the category the target channel's icon names ("All" when
    // none does).
    void matchCategory();

    bool paramChanged(Zyk::IParameter* parameter) override;
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

private:
    Zyk::SharedPtr<KVPreset> undoPreset;
    Zyk::SharedPtr<Zyk::Component> undoTarget;
    std::string tempFolder; // this browser's own; made with the first audition
    // Observed, and held: the panel may release them before the browser.
    std::vector<Zyk::SharedPtr<Zyk::Component>> inspectors;

    void startAudition();
    void endAudition(bool restore);
    void setOwn(const char* name, Zyk::int32 value, bool update);
    bool makeTempFolder();
};

} // namespace Vantorin::Quillon
