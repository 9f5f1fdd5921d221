// Preset clipboards: copying the settings of the channel (bus, graphic EQ, effect) a channel
// inspector shows and pasting them onto other channels. What is copied is the state of the
// target of the source's preset mediator (the child named mediatorName, "Presets" unless the
// creator names another), so copy and paste follow the preset kinds of the preset files: a
// channel copies its processing, not its fader or name. The state is taken at copy time; the
// copy is a KVClipboardItem that stays the panel module's current clipboard content until the
// next copy, so it can be pasted in any panel of the process whose mediator is of its kind.
//
// Copy mode: "copy" set to 1 copies and arms the inspected channels (their "select" parameters
// disabled, every channel but the source marked a candidate, 1, in the visual state of its
// "select"); the user marks targets (2) with "togglePasteTarget"; releasing "paste" pastes onto
// every channel marked 2 and ends copy mode. "instantPaste" pastes onto the source. The commands
// "Edit"/"Copy" and "Edit"/"Paste" do the same for the source.
//
// KVGEQPresetClipboard copies the graphic EQ that the rack mixer assigns to the inspected bus,
// KVFXPresetClipboard the effect of the inspected FX bus.
//
// Children of the panel; the inspector and the panel own them (not counted). Main thread.
#pragma once

#include "componenttree/presets/clipboarditem.h"
#include "framework/components/component.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/commands/icommandtable.h"

namespace Vantorin::QX
{
class ChannelComponent;
class ChannelInspector;
} // namespace Vantorin::QX

namespace Vantorin::Quillon
{

class KVPresetMediator;
class MixerPanel;

class KVClipboardItem : public QX::ClipboardItem
{
    ZYK_DECLARE_CLASS(KVClipboardItem, QX::ClipboardItem)

    explicit KVClipboardItem(Zyk::int32 presetType = 0) : presetType(presetType) {}
    Zyk::int32 getPresetType() const { return presetType; }

    // The module's current clipboard content (counted), or null; it stays until replaced.
    static KVClipboardItem* getCurrent();
    static void setCurrent(KVClipboardItem* item);

private:
    Zyk::int32 presetType;
};

class KVPresetClipboard : public Zyk::Component
{
    ZYK_DECLARE_CLASS(KVPresetClipboard, Zyk::Component)

    static constexpr const char* kDefaultMediatorName = "Presets";
    enum Tag : Zyk::int32
    {
        kCopyTag = 100,
        kPasteTag = 101,
        kInstantPasteTag = 102,
    };
    // The marks in the visual state of each inspected channel's "select".
    enum Mark : Zyk::int32
    {
        kNoMark = 0,
        kCandidate = 1,
        kChosen = 2,
    };

    KVPresetClipboard(const Zyk::String& name = Zyk::String(), QX::ChannelInspector* inspector = nullptr);

    void setMediatorName(const Zyk::String& name) { mediatorName = name; }
    const Zyk::String& getMediatorName() const { return mediatorName; }
    QX::ChannelInspector* getInspector() const { return inspector; }

    // The component copied from and pasted into by "instantPaste": the inspector's focused
    // channel.
    virtual Zyk::Component* getSource() const;
    // The component's child of the mediator name when it is a mediator of that kind.
    KVPresetMediator* findMediator(const Zyk::Component& component, Zyk::int32 presetType) const;
    // The source's mediator target's state becomes the clipboard content; false when there is
    // no mediator or its state cannot be stored.
    bool copyFrom(Zyk::Component& source);
    // The clipboard content restored into the component's mediator of its kind; false when
    // there is no content or no such mediator.
    bool pasteInto(Zyk::Component& component);
    // The mark of a channel's "select"; kNoMark for a channel without one.
    static Zyk::int32 getMark(const QX::ChannelComponent& channel);
    // 1 becomes 2, 2 becomes 1, no mark stays.
    static void togglePasteTarget(QX::ChannelComponent& channel);

    // IParamObserver: "copy", "paste" and "instantPaste".
    bool paramChanged(Zyk::IParameter* parameter) override;
    // ICommandHandler: "Edit"/"Copy" and "Edit"/"Paste".
    bool checkCommandCategory(const Zyk::CommandMsg& message) override;
    bool interpretCommand(const Zyk::CommandMsg& message) override;
    // "togglePasteTarget" with the channel (an object) whose mark changes.
    bool invokeMethod(Zyk::Variant& result, Zyk::IMessage& call) override;

private:
    Zyk::String mediatorName;
    QX::ChannelInspector* inspector; // not counted
    Zyk::IParameter* copy = nullptr;
    Zyk::IParameter* paste = nullptr;

    void arm(Zyk::Component* source);
    void disarm();
    void pasteToChosen();
};

class KVGEQPresetClipboard : public KVPresetClipboard
{
    ZYK_DECLARE_CLASS(KVGEQPresetClipboard, KVPresetClipboard)

    KVGEQPresetClipboard(const Zyk::String& name = Zyk::String(), QX::ChannelInspector* inspector = nullptr,
                         MixerPanel* panel = nullptr);
    // The graphic EQ of the focused bus, or null.
    Zyk::Component* getSource() const override;

private:
    MixerPanel* panel; // not counted
};

class KVFXPresetClipboard : public KVPresetClipboard
{
    ZYK_DECLARE_CLASS(KVFXPresetClipboard, KVPresetClipboard)

    KVFXPresetClipboard(const Zyk::String& name = Zyk::String(), QX::ChannelInspector* inspector = nullptr,
                        MixerPanel* panel = nullptr);
    // The effect of the focused FX bus, or null.
    Zyk::Component* getSource() const override;

private:
    MixerPanel* panel; // not counted
};

// The program's command table reaches a panel's clipboards through this go-between: "Edit"
// "Copy" and "Paste" (Command+C and Command+V, when no text box takes them) copy from and paste
// into the channel the panel shows, asking its clipboards in their order. The table counts the
// handlers it holds, so the panel registers this one instead of itself and cuts it loose as it
// goes. Main thread.
class KVClipboardCommands final : public Zyk::RefCounted<Zyk::ICommandHandler>
{
public:
    // Registers with the command table.
    explicit KVClipboardCommands(Zyk::Component& panel);
    // Leaves the command table; the panel's clipboards are not asked any more.
    void detach();

    bool checkCommandCategory(const Zyk::CommandMsg& message) override;
    bool interpretCommand(const Zyk::CommandMsg& message) override;

private:
    Zyk::Component* panel; // not counted; null once detached
};

} // namespace Vantorin::Quillon
