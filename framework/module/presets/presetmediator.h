// The mediator between a preset and its target: it describes the target for the preset's meta
// information and moves the target's state into and out of presets. AbstractPresetMediator is
// the default, whose target is the mediator itself. Main thread only.
#pragma once

#include "framework/core/objects/unknown.h"

namespace Zyk
{

struct IAttributes;
struct IPreset;

struct IPresetMediator : IUnknown
{
    // Fills meta information describing the target; false when it has nothing to say.
    virtual bool getPresetMetaInfo(IAttributes& metaInfo) = 0;
    // The object whose state presets hold (not a new reference).
    virtual IUnknown* getPresetTarget() = 0;
    // Writes the target's state into the preset.
    virtual bool storePreset(IPreset& preset) = 0;
    // Brings the target to the preset's state.
    virtual bool restorePreset(IPreset& preset) = 0;

    // {25E340AF-D6E6-49CF-B258-87476E4A273A}
    ZYK_DECLARE_IID(0x25E340AF, 0xD6E6, 0x49CF, 0xB2, 0x58, 0x87, 0x47, 0x6E, 0x4A, 0x27, 0x3A)
};

class AbstractPresetMediator : public Unknown, public IPresetMediator
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    bool getPresetMetaInfo(IAttributes&) override { return false; }
    IUnknown* getPresetTarget() override { return static_cast<IPresetMediator*>(this); }
    // The preset's store and restore with getPresetTarget.
    bool storePreset(IPreset& preset) override;
    bool restorePreset(IPreset& preset) override;
};

} // namespace Zyk
