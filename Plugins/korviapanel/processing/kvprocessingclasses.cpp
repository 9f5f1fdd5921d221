// The processing blocks the mixers' templates name ("eq" and "filter" of the channel
// templates, the graphic EQs, the effects), entered with the component-model builder's class registry when
// the module's kernel starts.
#include "Plugins/korviapanel/processing/eqspectrumcomponent.h"
#include "Plugins/korviapanel/processing/filtercomponent.h"
#include "Plugins/korviapanel/processing/fxcomponent.h"
#include "Plugins/korviapanel/processing/geqcomponent.h"
#include "Plugins/korviapanel/processing/geqcontainer.h"
#include "componenttree/model/componentclassregistry.h"
#include "dspkit/fftwplanner.h"
#include "framework/core/objects/kernel.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

bool registerProcessingClasses()
{
    QX::ComponentClassRegistry& registry = QX::ComponentClassRegistry::instance();
    registry.registerClass(CString("EQSpectrumComponent"),
                           QX::ComponentClassRegistry::createNew<EQSpectrumComponent>);
    registry.registerClass(CString("FilterComponent"),
                           QX::ComponentClassRegistry::createNew<FilterComponent>);
    registry.registerClass(CString("GEQComponent"), QX::ComponentClassRegistry::createNew<GEQComponent>);
    registry.registerClass(CString("GEQContainer"), QX::ComponentClassRegistry::createNew<GEQContainer>);
    registry.registerClass(CString("FXReverbComponent"),
                           QX::ComponentClassRegistry::createNew<FXReverbComponent>);
    registry.registerClass(CString("FXDelayComponent"),
                           QX::ComponentClassRegistry::createNew<FXDelayComponent>);
    return true;
}

constexpr int32 kRegistrationPriority = 100;

const KernelInitializer processingClassesInitializer(&registerProcessingClasses, kRegistrationPriority,
                                                     "KVProcessingClasses");

// The spectra of the EQs plan their transforms in this module's copy of the display kit; when
// the module unloads, every panel is gone and so are its plans.
const KernelTerminator processingPlansTerminator(&DSPKit::releaseForwardPlans, kRegistrationPriority);

} // namespace

} // namespace Vantorin::Quillon
