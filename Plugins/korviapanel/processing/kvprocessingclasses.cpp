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

template <class ComponentClass>
Object* create(const CString&, QX::ConsoloComponent*, int32)
{
    return new ComponentClass;
}

bool registerProcessingClasses()
{
    QX::ComponentClassRegistry& registry = QX::ComponentClassRegistry::instance();
    registry.registerClass(CString("EQSpectrumComponent"), create<EQSpectrumComponent>);
    registry.registerClass(CString("FilterComponent"), create<FilterComponent>);
    registry.registerClass(CString("GEQComponent"), create<GEQComponent>);
    registry.registerClass(CString("GEQContainer"), create<GEQContainer>);
    registry.registerClass(CString("FXReverbComponent"), create<FXReverbComponent>);
    registry.registerClass(CString("FXDelayComponent"), create<FXDelayComponent>);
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
