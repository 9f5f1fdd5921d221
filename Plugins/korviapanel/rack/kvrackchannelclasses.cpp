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

template <class ComponentClass>
Object* createStrip(const CString&, QX::ConsoloComponent*, int32)
{
    return new ComponentClass;
}

struct RackClass
{
    const char* name;
    QX::ComponentClassRegistry::CreateFunction create;
};

// In the rack templates' registration order.
constexpr RackClass kRackClasses[] = {
    {"KVRackMicLineComponent", createStrip<KVRackMicLineComponent>},
    {"KVRackDigitalLineComponent", createStrip<KVRackDigitalLineComponent>},
    {"KVRackStereoLineComponent", createStrip<KVRackStereoLineComponent>},
    {"KVRackMonoBusComponent", createStrip<KVRackMonoBusComponent>},
    {"KVRackDigitalMonoBusComponent", createStrip<KVRackDigitalMonoBusComponent>},
    {"KVRackFXBusComponent", createStrip<KVRackFXBusComponent>},
    {"KVRackMonoMainComponent", createStrip<KVRackMonoMainComponent>},
    {"KVRackStereoMainComponent", createStrip<KVRackStereoMainComponent>},
    {"KVRackFXReturnComponent", createStrip<KVRackFXReturnComponent>},
    {"KVRackTalkbackComponent", createStrip<KVRackTalkbackComponent>},
    {"KVFilterGroupComponent", createStrip<KVFilterGroupComponent>},
    {"KVAutoFilterGroupComponent", createStrip<KVAutoFilterGroupComponent>},
};

constexpr int32 kRegistrationPriority = 100;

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
