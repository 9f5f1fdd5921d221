/*
 * Wraps one run of the GUI library's file selector and turns the native paths it returns into
 * URLs. The single-file and folder calls both go through the general overload, which sets filters,
 * folder and proposed name before running the dialog. Results are gathered locally and handed over
 * at the end, so a failure part way leaves the caller's output untouched.
 */
#include "framework/components/options/fileselection.h"

#include "framework/core/files/filetype.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "platform/zykgui/dialogs/ifileselector.h"
#include "platform/zyksystem/ifiletyperegistry.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istring.h"

#include <vector>

namespace Zyk
{

namespace
{

// Size in bytes of the buffer that receives each UTF-8 path from the selector.
constexpr int32 kPathBytes = 4096;

} // namespace

bool FileSelection::choose(int32 mode, const FileType& type, const String& proposedName, const String& title,
                           Url& chosen)
{
    std::vector<Url> files;
    if (!choose(mode, std::vector<FileType>{type}, Url(), proposedName, title, files))
        return false;
    // The vector started empty and success means at least one path, so the front element exists
    // and is the user's first choice.
    chosen = files.front();
    return true;
}

bool FileSelection::choose(int32 mode, const std::vector<FileType>& types, const Url& initialFolder,
                           const String& proposedName, const String& title, std::vector<Url>& chosen)
{
    IFileSelector* created = nullptr;
    if (GetPlugInManager().createInstance(kFileSelectorClassID, IFileSelector::iid,
                                          reinterpret_cast<void**>(&created)) != kResultOk ||
        !created)
        return false;
    auto selector = SharedPtr<IFileSelector>::adopt(created);
    for (const FileType& type : types)
    {
        const MutableCString description(type.getDescription(), kEncodingUTF8);
        const MutableCString extension(type.getExtension(), kEncodingUTF8);
        const MutableCString mimeType(type.getMimeType(), kEncodingUTF8);
        FileTypeInfo info;
        // A conversion can yield a null pointer, which is replaced by an empty string before the
        // filter is passed on.
        info.description = description.str() ? description.str() : "";
        info.extension = extension.str() ? extension.str() : "";
        info.mimeType = mimeType.str() ? mimeType.str() : "";
        info.macType = type.getMacType();
        info.macCreator = type.getMacCreator();
        selector->addFilter(info);
    }
    if (!initialFolder.isEmpty())
        selector->setInitialFolder(NativeUrl(initialFolder));
    if (!proposedName.isEmpty())
        selector->setFileName(proposedName.getTextObject()->getText());
    // A confirmed dialog without any path is treated like a cancelled one, which is what lets the
    // other two calls use front().
    if (!selector->run(mode, title.getTextObject()->getText()) || selector->countPaths() < 1)
        return false;
    std::vector<Url> files;
    std::vector<char> path(kPathBytes);
    for (int32 i = 0; i < selector->countPaths(); ++i)
    {
        // One path that cannot be fetched rejects the whole selection instead of returning part of
        // it.
        if (selector->getPath(i, path.data(), int32(path.size())) != kResultOk)
            return false;
        const String native = String::fromUTF8(path.data());
        Url file;
        file.fromNativePath(native.getTextObject()->getText(),
                            mode == IFileSelector::kSelectFolder ? Url::kFolder : Url::kFile);
        files.push_back(file);
    }
    // Appends, so a vector that already holds one file has three after the user picks two.
    chosen.insert(chosen.end(), files.begin(), files.end());
    return true;
}

bool FileSelection::chooseFolder(const Url& initialFolder, const String& title, Url& chosen)
{
    std::vector<Url> folders;
    // The empty type list means that no filter is added to the folder dialog.
    if (!choose(IFileSelector::kSelectFolder, {}, initialFolder, String(), title, folders))
        return false;
    chosen = folders.front();
    return true;
}

} // namespace Zyk
