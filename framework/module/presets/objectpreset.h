// ObjectPreset: a preset that stands for the state of one object held in memory. It holds the
// target it stored (not a copy): a later restore hands on the state that target has then.
// A target that answers IStorable is held as a storable and restored through a stream; a
// framework object of this module without IStorable is held as an object and restored through
// an attribute list. While a storable is held it decides every restore.
//
// Read-only. Main thread only, like the preset system.
#pragma once

#include "framework/core/archives/attributes.h"
#include "framework/core/files/url.h"
#include "framework/module/presets/preset.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

struct ClassDesc;
struct IAttributes;
struct IPresetMediator;
struct IStorable;

class ObjectPreset : public Preset
{
    ZYK_DECLARE_CLASS(ObjectPreset, Preset)

public:
    // Holds nothing and restores as a success; with a description its class information goes
    // into the meta information.
    explicit ObjectPreset(const ClassDesc* description = nullptr);
    // A copy of the meta information; holds nothing, and restoring nothing fails.
    explicit ObjectPreset(const IAttributes& metaInfo);
    // The mediator describes its target into the meta information and stores it at once.
    explicit ObjectPreset(IPresetMediator& mediator);
    // Holds the same storable and object, each with a reference of its own.
    ObjectPreset(const ObjectPreset& other);

    Object* clone() const override { return new ObjectPreset(*this); }

    // The preset's own list.
    Attributes* getMetaInfo() override { return metaInfo.get(); }
    // The location a copy carried; false while it is empty.
    bool getUrl(Url& location) const override;

    bool store(IUnknown* target) override;
    bool restore(IUnknown* target) override;

private:
    Url url;
    SharedPtr<Attributes> metaInfo;
    SharedPtr<IStorable> heldStorable;
    SharedPtr<Object> heldObject;
    bool emptyAnswer = true;

    bool restoreStorable(IUnknown* target) const;
    bool restoreObject(IUnknown* target) const;
};

} // namespace Zyk
