/*
 * Turns a fixed table of text rows into preset type records and finds a record's index from a file
 * extension. The first call for a record converts all rows at once into strings and file types,
 * which then stay unchanged. Lookups by extension read the same records, so they too can trigger
 * that first build.
 */
#include "Plugins/korviapanel/presets/kvpresettype.h"

#include "framework/core/files/url.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

constexpr uint32 kTextMacType = FourCC("TEXT");

// One row in plain constants, so the table needs no construction at run time. Rows are matched to
// the Index enum by position alone: a new kind needs its row at the same place as its enum value.
struct TypeRow
{
    const char* key;
    const char* folder;
    const char* description;
    const char* extension;
    const char* mimeType;
    uint32 macType;
};

// In preset type order. The MIME types of the mixer scenes and mute groups are plural while
// their extensions are not; both are what the mixer's own files carry.
constexpr TypeRow kTypeRows[KVPresetType::kCount] = {
    {"scene", "Scene", "Mixer Scene", "scene", "application/x-vantorin-mixerscene", kTextMacType},
    {"channel", "Plen", "Channel Preset", "channel", "application/x-vantorin-mixerchannel", kTextMacType},
    {"", "FX", "FX Preset", "fx", "application/x-vantorin-mixerfx", kTextMacType},
    {"geq", "GEQ", "GEQ Preset", "geq", "application/x-vantorin-mixergeq", kTextMacType},
    {"", "Backup", "Mixer Backup", "bak", "application/x-vantorin-mixerbackup", 0},
    {"reverb", "FX/Reverb", "FX Reverb Preset", "reverb", "application/x-vantorin-mixerfxreverb",
     kTextMacType},
    {"delay", "FX/Delay", "FX Delay Preset", "delay", "application/x-vantorin-mixerfxdelay", kTextMacType},
    {"mixscene", "Mixscene", "Mix Scene", "mixscene", "application/x-vantorin-mixermixscenes", kTextMacType},
    {"mutegroup", "Mutegroup", "Mute Group", "mutegroup", "application/x-vantorin-mixermutegroups",
     kTextMacType},
    {"", "", "Gate", "gate", "application/x-vantorin-gate", 0},
    {"", "", "Compressor", "comp", "application/x-vantorin-compressor", 0},
    {"", "", "EQ", "eq", "application/x-vantorin-eq", 0},
    {"", "", "Aux Mix", "auxmix", "application/x-vantorin-auxmix", 0},
    {"", "", "Channel Names", "chnames", "application/x-vantorin-chnames", 0},
};

struct TypeTable
{
    KVPresetType types[KVPresetType::kCount];

    TypeTable()
    {
        // Relies on kTypeRows being filled to the end: a row left out there would still compile
        // and leave null pointers to read here.
        for (int32 i = 0; i < KVPresetType::kCount; ++i)
        {
            const TypeRow& row = kTypeRows[i];
            types[i].fileType = FileType(String(row.description), String(row.extension), String(row.mimeType),
                                         row.macType, 0);
            types[i].folder = String(row.folder);
            types[i].key = String(row.key);
        }
    }
};

} // namespace

const KVPresetType& getPresetType(int32 index)
{
    // Made on first use, gone with the module.
    static const TypeTable table;
    // A -1 from findPresetTypeIndex would give the scene record here, so a caller has to test for
    // it first.
    return table.types[index >= 0 && index < KVPresetType::kCount ? index : 0];
}

int32 findPresetTypeIndex(const String& extension, int32 count)
{
    if (extension.isEmpty())
        return -1;
    FileType wanted;
    wanted.setExtension(extension);
    // The first match wins. With count kListedCount, which is 7, "delay" gives 6, while "gate", at
    // 9, gives -1.
    for (int32 i = 0; i < count && i < KVPresetType::kCount; ++i)
        if (getPresetType(i).fileType == wanted)
            return i;
    return -1;
}

int32 findPresetTypeIndex(const IUrl& location, int32 count)
{
    return findPresetTypeIndex(location.getFileType().getExtension(), count);
}

} // namespace Vantorin::Quillon
