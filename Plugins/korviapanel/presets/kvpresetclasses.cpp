// The panel's preset classes as the module starts: a preset file handler for each of the
// fourteen preset kinds in the module's preset file registry, and the converter that lets a
// dragged preset mediator stand for a preset.
#include "Plugins/korviapanel/presets/kvpresethandler.h"
#include "Plugins/korviapanel/presets/kvpresetmediator.h"
#include "framework/core/objects/kernel.h"
#include "framework/module/objects/objectconverter.h"
#include "framework/module/presets/presetfileregistry.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

bool registerPresetClasses()
{
    IPresetFileRegistry& registry = getPresetFileRegistry();
    for (int32 i = 0; i < KVPresetType::kCount; ++i)
        registry.addHandler(new KVPresetHandler(getPresetType(i)), false);
    auto filter = SharedPtr<KVPresetMediatorToPresetFilter>::adopt(new KVPresetMediatorToPresetFilter);
    ObjectConverter::instance().addConvertFilter(filter.get());
    return true;
}

constexpr int32 kPresetPriority = 1000;

const KernelInitializer presetInitializer(&registerPresetClasses, kPresetPriority, "KVPreset");

} // namespace

} // namespace Vantorin::Quillon
