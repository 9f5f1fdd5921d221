// Memory presets: presets that are no package files. A memory preset holds its meta information
// and the target's saved state as attribute lists; presets are grouped by their class category
// (PresetCategory) and kept with the user's settings in the document "Presets". Their urls read
// preset://category/name: the category as host, the preset's name as path.
//
// MemoryPresetHandler is their file handler (MIME type "application/x-vantorin-memorypreset"):
// one current instance per module, made on first use (instance) and owned by the kernel, which
// reads the settings document on its first category request and writes it when it goes and on
// the settings' auto-save. A target qualifies when it is a framework object of this module
// (it saves and loads itself as attributes).
//
// Main thread only; nothing here is locked.
#pragma once

#include "framework/core/archives/attributes.h"
#include "framework/core/containers/objectarray.h"
#include "framework/core/settings/settings.h"
#include "framework/module/presets/preset.h"
#include "framework/module/presets/presethandler.h"

#include <memory>

namespace Zyk
{

class FileType;

class MemoryPreset : public Preset
{
    ZYK_DECLARE_CLASS(MemoryPreset, Preset)

public:
    // Meta information from the source: a PackageInfo of this module is shared, any other
    // attribute list copied; without one the list starts empty. The name is its "Document:Title".
    explicit MemoryPreset(IUnknown* source = nullptr);
    // Shares both lists.
    MemoryPreset(const MemoryPreset& other);

    Object* clone() const override { return new MemoryPreset(*this); }

    IAttributes* getMetaInfo() override { return metaInfo.get(); }
    // preset://category/name, the category "(Unknown Category)" when the meta information names
    // none.
    bool getUrl(Url& url) const override;
    // The target (a framework object of this module) saves itself into new data.
    bool store(IUnknown* target) override;
    // The target loads itself from the data; false without data.
    bool restore(IUnknown* target) override;
    bool storeAttributes(IPresetDataItem&) override { return false; }
    bool restoreAttributes(IPresetDataItem&) override { return false; }

    // The saved state, or null before the first store.
    Attributes* getStateData() const { return data.get(); }

    // "metaInfo" (a copy) and "data".
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

private:
    SharedPtr<Attributes> metaInfo;
    SharedPtr<Attributes> data;
};

class PresetCategory : public Object
{
    ZYK_DECLARE_CLASS(PresetCategory, Object)

public:
    explicit PresetCategory(const String& name = String());

    const String& getName() const { return name; }
    int32 countPresets() const { return presets.count(); }
    // Null outside 0..count-1; the category's (no reference for the caller).
    MemoryPreset* getPreset(int32 index) const;
    // The first preset of that name, letter case ignored; null when none.
    MemoryPreset* findPreset(const String& presetName) const;
    // Appends the preset (the category takes over the caller's reference); a preset of the same
    // name goes, and the new one takes its place in the list.
    void addPreset(MemoryPreset* preset);
    // Takes the preset of that name out and releases it; false when there is none.
    bool removePreset(const String& presetName);

    // "name" and "presets", one queued preset per entry in list order.
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

private:
    String name;
    ObjectArray presets;
};

class MemoryPresetHandler : public PresetHandler
{
public:
    static constexpr const char* kMimeType = "application/x-vantorin-memorypreset";
    static constexpr const char* kProtocol = "preset";
    static constexpr const char* kUnknownCategory = "(Unknown Category)";
    static constexpr const char* kSettingsName = "Presets";
    static constexpr const char* kCategoryKey = "category";

    // Becomes the current instance when there is none.
    MemoryPresetHandler();
    // Writes the settings document when it was read; no longer the current instance.
    ~MemoryPresetHandler() override;

    // The current instance, made on first use and owned by the kernel.
    static MemoryPresetHandler& instance();
    // The current instance, or null while there is none.
    static MemoryPresetHandler* peekInstance();

    // "Memory Preset", "mempreset", the memory-preset MIME type, 'TEXT'.
    static FileType& getMemoryPresetFileType();
    // "Class:Category" of the meta information, or "(Unknown Category)".
    static String getCategoryName(IAttributes* metaInfo);
    // The preset's name a url of the protocol carries: its path without a leading "/" and
    // without the memory preset extension.
    static String getPresetName(const IUrl& url);

    // The category of that name (the settings document is read on first use); with create, a
    // missing one (or a section that holds anything else) gets a new one. Null otherwise.
    PresetCategory* getCategory(const String& name, bool create);
    // Writes the settings document; false when it was never read or cannot be written.
    bool flush();

    // Targets that are framework objects of this module.
    bool canHandle(IUnknown* target) override;
    // preset://category/ as a folder.
    bool getWriteLocation(Url& url, IAttributes* metaInfo) override;
    // Index 0 only: the write location.
    bool getReadLocation(Url& url, IAttributes* metaInfo, int32 index) override;
    const FileType& getFileType() override { return getMemoryPresetFileType(); }
    // The category's preset named by the url (nothing is created); a new reference, or null.
    IPreset* openPreset(const IUrl& url, IUnknown* item) override;
    // A new preset of the meta information in the url's category (made when needed), replacing
    // one of the same name; a new reference.
    IPreset* createPreset(const IUrl& url, IAttributes* metaInfo) override;

private:
    std::unique_ptr<XmlSettings> settings;

    Settings& getSettings();
};

} // namespace Zyk
