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

template <class ComponentClass>
Object* create(const CString&, QX::ConsoloComponent*, int32)
{
    return new ComponentClass;
}

bool registerSetupClasses()
{
    QX::ComponentClassRegistry& registry = QX::ComponentClassRegistry::instance();
    registry.registerClass(CString("MasterSectionComponent"), create<MasterSectionComponent>);
    registry.registerClass(CString("KVMuteGroupComponent"), create<KVMuteGroupComponent>);
    return true;
}

constexpr int32 kRegistrationPriority = 100;

const KernelInitializer setupClassesInitializer(&registerSetupClasses, kRegistrationPriority,
                                                "KVSetupClasses");

} // namespace

} // namespace Vantorin::Quillon
