// KVPresetHandler: tells the framework's preset system where the panel's presets of one kind
// live on this computer and opens them: <Documents>/Vantorin[/<product folder>]/Library/Presets/
// <the kind's folder>. The product folder is empty unless the console's preset browser names
// its product ("Korvia NX"). Every level and every file name made from outside text (a product
// name, a preset name) passes the preset system's folder and file name rules, so nothing
// leads out of the preset folder.
//
// One per preset kind, made by the panel's kernel initializer and held by the module's preset
// file registry. Main thread.
#pragma once

#include "Plugins/korviapanel/presets/kvpresettype.h"
#include "framework/module/presets/presethandler.h"

namespace Vantorin::Quillon
{

class KVPresetHandler : public Zyk::PresetHandler
{
public:
    static constexpr const char* kMakerFolder = "Vantorin";
    static constexpr const char* kLibraryFolder = "Library/Presets";

    explicit KVPresetHandler(const KVPresetType& type) : type(&type) {}

    const KVPresetType& getType() const { return *type; }
    const Zyk::String& getProductFolder() const { return productFolder; }
    void setProductFolder(const Zyk::String& folder) { productFolder = folder; }

    // The file a preset of that name is stored in, in the write location; with unique a name
    // already taken gets a number. False when no legal file name can be made of the name.
    bool makePresetLocation(Zyk::Url& url, const Zyk::String& name, bool unique);

    // IPresetFileHandler
    // Mirrored mixer components.
    bool canHandle(Zyk::IUnknown* target) override;
    bool getWriteLocation(Zyk::Url& url, Zyk::IAttributes* metaInfo) override;
    // Index 0 only: the write location.
    bool getReadLocation(Zyk::Url& url, Zyk::IAttributes* metaInfo, Zyk::int32 index) override;
    const Zyk::FileType& getFileType() override { return type->fileType; }
    // A new KVPreset of this kind for the file.
    Zyk::IPreset* openPreset(const Zyk::IUrl& url, Zyk::IUnknown* item) override;
    Zyk::IPreset* createPreset(const Zyk::IUrl& url, Zyk::IAttributes* metaInfo) override;

private:
    const KVPresetType* type;
    Zyk::String productFolder;
};

} // namespace Vantorin::Quillon
