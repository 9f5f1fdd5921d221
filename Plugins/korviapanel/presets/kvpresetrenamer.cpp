#include "Plugins/korviapanel/presets/kvpresetrenamer.h"

#include "Plugins/korviapanel/presets/kvpreset.h"
#include "componenttree/files/filerequestoperation.h"
#include "componenttree/files/remotefileclient.h"
#include "framework/components/gui/listviewmodel.h"
#include "framework/module/presets/presetmanager.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

KVPresetRenamer::KVPresetRenamer(KVPreset& preset, ListViewModel& list)
    : PresetRenamer(preset, getPresetManager()), preset(preset), list(list)
{
}

bool KVPresetRenamer::nameExists(const String& name)
{
    for (int32 i = 0; i < list.countItems(); ++i)
        if (ListViewItem* row = list.getItemAt(i); row && row->getTitle() == name)
            return true;
    return false;
}

RemotePresetRenamer::RemotePresetRenamer(KVPreset& preset, ListViewModel& list, int32 clientId)
    : KVPresetRenamer(preset, list), clientId(clientId)
{
}

bool RemotePresetRenamer::doRename(const String& name)
{
    SharedPtr<QX::FileRequestOperation> rename =
        QX::RemoteFileClient(clientId).rename(preset.getLocation(), name);
    return rename && rename->getState() != IAsyncInfo::kFailed;
}

} // namespace Vantorin::Quillon
