#include "framework/components/options/fileselection.h"

#include "framework/core/files/filetype.h"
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

constexpr int32 kPathBytes = 4096;

} // namespace

bool FileSelection::choose(int32 mode, const FileType& type, const String& proposedName, const String& title,
                           Url& chosen)
{
    IFileSelector* created = nullptr;
    if (GetPlugInManager().createInstance(kFileSelectorClassID, IFileSelector::iid,
                                          reinterpret_cast<void**>(&created)) != kResultOk ||
        !created)
        return false;
    auto selector = SharedPtr<IFileSelector>::adopt(created);
    const MutableCString description(type.getDescription(), kEncodingUTF8);
    const MutableCString extension(type.getExtension(), kEncodingUTF8);
    const MutableCString mimeType(type.getMimeType(), kEncodingUTF8);
    FileTypeInfo info;
    info.description = description.str() ? description.str() : "";
    info.extension = extension.str() ? extension.str() : "";
    info.mimeType = mimeType.str() ? mimeType.str() : "";
    info.macType = type.getMacType();
    info.macCreator = type.getMacCreator();
    selector->addFilter(info);
    if (!proposedName.isEmpty())
        selector->setFileName(proposedName.getTextObject()->getText());
    if (!selector->run(mode, title.getTextObject()->getText()) || selector->countPaths() < 1)
        return false;
    std::vector<char> path(kPathBytes);
    if (selector->getPath(0, path.data(), int32(path.size())) != kResultOk)
        return false;
    const String native = String::fromUTF8(path.data());
    chosen.fromNativePath(native.getTextObject()->getText(), Url::kFile);
    return true;
}

} // namespace Zyk
