// Preset file handlers: each knows one kind of preset file, which targets it serves, where its
// presets are written and read, and how to open or create one at a URL (IPresetFileHandler).
//
// PresetHandler answers every operation with nothing (no flags, no location, an empty file
// type, no preset); the panel's own handlers build on it. PresetFolderHandler keeps its presets
// in folders: the user folder ("Presets" in the content folder) and further read locations
// ("Presets" in the deployment folder first), each with the class sub-path of the meta
// information below it (PresetFolders). PresetPackageHandler is that handler for single-preset
// packages (".preset"), PresetCollectionHandler the one for multi-part packages
// (".multipreset"), which shares the package handler's folders; each has one instance per
// module, owned by the module's kernel. PresetLocationListHandler only answers read locations
// from a list.
//
// A folder handler follows the content folder: "ContentLocationChanged" on the atom
// "Zyk.SystemInformation" moves its user folder there (and makes it on disk). Its user folder
// and location list are guarded by its own lock; everything else runs on the caller's thread.
#pragma once

#include "framework/core/containers/objectarray.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/atomobserver.h"
#include "framework/core/objects/criticalsection.h"
#include "framework/core/objects/metaclass.h"
#include "framework/core/objects/object.h"
#include "framework/module/presets/presetfilehandler.h"

namespace Zyk
{

class PresetHandler : public Object, public IPresetFileHandler
{
    ZYK_DECLARE_CLASS(PresetHandler, Object)

public:
    // Answers IPresetFileHandler, then Object's interfaces.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    int32 getFlags() override { return 0; }
    bool canHandle(IUnknown*) override { return false; }
    bool getWriteLocation(Url&, IAttributes*) override { return false; }
    bool getReadLocation(Url&, IAttributes*, int32) override { return false; }
    bool getSubFolder(String&, IAttributes*) override { return false; }
    // The module's empty file type.
    const FileType& getFileType() override;
    IPreset* openPreset(const IUrl&, IUnknown*) override { return nullptr; }
    IPreset* createPreset(const IUrl&, IAttributes*) override { return nullptr; }
};

class PresetFolderHandler : public PresetHandler
{
public:
    static constexpr const char* kPresetsFolder = "Presets";
    static constexpr const char* kSystemInformationAtom = "Zyk.SystemInformation";
    static constexpr const char* kContentLocationChanged = "ContentLocationChanged";

    PresetFolderHandler();
    ~PresetFolderHandler() override;

    // Import and export.
    int32 getFlags() override { return kCanImport | kCanExport; }
    // Targets that answer IStorable.
    bool canHandle(IUnknown* target) override;
    // The user folder with the class sub-path.
    bool getWriteLocation(Url& url, IAttributes* metaInfo) override;
    // 0: the write location; n: location n-1 with the class sub-path.
    bool getReadLocation(Url& url, IAttributes* metaInfo, int32 index) override;
    bool getSubFolder(String& path, IAttributes* metaInfo) override;

    // The user folder becomes "Presets" in the new content folder, made on disk when missing;
    // a read location that is that folder becomes the user folder itself.
    void setContentLocation(const IUrl& contentFolder);

    // "ContentLocationChanged" with the new content folder's Url.
    void notify(ISubject* subject, IMessage& message) override;

protected:
    AtomObserver systemInformation{kSystemInformationAtom};
    CriticalSection lock;
    Url userFolder;
    ObjectArray locations;

    void getUserFolder(Url& url);
};

class PresetPackageHandler : public PresetFolderHandler
{
public:
    // The module's instance, created on first use and owned by the module's kernel.
    static PresetPackageHandler& instance();
    ~PresetPackageHandler() override;

    // "preset", "application/x-vantorin-preset", code "prst".
    static FileType& getPresetFileType();

    const FileType& getFileType() override { return getPresetFileType(); }
    // Null for a plain folder; else a PresetFile, with its description from the item when one
    // is given.
    IPreset* openPreset(const IUrl& url, IUnknown* item) override;
    IPreset* createPreset(const IUrl& url, IAttributes* metaInfo) override;
};

class PresetCollectionHandler : public PresetHandler
{
public:
    static PresetCollectionHandler& instance();
    ~PresetCollectionHandler() override;

    // "multipreset", "application/x-vantorin-multipreset", code "pmul".
    static FileType& getCollectionFileType();

    int32 getFlags() override { return kCanImport | kCanExport; }
    // Targets that answer IMultiPresetTarget.
    bool canHandle(IUnknown* target) override;
    // The package handler's folders.
    bool getWriteLocation(Url& url, IAttributes* metaInfo) override;
    bool getReadLocation(Url& url, IAttributes* metaInfo, int32 index) override;
    bool getSubFolder(String& path, IAttributes* metaInfo) override;
    const FileType& getFileType() override { return getCollectionFileType(); }
    IPreset* openPreset(const IUrl& url, IUnknown* item) override;
    IPreset* createPreset(const IUrl& url, IAttributes* metaInfo) override;
};

class PresetLocationListHandler : public PresetHandler
{
public:
    PresetLocationListHandler();

    // The list's Urls (owned).
    ObjectArray& getLocations() { return locations; }
    // Entry index (an empty Url for an entry that is none); false outside the list.
    bool getReadLocation(Url& url, IAttributes* metaInfo, int32 index) override;

private:
    ObjectArray locations;
};

} // namespace Zyk
