// The preset manager: the preset service of a module. It opens presets from URLs (one part of a
// multi-preset file included), converts other objects into presets, lists the presets of a
// class or category from the meta-information store, answers whether presets exist, removes
// and renames preset files, keeps the store current as presets appear and go, and tells
// everybody on the atom "Zyk.PresetManager" ("PresetCreated", "PresetRemoved",
// "PresetsRefreshed"). Lists that take long are requested on the preset worker
// (presetworker.h), which answers with "GetPresetsCompleted" on the main thread.
//
// The store switch decides whether the store is used at all; it is a user setting (section
// "Presets", key "useStore"), on unless the user turned it off, so that preset lists are
// filled. Without it every store-backed operation answers nothing.
//
// One manager per module, a child of the module's root, made by getPresetManager; the main
// module's start-up publishes it in the object table. Main thread, except getPresets, which the worker
// runs as well: the registry's lock (shared) and the store's lock make that safe, and the
// manager's own lock guards the known keys.
#pragma once

#include "framework/components/component.h"
#include "framework/core/messaging/atomobserver.h"
#include "framework/core/objects/criticalsection.h"
#include "framework/module/objects/objectconverter.h"
#include "framework/module/presets/presetfileregistry.h"
#include "framework/module/presets/presetstore.h"

namespace Zyk
{

class FileType;
struct IObserver;
struct IPresetFileHandler;
struct IUnknownList;

struct IPresetManager : IUnknown
{
    // Each answers a new reference or null.
    virtual IPreset* convertToPreset(IUnknown* object) = 0;
    virtual IPreset* openPreset(const IUrl& url) = 0;
    virtual IPreset* openDefaultPreset(IPresetFileHandler& handler, IAttributes* metaInfo) = 0;
    virtual bool isPresetFileType(const FileType& fileType) = 0;
    // The presets of the query's target (every preset without a query), or null while the store
    // is off. The progress is not used. Any thread.
    virtual IUnknownList* getPresets(IAttributes* query, IProgressNotify* progress) = 0;
    // Queues the listing on the preset worker; the observer receives "GetPresetsCompleted"
    // with the list on the main thread. The observer is not held: it stays alive, or cancels,
    // while a request may complete. The worker's answer to scheduling.
    virtual tresult requestPresets(IObserver* observer, IAttributes* query) = 0;
    // The observer's requests that have not posted their answer yet post none.
    virtual void cancelRequests(IObserver* observer) = 0;
    virtual void rescan(bool locationsChanged) = 0;
    virtual bool presetExists(IAttributes* metaInfo, const String& name) = 0;
    virtual bool hasPresets(IAttributes* metaInfo) = 0;
    // Moves the file to the desktop's trash; false, with the file left where it was, where
    // there is no trash or the move fails (callers ask the user before they call it).
    virtual bool removePreset(IPreset& preset) = 0;
    // Never replaces a file of the new name.
    virtual bool renamePreset(IPreset& preset, const String& newName) = 0;
    // A searcher over the store's records for the browser's search (a new reference); it does
    // not look at the store switch.
    virtual ISearcher* createSearcher(ISearchDescription& description) = 0;
    virtual void onPresetCreated(const IUrl& url, IPreset& preset) = 0;
    virtual void onPresetRemoved(const IUrl& url, IPreset& preset) = 0;

