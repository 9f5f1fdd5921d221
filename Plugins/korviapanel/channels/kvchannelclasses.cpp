/*
 * Hands the console's channel classes to the component class registry as pairs of a name and a
 * create function, so that a component can be made from its name alone. Constructing the static
 * initializer gives registerChannelClasses to the kernel together with a priority; when the kernel
 * calls it, it walks the table and then has the two DSPKit blocks register themselves. A new
 * channel class needs its own row in the table.
 */
#include "Plugins/korviapanel/channels/kvchannelclasses.h"

#include "Plugins/korviapanel/channels/kvchannelgroup.h"
#include "Plugins/korviapanel/channels/kvchannelkinds.h"
#include "componenttree/model/componentclassregistry.h"
#include "dspkit/dynamicscomponent.h"
#include "dspkit/eqcomponent.h"
#include "framework/core/objects/kernel.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

// Both members are constants known at compile time, so the table is ready whatever the order in
// which the module's static objects are constructed.
struct ClassEntry
{
    const char* name;
    QX::ComponentClassRegistry::CreateFunction create;
};

// In registration order; the display kit's processing blocks follow (the panel's own, the EQ
// with spectrum and the high-pass filter, are entered beside them in processing/).
constexpr ClassEntry kClasses[] = {
    {"KVChannelGroupComponent", QX::ComponentClassRegistry::createNew<KVChannelGroupComponent>},
    {"KVMicLineComponent", QX::ComponentClassRegistry::createNew<KVMicLineComponent>},
    {"KVStereoLineComponent", QX::ComponentClassRegistry::createNew<KVStereoLineComponent>},
    {"KVMonoBusComponent", QX::ComponentClassRegistry::createNew<KVMonoBusComponent>},
    {"KVFXBusComponent", QX::ComponentClassRegistry::createNew<KVFXBusComponent>},
    {"KVSubGroupComponent", QX::ComponentClassRegistry::createNew<KVSubGroupComponent>},
    {"KVStereoMainComponent", QX::ComponentClassRegistry::createNew<KVStereoMainComponent>},
};

constexpr int32 kRegistrationPriority = 100;

const KernelInitializer channelClassesInitializer(&registerChannelClasses, kRegistrationPriority,
                                                  "KVChannelComponent");

} // namespace

bool registerChannelClasses()
{
    QX::ComponentClassRegistry& registry = QX::ComponentClassRegistry::instance();
    for (const ClassEntry& entry : kClasses)
        registry.registerClass(CString(entry.name), entry.create);
    DSPKit::EQComponent::registerComponentClass();
    DSPKit::DynamicsComponent::registerComponentClass();
    return true;
}

} // namespace Vantorin::Quillon
