// The preset browser: the presets that fit one preset component's target, under one container
// "Presets", with the focused preset's name, class name and creator as parameters. Opening a
// preset node or stepping with "Presets"/"Next" and "Presets"/"Previous" restores the preset
// through the component. An empty container shows the item "(no presets)" until the first
// preset arrives, and again when the last one goes.
//
// It is also a popup selector (IPopupSelectorClient): the popup shows the form
// "Zyk/PresetBrowserPopup" with the current preset focused, Return restores the focused preset
// and keeps the popup open (with the command key it goes on to the popup, which accepts and
// closes), an accepted popup restores the focused preset unless that was restored last, and a
// wheel turn towards the user restores the next preset, away from the user the previous one.
//
// Made and owned by its preset component: a child component, which the component offers as its
// object "PresetBrowser". Main thread only.
#pragma once

#include "framework/browser/browser.h"
#include "framework/browser/popupselector.h"
#include "framework/browser/presetnodes/presetnodes.h"
#include "framework/core/objects/uid.h"

namespace Zyk
{

class PresetComponent;

// Lists the presets of one class (by its "Class:ID") or, for a class without an id, of one
// category; holds the placeholder while it lists none.
class PresetBrowserRootNode : public PresetContainerNode
{
    ZYK_DECLARE_CLASS(PresetBrowserRootNode, PresetContainerNode)

public:
    PresetBrowserRootNode(IAttributes* metaInfo, const String& title);

    // The translated "(no presets)".
    static String getPlaceholderTitle();

    // By class id when the preset names one, else by category without regard to case.
    bool acceptsPreset(IAttributes& metaInfo) const;
    bool matchesPreset(IAttributes& metaInfo) const override { return acceptsPreset(metaInfo); }
    void buildChildren() override;
    void onPresetAdded(IPreset& preset) override;
    void onPresetRemoved(IPreset& preset) override;

private:
    UID classID;
    String category;
};

class PresetBrowser : public Browser
{
    ZYK_DECLARE_CLASS(PresetBrowser, Browser)

public:
    static constexpr const char* kObjectName = "PresetBrowser";
    static constexpr const char* kContainerPath = "root/Presets";
    static constexpr const char* kPopupForm = "Zyk/PresetBrowserPopup";
    // The tree style bit of a tree shown in the popup.
    static constexpr int32 kPopupTreeStyle = 0x40;
    // The tree view's style word of a preset browser.
    static constexpr int32 kTreeStyle = 0xA20C;
    // After the browser's own tags (100 to 102), which they must not shadow.
    enum Tags : int32
    {
        kPresetNameTag = 110,
        kClassNameTag = 111,
        kCreatorTag = 112,
    };

    // owner (not held) makes the browser its child and its object "PresetBrowser"; its mediator
    // describes the target.
    explicit PresetBrowser(PresetComponent* owner = nullptr);
    ~PresetBrowser() override;

    PresetBrowserRootNode* getContainer() const { return container; }
    IPreset* getFocusedPreset() const { return focusedPreset.get(); }
    IPreset* getLastRestored() const { return lastRestored.get(); }

    // Focuses the node of the owner's current preset.
    void revealCurrentPreset();
    // Focuses the next (delta > 0) or previous preset and restores it when it differs from the
    // one restored last.
    void step(int32 delta);

    void onFocusNodeChanged(BrowserNode* node) override;
    // A preset node restores its preset; other nodes as the browser opens them.
    bool openNode(BrowserNode* node) override;
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;
    Object* clone() const override { return nullptr; }
    // IPopupSelectorClient through the popup part.
    tresult queryInterface(const UIDBytes& iid, void** object) override;

private:
    class Popup : public PopupSelectorPart
    {
    public:
        explicit Popup(PresetBrowser& browser);
        IView* createPopupView(const Rect& bounds) override;
        void onPopupOpened() override;
        int32 onPopupKey(const KeyEvent& event) override;
        void onPopupResult(int32 result) override;
        bool onPopupWheel(const WheelEvent& event) override;
        bool hasPopupSelection() override { return browser.focusedPreset != nullptr; }

    private:
        PresetBrowser& browser;
    };

    PresetComponent* owner;
    Popup popup{*this};
    PresetBrowserRootNode* container = nullptr; // a child of the root
    SharedPtr<IPreset> focusedPreset;
    SharedPtr<IPreset> lastRestored;

    void updateParameters();
    void restore(IPreset* preset);
    PresetNode* findCurrentPresetNode();
};

} // namespace Zyk
