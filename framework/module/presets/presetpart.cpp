/*
 * Keeps the parts of a preset package as an owning, ordered array and writes or reads that array
 * as one queue of objects in the storage's attributes.
 */
#include "framework/module/presets/presetpart.h"

#include "framework/core/archives/storage.h"

namespace Zyk
{

namespace
{

constexpr int32 kPartsGrowStep = 10;

} // namespace

ZYK_DEFINE_CLASS(PresetPart, PersistentAttributes)
ZYK_DEFINE_CLASS(PresetPartList, Object)

PresetPartList::PresetPartList() : parts(0, kPartsGrowStep)
{
    parts.setOwnsObjects(true);
}

PresetPart* PresetPartList::at(int32 index) const
{
    return static_cast<PresetPart*>(parts.at(index));
}

int32 PresetPartList::indexOf(const PresetPart* part) const
{
    return parts.index(part);
}

bool PresetPartList::save(const Storage& storage) const
{
    return storage.getAttributes().queueObjects("", parts, Attributes::kShare);
}

bool PresetPartList::load(const Storage& storage)
{
    parts.removeAll();
    // The result is not looked at, so a storage without the queue loads successfully as an empty
    // list.
    storage.getAttributes().unqueueObjects("", parts, PresetPart::kClass);
    return true;
}

} // namespace Zyk