    // {861A7175-AC7B-457C-ACCD-8B35DFCCEA9D}
    ZYK_DECLARE_IID(0x861A7175, 0xAC7B, 0x457C, 0xAC, 0xCD, 0x8B, 0x35, 0xDF, 0xCC, 0xEA, 0x9D)
};

class PresetManager : public Component, public IPresetManager, public PresetManagerLink
{
    ZYK_DECLARE_CLASS(PresetManager, Component)

public:
    static constexpr const char* kSignalAtom = "Zyk.PresetManager";
    static constexpr const char* kPresetCreated = "PresetCreated";
    static constexpr const char* kPresetRemoved = "PresetRemoved";
    static constexpr const char* kPresetsRefreshed = "PresetsRefreshed";
    static constexpr const char* kGetPresetsCompleted = "GetPresetsCompleted";
    static constexpr const char* kObjectName = "PresetManager";
    static constexpr const char* kSettingsSection = "Presets";
    static constexpr const char* kUseStoreKey = "useStore";
    static constexpr const char* kCommandCategory = "Presets";
    static constexpr const char* kReindexCommand = "Re-Index Presets";
    static constexpr const char* kUpdatePlugInsCommand = "Update Plug-Ins";

    // Over the module's store and registry.
    PresetManager();
    // Over another store and registry (tests, tools); both outlive the manager.
    PresetManager(DataStore& store, IPresetFileRegistry& registry);
    ~PresetManager() override;

    // The user's store switch.
    static bool isStoreEnabledSetting();
    static void setStoreEnabledSetting(bool state);
    // This manager's switch; made from the setting.
    bool isStoreEnabled() const { return storeEnabled; }
    void setStoreEnabled(bool state) { storeEnabled = state; }

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Component)

    // IPresetManager
    IPreset* convertToPreset(IUnknown* object) override;
    IPreset* openPreset(const IUrl& url) override;
    IPreset* openDefaultPreset(IPresetFileHandler& handler, IAttributes* metaInfo) override;
    bool isPresetFileType(const FileType& fileType) override;
    IUnknownList* getPresets(IAttributes* query, IProgressNotify* progress) override;
    tresult requestPresets(IObserver* observer, IAttributes* query) override;
    void cancelRequests(IObserver* observer) override;
    void rescan(bool locationsChanged) override;
    bool presetExists(IAttributes* metaInfo, const String& name) override;
    bool hasPresets(IAttributes* metaInfo) override;
    bool removePreset(IPreset& preset) override;
    bool renamePreset(IPreset& preset, const String& newName) override;
    ISearcher* createSearcher(ISearchDescription& description) override;
    void onPresetCreated(const IUrl& url, IPreset& preset) override;
    void onPresetRemoved(const IUrl& url, IPreset& preset) override;

    // PresetManagerLink
    bool presetNameExists(const String& name, IAttributes* metaInfo) override
    {
        return presetExists(metaInfo, name);
    }

    // ICommandHandler: "Re-Index Presets" and "Update Plug-Ins" of the category "Presets".
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;

    // Whether url lies in a read location of one of the registry's handlers.
    bool isInPresetFolder(const IUrl& url);

    // Keeps the module's current manager in use (retained) while the holder lives, so that the
    // worker's thread never meets a manager that is going; empty when the module has none.
    class CurrentUse
    {
    public:
        CurrentUse();
        ~CurrentUse();
        CurrentUse(const CurrentUse&) = delete;
        CurrentUse& operator=(const CurrentUse&) = delete;
        PresetManager* get() const { return manager; }

    private:
        PresetManager* manager;
    };

private:
    IPresetFileRegistry& registry;
    CriticalSection lock; // the store's known keys
    PresetStore store;
    bool storeEnabled;
    AtomSignal signals{kSignalAtom};

    IPreset* openWithHandler(IPresetFileHandler& handler, const IUrl& url);
    void signal(const char* id, IUnknown* argument);
};

// Converts the file description of a preset file in a plug-in module: it hands the description
// to the main module's published manager, never to its own module's, whose converter holds this
// filter again (a description that no other filter takes would go round without end). Without
// a published manager of another module it converts nothing. Registered only in plug-ins.
class PresetDescriptorFilter : public Unknown, public IConvertFilter
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    bool canConvert(IUnknown* object, const UID& target) override;
    IUnknown* convert(IUnknown* object, const UID& target) override;
};

// The module's manager, made on first use under the module's root.
IPresetManager& getPresetManager();

} // namespace Zyk
