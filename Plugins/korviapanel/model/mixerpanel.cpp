#include "Plugins/korviapanel/model/mixerpanel.h"

#include "framework/core/containers/objectnode.h"

namespace Vantorin::Quillon
{

MixerPanel* MixerPanel::of(Zyk::ObjectNode* node)
{
    return dynamic_cast<MixerPanel*>(node);
}

Zyk::Component* MixerPanel::findGeqForChannel(const Zyk::Component*) const
{
    return nullptr;
}

Zyk::Component* MixerPanel::findFxForBus(const Zyk::Component*) const
{
    return nullptr;
}

} // namespace Vantorin::Quillon
