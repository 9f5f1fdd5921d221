#include "framework/module/presets/objectpresetcollection.h"

#include "framework/module/presets/objectpreset.h"

namespace Zyk
{

namespace
{

constexpr int32 kPresetsGrowStep = 10;

} // namespace

ZYK_DEFINE_CLASS(ObjectPresetCollection, Preset)

ObjectPresetCollection::ObjectPresetCollection() : presets(0, kPresetsGrowStep)
{
    presets.setOwnsObjects(true);
}

tresult ObjectPresetCollection::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IPresetCollection, iid, object)
    return Preset::queryInterface(iid, object);
}

bool ObjectPresetCollection::restore(IUnknown* target)
{
    UnknownPtr<IPresetCollectionTarget> collectionTarget(target);
    return collectionTarget && collectionTarget->restoreFromCollection(*this);
}

IPreset* ObjectPresetCollection::getPreset(int32 index)
{
    if (index < 0 || index >= presets.count())
        return nullptr;
    auto* preset = static_cast<ObjectPreset*>(presets.at(index));
    return SharedPtr<IPreset>(preset).detach();
}

IPreset* ObjectPresetCollection::newPreset(const IAttributes& metaInfo)
{
    auto* preset = new ObjectPreset(metaInfo);
    presets.add(preset);
    return SharedPtr<IPreset>(preset).detach();
}

} // namespace Zyk
