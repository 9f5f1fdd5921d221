/*
 * Defines the two rack models' data and builds each panel from it: the base constructor takes the
 * template name, then presentModel gets the whole record once the base part exists.
 */
#include "Plugins/korviapanel/rack/kvrackmodels.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(VelkMixerComponent, KVNextMixerComponent)
ZYK_DEFINE_CLASS(MirpMixerComponent, KVNextMixerComponent)

const RackModel VelkMixerComponent::kModel{"DraskoMixer", "DeviceIcon:Velk", "Korvia R32 NX"};
const RackModel MirpMixerComponent::kModel{"MirpMixer", "DeviceIcon:Mirp", "Korvia R16 NX"};

VelkMixerComponent::VelkMixerComponent() : KVNextMixerComponent(kModel.templateName)
{
    presentModel(*this, kModel);
}

MirpMixerComponent::MirpMixerComponent() : KVNextMixerComponent(kModel.templateName)
{
    presentModel(*this, kModel);
}

} // namespace Vantorin::Quillon
