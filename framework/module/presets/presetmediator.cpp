/*
 * Default behaviour for mediators: storing and restoring pass the virtual target to the preset,
 * which does the transfer and whose result is handed back.
 */
#include "framework/module/presets/presetmediator.h"

#include "framework/module/presets/preset.h"

namespace Zyk
{

tresult AbstractPresetMediator::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IPresetMediator, iid, object)
    return Unknown::queryInterface(iid, object);
}

const String& AbstractPresetMediator::getPresetTypeName()
{
    // Static because callers receive a reference that has to outlive the call.
    static const String defaultType;
    return defaultType;
}

const String& AbstractPresetMediator::makePresetName(String& name, bool)
{
    name = String();
    return name;
}

bool AbstractPresetMediator::storePreset(IPreset& preset)
{
    return preset.store(getPresetTarget());
}

bool AbstractPresetMediator::restorePreset(IPreset& preset)
{
    return preset.restore(getPresetTarget());
}

} // namespace Zyk
