/*
 * Hands the state of one held object on to another target at restore time. store takes a reference
 * and serialises nothing; it tries the IStorable route first and falls back to Object. restore
 * picks the route by which reference is set, saves the held object into a temporary stream or
 * attribute list, and loads the target from that.
 */
#include "framework/module/presets/objectpreset.h"

#include "framework/core/archives/storableobject.h"
#include "framework/core/archives/storage.h"
#include "framework/core/containers/memorystream.h"
#include "framework/module/presets/presetmediator.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "platform/zyksystem/iclassfactory.h"

namespace Zyk
{

namespace
{

constexpr int32 kStreamGrowStepBytes = 1024;

} // namespace

ZYK_DEFINE_CLASS(ObjectPreset, Preset)

ObjectPreset::ObjectPreset(const ClassDesc* description)
    : Preset(String(), kReadOnly), metaInfo(makeShared<Attributes>())
{
    if (description)
        PresetMetaAttributes(*metaInfo).setClassInfo(*description, String());
}

ObjectPreset::ObjectPreset(const IAttributes& source)
    : Preset(String(), kReadOnly), metaInfo(makeShared<Attributes>()), emptyAnswer(false)
{
    metaInfo->copyFrom(source);
}

ObjectPreset::ObjectPreset(IPresetMediator& mediator)
    : Preset(String(), kReadOnly), metaInfo(makeShared<Attributes>()), emptyAnswer(false)
{
    // The list is filled before storePreset, so the mediator receives a preset that already
    // carries its meta information.
    mediator.getPresetMetaInfo(*metaInfo);
    mediator.storePreset(*this);
}

ObjectPreset::ObjectPreset(const ObjectPreset& other)
    : Preset(other), url(other.url), metaInfo(makeShared<Attributes>()), heldStorable(other.heldStorable),
      heldObject(other.heldObject), emptyAnswer(other.emptyAnswer)
{
    // The copy gets a list of its own, so entries set on one preset later do not appear in the
    // other, while the held objects stay shared.
    metaInfo->copyFrom(*other.metaInfo);
}

bool ObjectPreset::getUrl(Url& location) const
{
    if (url.isEmpty())
        return false;
    location.assign(url);
    return true;
}

bool ObjectPreset::store(IUnknown* target)
{
    if (!target)
        return false;
    if (UnknownPtr<IStorable> storable(target); storable)
    {
        heldStorable = SharedPtr<IStorable>(storable.get());
        return true;
    }
    if (Object* object = Object::castFrom(target))
    {
        heldObject = SharedPtr<Object>(object);
        return true;
    }
    return false;
}

bool ObjectPreset::restore(IUnknown* target)
{
    if (heldStorable)
        return restoreStorable(target);
    if (heldObject)
        return restoreObject(target);
    // Nothing is held: true after the ClassDesc constructor, false after the other two, and a copy
    // repeats its source's answer.
    return emptyAnswer;
}

bool ObjectPreset::restoreStorable(IUnknown* target) const
{
    UnknownPtr<IStorable> storable(target);
    if (!storable)
        return false;
    auto stream = makeShared<MemoryStream>(kStreamGrowStepBytes);
    if (!heldStorable->saveToStream(*stream))
        return false;
    // Saving leaves the position behind the last byte written; without the rewind the load would
    // start there and find no data.
    stream->seek(0, IStream::kSeekSet);
    return storable->loadFromStream(*stream);
}

bool ObjectPreset::restoreObject(IUnknown* target) const
{
    Object* object = target ? Object::castFrom(target) : nullptr;
    if (!object)
        return false;
    auto state = makeShared<Attributes>();
    Storage storage(*state);
    // A failed save ends the expression, so the target is not loaded from a half-filled list.
    return heldObject->save(storage) && object->load(storage);
}

} // namespace Zyk
