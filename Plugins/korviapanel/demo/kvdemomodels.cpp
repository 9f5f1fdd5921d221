/*
 * Defines a demo mixer class and passes the title, panel class and template of its constant model
 * record to the demo base's constructor.
 */
#include "Plugins/korviapanel/demo/kvdemomodels.h"

namespace Vantorin::Quillon
{

ZYK_DEFINE_CLASS(ZarnDemoServerComponent, KVDemoServerComponent)

const DemoModel ZarnDemoServerComponent::kModel{"Korvia C32NX Demo", "{BB9778E4-DF19-53E6-BCF3-8030F2435095}",
                                                "ZarnMixer"};

ZarnDemoServerComponent::ZarnDemoServerComponent()
    : KVDemoServerComponent(kModel.title, kModel.panelClassID, kModel.templateName)
{
}

} // namespace Vantorin::Quillon
