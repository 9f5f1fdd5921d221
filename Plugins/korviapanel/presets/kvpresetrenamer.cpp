/*
 * Checks a new preset name against the rows of the list and, for presets on the mixer, turns the
 * typed title back into a full file name before asking for the rename. The local class adds just
 * the name check and leaves the renaming to its base; the remote one keeps that check and replaces
 * the renaming.
 */
#include "Plugins/korviapanel/presets/kvpresetrenamer.h"

#include "Plugins/korviapanel/presets/kvpreset.h"
#include "componenttree/files/filerequestoperation.h"
#include "componenttree/files/remotefileclient.h"
#include "framework/components/gui/listviewmodel.h"
#include "framework/module/presets/presetmanager.h"
#include "platform/base/gccstringwarnings.h"

#include <string>

namespace Vantorin::Quillon
{

using namespace Zyk;

KVPresetRenamer::KVPresetRenamer(KVPreset& preset, ListViewModel& list)
    : PresetRenamer(preset, getPresetManager()), preset(preset), list(list)
{
}

// Compares whole titles and skips no row, so the title the preset itself has in the list counts as
// taken too.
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

ZYK_BEGIN_GCC12_STRING_BUILDING
bool RemotePresetRenamer::doRename(const String& name)
{
    // The dialog shows the title, which is the file name without its extension: a file
    // renamed without one would no longer be listed as a preset of its kind.
    String extension;
    std::string fileName = name.toUtf8();
    if (preset.getLocation().getExtension(extension) && !extension.isEmpty())
    {
        const std::string suffix = "." + extension.toUtf8();
        // The length test comes first so the subtraction cannot wrap around on a short name. With
        // extension "channel", "Kick" becomes "Kick.channel" and "Kick.channel" stays as it is.
        if (fileName.size() < suffix.size() ||
            fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0)
            fileName += suffix;
    }
    SharedPtr<QX::FileRequestOperation> rename = QX::RemoteFileClient(clientId).rename(
        preset.getLocation(), String::fromUTF8(fileName.c_str(), int32(fileName.size())));
    // A request still under way counts as success; a failure that comes later is not seen here.
    return rename && rename->getState() != IAsyncInfo::kFailed;
}
ZYK_END_GCC12_STRING_BUILDING

} // namespace Vantorin::Quillon
