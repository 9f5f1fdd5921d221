/*
 * Pairs strip class names with functions that create the matching component and enters the pairs
 * in the component class registry. The pairs stand in one constant table, which
 * registerRackChannelClasses walks from top to bottom. A static KernelInitializer hands that
 * function to the kernel, so the code here needs no direct caller. A strip class added to the rack
 * needs a row of its own, or this code registers nothing under its name.
 */
#include "Plugins/korviapanel/rack/kvrackchannelclasses.h"

#include "Plugins/korviapanel/rack/kvfiltergroupcomponent.h"
#include "Plugins/korviapanel/rack/kvrackchannelkinds.h"
#include "componenttree/model/componentclassregistry.h"
#include "framework/core/objects/kernel.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

// A row holds a literal and a function address, so the table is constant data, complete before any
// static initializer of the module runs.
struct RackClass
{
    const char* name;
    QX::ComponentClassRegistry::CreateFunction create;
};

// In the rack templates' registration order.
constexpr RackClass kRackClasses[] = {
    {"KVRackMicLineComponent", QX::ComponentClassRegistry::createNew<KVRackMicLineComponent>},
    {"KVRackDigitalLineComponent", QX::ComponentClassRegistry::createNew<KVRackDigitalLineComponent>},
    {"KVRackStereoLineComponent", QX::ComponentClassRegistry::createNew<KVRackStereoLineComponent>},
    {"KVRackMonoBusComponent", QX::ComponentClassRegistry::createNew<KVRackMonoBusComponent>},
    {"KVRackDigitalMonoBusComponent", QX::ComponentClassRegistry::createNew<KVRackDigitalMonoBusComponent>},
    {"KVRackFXBusComponent", QX::ComponentClassRegistry::createNew<KVRackFXBusComponent>},
    {"KVRackMonoMainComponent", QX::ComponentClassRegistry::createNew<KVRackMonoMainComponent>},
    {"KVRackStereoMainComponent", QX::ComponentClassRegistry::createNew<KVRackStereoMainComponent>},
    {"KVRackFXReturnComponent", QX::ComponentClassRegistry::createNew<KVRackFXReturnComponent>},
    {"KVRackTalkbackComponent", QX::ComponentClassRegistry::createNew<KVRackTalkbackComponent>},
    {"KVFilterGroupComponent", QX::ComponentClassRegistry::createNew<KVFilterGroupComponent>},
    {"KVAutoFilterGroupComponent", QX::ComponentClassRegistry::createNew<KVAutoFilterGroupComponent>},
};

constexpr int32 kRegistrationPriority = 100;

// Nothing refers to this object by name: constructing it is what ties the registration function to
// the kernel, so it must stay even though it looks idle.
const KernelInitializer rackClassesInitializer(&registerRackChannelClasses, kRegistrationPriority,
                                               "KVNextMixerComponent");

} // namespace

bool registerRackChannelClasses()
{
    QX::ComponentClassRegistry& registry = QX::ComponentClassRegistry::instance();
    for (const RackClass& entry : kRackClasses)
        registry.registerClass(CString(entry.name), entry.create);
    return true;
}

} // namespace Vantorin::Quillon
