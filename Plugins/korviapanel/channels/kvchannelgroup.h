// KVChannelGroupComponent: the panel's node for the channels of one kind ("line", "aux", "sub"
// ...). It is the mirrored channel group as it stands; the class exists so that the mixer
// models' templates can name the panel's group class. Owned by its tree.
#pragma once

#include "componenttree/model/channelgroup.h"

namespace Vantorin::Quillon
{

class KVChannelGroupComponent : public QX::ChannelGroupComponent
{
    ZYK_DECLARE_CLASS(KVChannelGroupComponent, QX::ChannelGroupComponent)

    KVChannelGroupComponent() = default;
    KVChannelGroupComponent(const KVChannelGroupComponent& other) = default;
    Object* clone() const override { return new KVChannelGroupComponent(*this); }
};

} // namespace Vantorin::Quillon
