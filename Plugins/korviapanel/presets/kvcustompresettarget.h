// Custom preset targets: presets that gather one value from many channels rather than one
// component's state. KVCustomPresetTarget is a mediator without a component that stores itself
// (IStorable), so that a local KVPreset writes and reads its file through it.
//
// KVAuxPresetTarget ("AuxMixPresets", kind "Aux Mix"), a child of an aux bus strip (isMain 0)
// or of the main bus strip (isMain 1): its file holds, under "ch1", "ch2", ..., the send level
// of each input channel to that bus ("aux<n>", or "volume" for the main bus) as its value on
// the wire (normalized through the parameter's curve). Loading sets the sends of the bus it is
// loaded on, so a mix saved on aux 3 can be loaded onto aux 5.
//
// KVChannelNamesPresetTarget ("ChannelNames", kind "Channel Names"), a child of the panel: reads
// the user names of the input, aux, sub-group and main channels from a file (the mixer writes
// such files; the panel never does).
//
// Owned by their component; main thread only.
#pragma once

#include "Plugins/korviapanel/presets/kvpresetmediator.h"
#include "framework/core/archives/storableobject.h"

#include <functional>

namespace Vantorin::Quillon
{

class KVCustomPresetTarget : public KVPresetMediator, public Zyk::IStorable
{
    ZYK_DECLARE_CLASS(KVCustomPresetTarget, KVPresetMediator)

    KVCustomPresetTarget(Zyk::int32 presetType, const Zyk::String& name);

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(KVPresetMediator)

    // The target is the mediator itself.
    Zyk::IUnknown* getPresetTarget() override { return static_cast<IStorable*>(this); }

    // IStorable: the registry's JSON type.
    bool getFormat(Zyk::FileType& format) const override;
};

class KVAuxPresetTarget : public KVCustomPresetTarget
{
    ZYK_DECLARE_CLASS(KVAuxPresetTarget, KVCustomPresetTarget)

    static constexpr const char* kName = "AuxMixPresets";

    explicit KVAuxPresetTarget(Zyk::int32 isMain = 0);
    Zyk::Object* clone() const override { return new KVAuxPresetTarget(*this); }

    bool isMainBus() const { return isMain != 0; }
    // The mixer's input channel group, three levels up from the target and down to "line".
    Zyk::Component* findLineGroup() const;
    // The number of the bus strip the target belongs to; 1 when its parent is no channel.
    Zyk::int32 auxNumber() const;
    // Calls visit with k = 1, 2, ... for every child of the input group, and the child's send
    // parameter to this bus (null for a child without one). False without an input group.
    bool forEachSend(const std::function<void(Zyk::int32 k, Zyk::IParameter* send)>& visit) const;

    bool saveToStream(Zyk::IStream& stream) const override;
    bool loadFromStream(Zyk::IStream& stream) override;

private:
    Zyk::int32 isMain;
};

class KVChannelNamesPresetTarget : public KVCustomPresetTarget
{
    ZYK_DECLARE_CLASS(KVChannelNamesPresetTarget, KVCustomPresetTarget)

    static constexpr const char* kName = "ChannelNames";

    KVChannelNamesPresetTarget();
    Zyk::Object* clone() const override { return new KVChannelNamesPresetTarget(*this); }

    // The panel's child of that name (a sibling of the target).
    Zyk::Component* findGroup(const Zyk::String& name) const;

    // Never written by the panel.
    bool saveToStream(Zyk::IStream&) const override { return false; }
    bool loadFromStream(Zyk::IStream& stream) override;
};

} // namespace Vantorin::Quillon
