// The setup classes the mixers' templates name, entered with the component-model builder's
// class registry when the module's kernel starts.
#include "Plugins/korviapanel/setup/kvmutegroupcomponent.h"
#include "Plugins/korviapanel/setup/mastersectioncomponent.h"
#include "componenttree/model/componentclassregistry.h"
#include "framework/core/objects/kernel.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

bool registerSetupClasses()
{
    QX::ComponentClassRegistry& registry = QX::ComponentClassRegistry::instance();
    registry.registerClass(CString("MasterSectionComponent"),
                           QX::ComponentClassRegistry::createNew<MasterSectionComponent>);
    registry.registerClass(CString("KVMuteGroupComponent"),
                           QX::ComponentClassRegistry::createNew<KVMuteGroupComponent>);
    return true;
}

constexpr int32 kRegistrationPriority = 100;

const KernelInitializer setupClassesInitializer(&registerSetupClasses, kRegistrationPriority,
                                                "KVSetupClasses");

} // namespace

} // namespace Vantorin::Quillon
