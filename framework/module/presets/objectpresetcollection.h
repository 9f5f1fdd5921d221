// ObjectPresetCollection: presets of several parts of one target (a multi-part preset), kept in
// memory as ObjectPresets. A target that takes its state from such a collection answers
// IPresetCollectionTarget; restore hands it the collection. The collection stores nothing
// itself: its parts are stored one by one. Main thread only.
#pragma once

#include "framework/core/containers/objectarray.h"
#include "framework/module/presets/preset.h"

namespace Zyk
{

struct IAttributes;

struct IPresetCollection : IUnknown
{
    virtual int32 countPresets() = 0;
    // The preset at index (a new reference for the caller); null outside 0..count-1.
    virtual IPreset* getPreset(int32 index) = 0;
    // Appends a new preset made from the meta information (a new reference for the caller).
    virtual IPreset* newPreset(const IAttributes& metaInfo) = 0;

    // {F860434E-E8DE-4307-8DBD-C91A3C5F5BC6}
    ZYK_DECLARE_IID(0xF860434E, 0xE8DE, 0x4307, 0x8D, 0xBD, 0xC9, 0x1A, 0x3C, 0x5F, 0x5B, 0xC6)
};

struct IPresetCollectionTarget : IUnknown
{
    // The target takes its state from the collection's presets.
    virtual bool restoreFromCollection(IPresetCollection& collection) = 0;
    // The target stores its state into the collection.
    virtual bool storeToCollection(IPresetCollection& collection) = 0;

    // {30802B95-7BCE-481D-A138-4BD0651C71BB}
    ZYK_DECLARE_IID(0x30802B95, 0x7BCE, 0x481D, 0xA1, 0x38, 0x4B, 0xD0, 0x65, 0x1C, 0x71, 0xBB)
};

class ObjectPresetCollection : public Preset, public IPresetCollection
{
    ZYK_DECLARE_CLASS(ObjectPresetCollection, Preset)

public:
    ObjectPresetCollection();

    // Answers IPresetCollection, then Preset's interfaces.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Preset)

    // The target's restoreFromCollection with this collection; false for any other target.
    bool restore(IUnknown* target) override;

    int32 countPresets() override { return presets.count(); }
    IPreset* getPreset(int32 index) override;
    IPreset* newPreset(const IAttributes& metaInfo) override;

private:
    ObjectArray presets;
};

} // namespace Zyk
