// KVPresetType: the fourteen kinds of preset the mixer panel stores and recalls (scenes,
// channels, effects, graphic EQs, backups, single effect units, mute groups, processing blocks,
// aux mixes and channel names). Each kind has its file type, the sub-folder of the local preset
// folder it lives in, and the key that names its folder in the mixer's preset memory. The
// index of a kind in the table is the preset type number every other preset class uses.
//
// The table is built on the first getPresetType and lives until exit; reading it is safe from
// any thread once built (the panel builds it on the main thread at start-up).
#pragma once

#include "framework/core/files/filetype.h"

namespace Zyk
{
struct IUrl;
}

namespace Vantorin::Quillon
{

struct KVPresetType
{
    enum Index : Zyk::int32
    {
        kScene = 0,
        kChannel = 1,
        kFX = 2,
        kGEQ = 3,
        kBackup = 4,
        kReverb = 5,
        kDelay = 6,
        kMixScene = 7,
        kMuteGroup = 8,
        kGate = 9,
        kCompressor = 10,
        kEQ = 11,
        kAuxMix = 12,
        kChannelNames = 13,
        kCount = 14,
    };
    // The kinds a preset list shows (createPresetForLocation takes no other).
    static constexpr Zyk::int32 kListedCount = kDelay + 1;

    Zyk::FileType fileType;
    // Below the local preset folder; may hold "/" ("FX/Reverb"), may be empty.
    Zyk::String folder;
    // The folder in the mixer's preset memory; may be empty.
    Zyk::String key;
};

// The record of that index; the record of kScene for an index outside the table.
const KVPresetType& getPresetType(Zyk::int32 index);
// The index of the record whose file type has the extension (letter case ignored), looking at
// the first count records; -1 when none has it.
Zyk::int32 findPresetTypeIndex(const Zyk::String& extension, Zyk::int32 count = KVPresetType::kCount);
// The same for a location's file type.
Zyk::int32 findPresetTypeIndex(const Zyk::IUrl& location, Zyk::int32 count = KVPresetType::kCount);

} // namespace Vantorin::Quillon
