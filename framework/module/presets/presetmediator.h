// The mediator between a preset and its target: it describes the target for the preset's meta
// information, names new presets, says which kind of preset file it makes (its MIME type), and
// moves the target's state into and out of presets. AbstractPresetMediator is the default,
// whose target is the mediator itself and whose store and restore reach the target through
// getPresetTarget, so a subclass that only names another target stores and restores it.
// Main thread only.
#pragma once

#include "framework/core/objects/unknown.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

struct IAttributes;
struct IPreset;

struct IPresetMetaDataProvider : IUnknown
{
    // Fills meta information describing the target; false when it has nothing to say.
    virtual bool getPresetMetaInfo(IAttributes& metaInfo) = 0;
};

struct IPresetMediator : IPresetMetaDataProvider
{
    // The object whose state presets hold (not a new reference).
    virtual IUnknown* getPresetTarget() = 0;
    // The MIME type of the presets this mediator makes; empty for the default preset type.
    virtual const String& getPresetTypeName() = 0;
    // Proposes a name for a new preset into name and answers it; forFile when the name will
    // name a file rather than a label.
    virtual const String& makePresetName(String& name, bool forFile) = 0;
    // Writes the target's state into the preset.
    virtual bool storePreset(IPreset& preset) = 0;
    // Brings the target to the preset's state.
    virtual bool restorePreset(IPreset& preset) = 0;

    // {25E340AF-D6E6-49CF-B258-87476E4A273A}
    ZYK_DECLARE_IID(0x25E340AF, 0xD6E6, 0x49CF, 0xB2, 0x58, 0x87, 0x47, 0x6E, 0x4A, 0x27, 0x3A)
};

// What a preset target may want to hear about its presets; no target of this system needs it.
struct IPresetTargetNotify : IUnknown
{
    // Before the mediator restores the target from the preset.
    virtual void willRestorePreset(IPreset& preset) = 0;
    virtual void presetRestored(IPreset& preset) = 0;
    // After a successful store; flag 1 when the store made a file that was asked for by URL
    // (an export or a drag), else 0.
    virtual void presetStored(IPreset& preset, int32 flag) = 0;

    // {AFDAC924-547B-46A0-8CCA-DC6EA1856823}
    ZYK_DECLARE_IID(0xAFDAC924, 0x547B, 0x46A0, 0x8C, 0xCA, 0xDC, 0x6E, 0xA1, 0x85, 0x68, 0x23)
};

class AbstractPresetMediator : public Unknown, public IPresetMediator
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    bool getPresetMetaInfo(IAttributes&) override { return false; }
    IUnknown* getPresetTarget() override { return static_cast<IPresetMediator*>(this); }
    // The default preset type.
    const String& getPresetTypeName() override;
    // The empty name.
    const String& makePresetName(String& name, bool forFile) override;
    // The preset's store and restore with getPresetTarget.
    bool storePreset(IPreset& preset) override;
    bool restorePreset(IPreset& preset) override;
};

} // namespace Zyk
