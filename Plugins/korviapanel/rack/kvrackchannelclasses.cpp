#include "Plugins/korviapanel/rack/kvrackchannelclasses.h"

#include "Plugins/korviapanel/channels/kvchannelkinds.h"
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

// The mono main bus reads like a subgroup's output but is its own kind.
Object* createMonoMain(const CString&, QX::ConsoloComponent*, int32)
{
    return new KVMonoOutputComponent(KVChannelComponent::kRackMonoMain);
}

struct RackClass
{
    const char* name;
    QX::ComponentClassRegistry::CreateFunction create;
};

// In the rack templates' registration order; the FX returns have no console strip to stand in.
constexpr RackClass kRackClasses[] = {
    {"KVRackMicLineComponent", createStrip<KVMicLineComponent>},
    {"KVRackDigitalLineComponent", createStrip<KVMicLineComponent>},
    {"KVRackStereoLineComponent", createStrip<KVStereoLineComponent>},
    {"KVRackMonoBusComponent", createStrip<KVMonoBusComponent>},
    {"KVRackDigitalMonoBusComponent", createStrip<KVMonoBusComponent>},
    {"KVRackFXBusComponent", createStrip<KVFXBusComponent>},
    {"KVRackMonoMainComponent", createMonoMain},
    {"KVRackStereoMainComponent", createStrip<KVStereoMainComponent>},
    {"KVRackTalkbackComponent", createStrip<KVMicLineComponent>},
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
