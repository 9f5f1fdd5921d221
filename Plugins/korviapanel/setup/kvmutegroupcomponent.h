// KVMuteGroupComponent ("mutegroup"): the mixer's eight mute groups mirrored, with the panel's
// way of storing the current mutes into one of them: while "store" is on the skins show the
// eight buttons "store1" to "store8"; pressing one sends the mixer "presetMuteGroup" with that
// group's index (0 to 7) and leaves store mode. Recalling a group ("mutegroup1" to
// "mutegroup8") is the mixer's own work.
//
// Built by the model's builder from the templates' class name; owned by the panel's tree. The
// request goes out only when the tree's root is a connected mixer panel. Main thread only.
#pragma once

#include "componenttree/client/remotecomponent.h"

namespace Vantorin::Quillon
{

class KVMuteGroupComponent : public QX::RemoteComponent
{
    ZYK_DECLARE_CLASS(KVMuteGroupComponent, QX::RemoteComponent)

    static constexpr Zyk::int32 kStoreTag = 1000;
    static constexpr Zyk::int32 kFirstStoreTag = 1001; // "store1"; "store8" is 1008
    static constexpr Zyk::int32 kGroupCount = 8;
    static constexpr const char* kMessageId = "presetMuteGroup";
    static constexpr const char* kIndexKey = "presetMuteGroupIndex";

    KVMuteGroupComponent();
    KVMuteGroupComponent(const KVMuteGroupComponent& other) = default;

    Object* clone() const override { return new KVMuteGroupComponent(*this); }

    // Asks the mixer to store its current mutes into the group (0 to 7).
    void storeMuteGroup(Zyk::int32 index);

    bool paramChanged(Zyk::IParameter* parameter) override;
};

} // namespace Vantorin::Quillon
