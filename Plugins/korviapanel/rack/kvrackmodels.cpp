#include "Plugins/korviapanel/rack/kvrackmodels.h"

#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(VelkMixerComponent, KVNextMixerComponent)
ZYK_DEFINE_CLASS(MirpMixerComponent, KVNextMixerComponent)

namespace
{

void present(KVNextMixerComponent& panel, const RackModel& model)
{
    panel.setDeviceIcon(model.iconName);
    if (IParameter* name = panel.findParameter("deviceName"))
        name->setValue(Variant(String(model.deviceName)), false);
}

} // namespace

const RackModel VelkMixerComponent::kModel{"DraskoMixer", "DeviceIcon:Velk", "Korvia R32 NX"};
const RackModel MirpMixerComponent::kModel{"MirpMixer", "DeviceIcon:Mirp", "Korvia R16 NX"};

VelkMixerComponent::VelkMixerComponent() : KVNextMixerComponent(kModel.templateName)
{
    present(*this, kModel);
}

MirpMixerComponent::MirpMixerComponent() : KVNextMixerComponent(kModel.templateName)
{
    present(*this, kModel);
}

} // namespace Vantorin::Quillon
