// KVPreset: one panel preset, either a file on this computer (a JSON document of a mixer
// component's saved state) or a file in the mixer's preset memory (a "qxnet" URL), which the
// panel stores and restores by asking the mixer ("StorePreset", "RestorePreset",
// kvpresetmessages.h). Its kind is a KVPresetType; its name is its file's name.
//
// A local store writes what the target saves: a target that stores itself (IStorable, a
// channel strip through its channel preset filter, a custom preset target) writes its own
// document; any other component is saved into an attribute list with "preset_name" and written
// as JSON, beside the file first: an existing preset keeps its content until the new one is
// whole (SafeFileWriter), so a store that fails loses nothing. A local restore reads it back
// the same way; a file of a larger scope (a scene) is
// applied to a component whose preset mediator is of another kind through the part named after
// the component, when the file has one.
//
// Made per listed file, per drop and per store; its holder releases it. Main thread.
#pragma once

#include "Plugins/korviapanel/presets/kvpresettype.h"
#include "framework/core/files/url.h"
#include "framework/module/presets/preset.h"

namespace Vantorin::Quillon
{

class KVPreset : public Zyk::Preset
{
    ZYK_DECLARE_CLASS(KVPreset, Zyk::Preset)

    // The name is the location's file name without extension.
    KVPreset(const KVPresetType& type, const Zyk::Url& location);
    KVPreset(const KVPreset& other) = default;
    Zyk::Object* clone() const override { return new KVPreset(*this); }

    const KVPresetType& getType() const { return *type; }
    // The type's index in the table, found by its file type; 0 when none matches.
    Zyk::int32 getTypeIndex() const;
    const Zyk::Url& getLocation() const { return location; }
    // In the mixer's preset memory (the location is no native path).
    bool isRemote() const;
    const Zyk::String& getPreface() const { return preface; }
    void setPreface(const Zyk::String& text) { preface = text; }

    // IPreset
    bool getUrl(Zyk::Url& url) const override;
    // target: a mirrored mixer component (a RemoteComponent), or for a local file any object
    // that stores itself. False for anything else, for a remote preset outside a panel, and
    // when the file cannot be written.
    bool store(Zyk::IUnknown* target) override;
    // A remote restore asks the mixer and answers true, even when there is nothing to ask.
    bool restore(Zyk::IUnknown* target) override;

private:
    const KVPresetType* type;
    Zyk::Url location;
    Zyk::String preface;

    bool storeLocal(Zyk::IUnknown* target);
    bool restoreLocal(Zyk::IUnknown* target);
    bool restoreRemote(Zyk::IUnknown* target);
};

// A preset for a file of the kinds a preset list shows (scene, channel, FX, GEQ, backup,
// reverb, delay); null for any other file type.
Zyk::SharedPtr<KVPreset> createPresetForLocation(const Zyk::Url& location);

} // namespace Vantorin::Quillon
