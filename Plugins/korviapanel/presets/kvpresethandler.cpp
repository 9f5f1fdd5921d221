/*
 * Builds the folder of one preset kind level by level below the user's documents folder and makes
 * preset objects for files in it. Reading and naming both start from getWriteLocation, so a change
 * to the folder layout there reaches them too. Opening and creating just wrap the given location
 * in a KVPreset of the handler's kind.
 */
#include "Plugins/korviapanel/presets/kvpresethandler.h"

#include "Plugins/korviapanel/presets/kvpreset.h"
#include "componenttree/client/remotecomponent.h"
#include "framework/module/presets/presetfolders.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <string>

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

constexpr int32 kFolderPathBytes = 4096;

bool documentsFolder(Url& url)
{
    std::string path(kFolderPathBytes, '\0');
    // The buffer is zero-filled and its full size passed, and the path is then read up to the
    // first zero.
    if (GetSystem().getLocation(path.data(), int32(path.size()), ISystem::kDocumentsFolder) != kResultOk)
        return false;
    url.setNativePath(String::fromUTF8(path.c_str()), IUrl::kFolder);
    return true;
}

// Appends the levels as folders below url, each made a legal folder name; false when a level
// would climb out.
bool descendFolders(Url& url, const String& levels)
{
    const String path = PresetFolders::makeSubFolderPath(levels);
    // No levels counts as success and leaves url as it is. The base is passed as a copy because
    // url also receives the result.
    return path.isEmpty() || url.resolveConfined(Url(url), path, IUrl::kFolder);
}

} // namespace

bool KVPresetHandler::canHandle(IUnknown* target)
{
    return target && unknown_cast<QX::RemoteComponent>(target) != nullptr;
}

bool KVPresetHandler::getWriteLocation(Url& url, IAttributes*)
{
    Url folder;
    // Built in a local, so the caller's url is unchanged when a level fails.
    if (!documentsFolder(folder) || !descendFolders(folder, String(kMakerFolder)))
        return false;
    // The product name is one level: a "/" in it makes no deeper folders.
    const String product = PresetFolders::makeFolderName(productFolder);
    if (!product.isEmpty() && !descendFolders(folder, product))
        return false;
    if (!descendFolders(folder, String(kLibraryFolder)) || !descendFolders(folder, type->folder))
        return false;
    url = folder;
    return true;
}

bool KVPresetHandler::getReadLocation(Url& url, IAttributes* metaInfo, int32 index)
{
    // There is one folder to read from; a false for index 1 tells a caller that counts upwards to
    // stop.
    return index == 0 && getWriteLocation(url, metaInfo);
}

bool KVPresetHandler::makePresetLocation(Url& url, const String& name, bool unique)
{
    Url file;
    if (!getWriteLocation(file, nullptr) ||
        !PresetFolders::descendPresetFile(file, name, type->fileType, unique))
        return false;
    url = file;
    return true;
}

IPreset* KVPresetHandler::openPreset(const IUrl& url, IUnknown*)
{
    return new KVPreset(*type, Url(url));
}

IPreset* KVPresetHandler::createPreset(const IUrl& url, IAttributes*)
{
    return new KVPreset(*type, Url(url));
}

} // namespace Vantorin::Quillon
