/*
 * Gives each of the three console panels its model's template, icon and name. A constructor passes
 * the template name to the base class, which builds the tree, and then calls presentModel, so the
 * panel is already built when the icon and name are put on it. The models differ here in their
 * ConsoleModel records alone; view and workspace are shared.
 */
#include "Plugins/korviapanel/mixer/kvmixermodels.h"

#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(ZarnMixerComponent, KVMixerComponent)
ZYK_DEFINE_CLASS(OskelMixerComponent, KVMixerComponent)
ZYK_DEFINE_CLASS(TuvoMixerComponent, KVMixerComponent)

namespace
{

constexpr const char* kConsoleView = "/KVMixerView";
constexpr const char* kConsoleWorkspace = "Korvia";

} // namespace

void presentModel(KVMixerComponent& panel, const ConsoleModel& model)
{
    panel.setDeviceIcon(model.iconName);
    // A panel without this parameter still gets its icon.
    if (IParameter* name = panel.findParameter("deviceName"))
        name->setValue(Variant(String(model.deviceName)), false);
}

// Constant data, set before any constructor can run, so a panel may read its record while its base
// is being constructed.
const ConsoleModel ZarnMixerComponent::kModel{"ZarnMixer", "DeviceIcon:Zarn", "Korvia C32NX"};
const ConsoleModel OskelMixerComponent::kModel{"OskelMixer", "DeviceIcon:Oskel", "Korvia C24NX"};
const ConsoleModel TuvoMixerComponent::kModel{"TuvoMixer", "DeviceIcon:Tuvo", "Korvia C16NX"};

ZarnMixerComponent::ZarnMixerComponent()
    : KVMixerComponent(kModel.templateName, kConsoleView, kConsoleWorkspace)
{
    presentModel(*this, kModel);
}

OskelMixerComponent::OskelMixerComponent()
    : KVMixerComponent(kModel.templateName, kConsoleView, kConsoleWorkspace)
{
    presentModel(*this, kModel);
}

TuvoMixerComponent::TuvoMixerComponent()
    : KVMixerComponent(kModel.templateName, kConsoleView, kConsoleWorkspace)
{
    presentModel(*this, kModel);
}

} // namespace Vantorin::Quillon
