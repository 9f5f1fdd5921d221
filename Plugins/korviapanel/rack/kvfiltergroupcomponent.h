// The strips of the rack mixers' DCA filter groups: a user group (KVFilterGroupComponent, "User
// 3") or one the mixer fills itself (KVAutoFilterGroupComponent, "Auto 12"). A group has a
// name, an icon, master mutes and levels and a membership toggle per channel, but no meters
// and no processing blocks. It counts as configured ("isConfigured") while the mixer reports a
// name for it; renaming it announces "filterGroupChanged" to the DCA group manager and
// "propertyChanged" to the group forms. Its "select" is the panel's own and never reaches
// the mixer.
//
// Made by the tree builder under the rack templates' names (kvrackchannelclasses.h); owned by
// their tree. The name may change on the network library's thread, as every mirrored value.
#pragma once

#include "Plugins/korviapanel/channels/kvchannelcomponent.h"

namespace Vantorin::Quillon
{

class KVFilterGroupComponent : public KVChannelComponent
{
    ZYK_DECLARE_CLASS(KVFilterGroupComponent, KVChannelComponent)

    // Tags of the "FilterGroup" list.
    static constexpr Zyk::int32 kTagGroupName = 600;
    static constexpr Zyk::int32 kTagGroupIconId = 602;
    // The panel's own select parameter, found by its name.
    static constexpr Zyk::int32 kTagGroupSelect = 0;

    KVFilterGroupComponent();
    // Announces "destroyed", so that the group manager and its list drop the strip at once.
    ~KVFilterGroupComponent() override;
    Object* clone() const override { return new KVFilterGroupComponent(*this); }

    // The name the mixer reports is not empty.
    bool isConfigured() const;

    // Name, select and icon only.
    void bindParameters() override;
    // Binds the parameters and makes the icon lists; a group has no meters and no processing
    // blocks to set up.
    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    // "isConfigured" (integer 0 or 1), then the strip's.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

protected:
    // An unused group shows no strip.
    bool isVisible() override { return isConfigured(); }
};

class KVAutoFilterGroupComponent : public KVFilterGroupComponent
{
    ZYK_DECLARE_CLASS(KVAutoFilterGroupComponent, KVFilterGroupComponent)

    KVAutoFilterGroupComponent();
    Object* clone() const override { return new KVAutoFilterGroupComponent(*this); }
};

} // namespace Vantorin::Quillon
