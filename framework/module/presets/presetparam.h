// The preset list parameter: a menu parameter whose entries are the presets the preset manager
// finds for a meta-information query (a target's class), sorted by name without regard to case,
// optionally after "No Preset" and optionally shown in sub-menus by their sub-folders. Forms and
// scripts make it by class, hand it the target's meta information ("setMetaInfo") and read or
// set the selection like any list parameter. Each entry is a PresetReference.
//
// Main thread only.
#pragma once

#include "framework/components/idleclient.h"
#include "framework/components/listparam.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

struct IAttributes;
struct IContextMenu;
struct IPreset;
struct IPresetManager;

// Stands for one preset in a list: its title is the preset's name, and questions for the preset
// interfaces are answered by the preset itself. References compare by title without regard to
// case.
class PresetReference : public Object
{
    ZYK_DECLARE_CLASS(PresetReference, Object)

public:
    // Holds its own reference to the preset (null allowed).
    explicit PresetReference(IPreset* preset = nullptr);
    ~PresetReference() override;

    IPreset* getPreset() const { return preset.get(); }
    // The preset's "Preset:SubFolder" without a leading "/"; empty without one.
    String getFolder() const;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override { return new PresetReference(preset.get()); }

    bool toString(String& text, int32 flags) const override;
    bool equals(const Object& other) const override;
    int32 compare(const Object& other) const override;
    // The preset's own properties first; then "relativePath": folder/name, or the name alone.
    bool getProperty(Variant& value, const CString& name) override;

private:
    SharedPtr<IPreset> preset;
};

// With kDeferredRebuild, setting the query or the folder option only schedules the rebuild: it
// runs once at the next GUI tick, however many changes came before it.
class PresetParam : public MenuParam, public IdleClient
{
    ZYK_DECLARE_CLASS(PresetParam, MenuParam)

public:
    enum Flags : int32
    {
        kNoPresetEntry = 1 << 0,   // the list starts with "No Preset"
        kDeferredRebuild = 1 << 1, // rebuilds wait for the next GUI tick
        kShowFolders = 1 << 2,     // the menu shows sub-folders as sub-menus
    };
    static constexpr const char* kMenuKind = "TreeMenu";
    // The command category of the menu items; each item's name is its entry index.
    static constexpr const char* kMenuCategory = "PresetParam";

    explicit PresetParam(const CString& name = CString());
    // Shares the query, copies the flags and the entries.
    PresetParam(const PresetParam& other);
    ~PresetParam() override;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override { return new PresetParam(*this); }
    // "setMetaInfo", "shouldShowFolders", "selectRelativePath"; the rest as a menu parameter.
    bool invokeMethod(Variant& result, IMessage& call) override;

    int32 getFlags() const { return flags; }
    void setFlags(int32 newFlags) { flags = newFlags; }
    // The query (held, null for none); the list is built again (at once or deferred).
    void setMetaInfo(IAttributes* query);
    IAttributes* getMetaInfo() const { return metaInfo.get(); }
    // The manager asked for the presets; the module's own when none is set (not held: it
    // outlives the parameter).
    void setPresetManager(IPresetManager* manager) { presetManager = manager; }

    // Fills the list from the manager's presets for the query.
    void rebuild();
    // rebuild at once, or at the next GUI tick with kDeferredRebuild.
    void requestRebuild();
    bool isRebuildPending() const { return isTimerRunning(); }
    // Selects the entry whose preset lies at folder/name (case ignored); false without one.
    bool selectRelativePath(const String& path);

    const char* getMenuKind() const { return kMenuKind; }
    // Adds the entries to the menu: with folders, one sub-menu per sub-folder level, in name
    // order, before the presets of that level; each item selects its entry when run.
    void buildMenu(IContextMenu& menu);

protected:
    void onIdleTimer() override { rebuild(); }

private:
    SharedPtr<IAttributes> metaInfo;
    int32 flags;
    IPresetManager* presetManager = nullptr;
};

} // namespace Zyk
