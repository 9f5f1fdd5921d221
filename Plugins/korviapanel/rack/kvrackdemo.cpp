#include "Plugins/korviapanel/rack/kvrackdemo.h"

namespace Vantorin::Quillon
{

ZYK_DEFINE_CLASS(VelkDemoServerComponent, KVDemoServerComponent)

const DemoModel VelkDemoServerComponent::kModel{"Korvia R32 NX Demo",
                                                "{49B355DA-B611-40A0-9955-EAB6F6DEACC7}", "DraskoMixer"};

VelkDemoServerComponent::VelkDemoServerComponent()
    : KVDemoServerComponent(kModel.title, kModel.panelClassID, kModel.templateName)
{
}

} // namespace Vantorin::Quillon
