/*
 * Keeps ObjectPresets in an array as the parts of one preset. restore passes the whole collection
 * to the target, which fetches the parts itself; a target without IMultiPresetTarget gets false.
 */
#include "framework/module/presets/objectpresetcollection.h"

#include "framework/module/presets/objectpreset.h"

namespace Zyk
{

namespace
{

constexpr int32 kPartsGrowStep = 10;

} // namespace

ZYK_DEFINE_CLASS(ObjectPresetCollection, Preset)

ObjectPresetCollection::ObjectPresetCollection() : Preset(String(), kReadOnly), parts(0, kPartsGrowStep)
{
    parts.setOwnsObjects(true);
}

tresult ObjectPresetCollection::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IMultiPreset, iid, object)
    return Preset::queryInterface(iid, object);
}

bool ObjectPresetCollection::restore(IUnknown* target)
{
    UnknownPtr<IMultiPresetTarget> multiTarget(target);
    return multiTarget && multiTarget->restoreParts(*this);
}

IPreset* ObjectPresetCollection::getPart(int32 index)
{
    if (index < 0 || index >= parts.count())
        return nullptr;
    // The cast holds because addPart is the one place that fills the array, and it adds
    // ObjectPresets.
    auto* preset = static_cast<ObjectPreset*>(parts.at(index));
    return SharedPtr<IPreset>(preset).detach();
}

IPreset* ObjectPresetCollection::addPart(const IAttributes& metaInfo)
{
    auto* preset = new ObjectPreset(metaInfo);
    parts.add(preset);
    // The array owns the reference from new; detach gives the caller a second one to release.
    return SharedPtr<IPreset>(preset).detach();
}

} // namespace Zyk
