// The rename dialogs of the panel's preset lists. KVPresetRenamer renames a preset file on this
// computer through the framework's preset rename; RemotePresetRenamer renames a file in the
// mixer's preset memory ('Rena') and does not wait for it: the list shows the new name with its
// next reload. Both refuse a name that a row of the list already has as its title.
//
// Made for one rename by the preset browser; the list must outlive it. Main thread.
#pragma once

#include "framework/browser/presetnodes/presetnodes.h"

namespace Zyk
{
class ListViewModel;
}

namespace Vantorin::Quillon
{

class KVPreset;

class KVPresetRenamer : public Zyk::PresetRenamer
{
public:
    KVPresetRenamer(KVPreset& preset, Zyk::ListViewModel& list);

    // A row of the list is titled so.
    bool nameExists(const Zyk::String& name) override;

protected:
    KVPreset& preset;
    Zyk::ListViewModel& list;
};

class RemotePresetRenamer : public KVPresetRenamer
{
public:
    RemotePresetRenamer(KVPreset& preset, Zyk::ListViewModel& list, Zyk::int32 clientId);

    // Asks the mixer to rename the preset's file to name, with the file's extension added when
    // name lacks it; true without waiting, false when the request could not be made (a name
    // the mixer would refuse).
    bool doRename(const Zyk::String& name) override;

private:
    Zyk::int32 clientId;
};

} // namespace Vantorin::Quillon
