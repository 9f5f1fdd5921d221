// Multi-part presets: a target that stores itself as several parts (IMultiPresetTarget) gets a
// container of those parts (IMultiPreset) to store into or restore from. The container is the
// preset itself: ObjectPresetCollection keeps its parts in memory as ObjectPresets, the preset
// package PresetCollection keeps them as members of one package file.
//
// ObjectPresetCollection is read-only and stores nothing itself: the target adds its parts one
// by one. Main thread only.
#pragma once

#include "framework/core/containers/objectarray.h"
#include "framework/module/presets/preset.h"

namespace Zyk
{

struct IAttributes;
struct IStream;

struct IMultiPreset : IUnknown
{
    virtual int32 countParts() = 0;
    // Kept for the slot order; always null.
    virtual IUnknown* getReserved() = 0;
    // The part at index (a new reference for the caller); null outside 0..count-1.
    virtual IPreset* getPart(int32 index) = 0;
    // A new part made from a copy of the meta information (a new reference for the caller),
    // into which the caller then stores; null when the container takes no part now.
    virtual IPreset* addPart(const IAttributes& metaInfo) = 0;
    // A stream of the container at a path of its own (a new reference), or null.
    virtual IStream* openPartStream(const String& path, int32 mode) = 0;

    // {F860434E-E8DE-4307-8DBD-C91A3C5F5BC6}
    ZYK_DECLARE_IID(0xF860434E, 0xE8DE, 0x4307, 0x8D, 0xBD, 0xC9, 0x1A, 0x3C, 0x5F, 0x5B, 0xC6)
};

struct IMultiPresetTarget : IUnknown
{
    // The target takes its state from the container's parts (countParts, getPart).
    virtual bool restoreParts(IMultiPreset& parts) = 0;
    // The target stores its state as parts (addPart once per part, then store into it).
    virtual bool storeParts(IMultiPreset& parts) = 0;

    // {30802B95-7BCE-481D-A138-4BD0651C71BB}
    ZYK_DECLARE_IID(0x30802B95, 0x7BCE, 0x481D, 0xA1, 0x38, 0x4B, 0xD0, 0x65, 0x1C, 0x71, 0xBB)
};

class ObjectPresetCollection : public Preset, public IMultiPreset
{
    ZYK_DECLARE_CLASS(ObjectPresetCollection, Preset)

public:
    ObjectPresetCollection();

    // Answers IMultiPreset, then Preset's interfaces.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Preset)

    // The target's restoreParts with this collection; false for any other target.
    bool restore(IUnknown* target) override;

    int32 countParts() override { return parts.count(); }
    IUnknown* getReserved() override { return nullptr; }
    IPreset* getPart(int32 index) override;
    IPreset* addPart(const IAttributes& metaInfo) override;
    IStream* openPartStream(const String&, int32) override { return nullptr; }

private:
    ObjectArray parts;
};

} // namespace Zyk
