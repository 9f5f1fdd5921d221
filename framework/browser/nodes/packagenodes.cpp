#include "framework/browser/nodes/packagenodes.h"

#include "framework/browser/files/fileoperation.h"
#include "framework/browser/files/volumeinfo.h"
#include "framework/components/application/alert.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/text/localstring.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zyksystem/ipackagefile.h"
#include "platform/zyksystem/iplugininstance.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/iprogressnotify.h"
#include "platform/zyksystem/zyksystem.h"

#include <cstring>
#include <vector>

namespace Zyk
{

ZYK_BEGIN_LOCAL_STRINGS("Browser")
static LocalString kExtractHere("Extract Here");
static LocalString kNotExtracted("Some files could not be extracted.");
ZYK_END_LOCAL_STRINGS

ZYK_DEFINE_CLASS(PackageNode, DirectoryNode)

namespace
{

// The framework's progress window for the extraction, begun; ended and released on leaving.
class ExtractProgress
{
public:
    ExtractProgress()
    {
        void* object = nullptr;
        if (GetPlugInManager().createInstance(kProgressNotifyClassID, IProgressNotify::iid, &object) !=
            kResultOk)
            return;
        progress = static_cast<IProgressNotify*>(object);
        progress->setTitle(kExtractHere.getText());
        progress->beginProgress();
    }
    ~ExtractProgress() { end(); }
    ExtractProgress(const ExtractProgress&) = delete;
    ExtractProgress& operator=(const ExtractProgress&) = delete;

    IProgressNotify* get() const { return progress; }
    void end()
    {
        if (!progress)
            return;
        progress->endProgress();
        GetPlugInManager().releaseInstance(progress);
        progress = nullptr;
    }

private:
    IProgressNotify* progress = nullptr;
};

} // namespace

PackageNode::PackageNode(const IUrl* url, BrowserNode* parent, IUrlFilter* filter)
    : DirectoryNode(url, parent, filter)
{
    flags = kCanShowInExplorer | kOpenWithMode4 | kCanRenameAndDelete;
}

bool PackageNode::openNode()
{
    return extractHere(false) || FileNode::openNode();
}

bool PackageNode::interpretCommand(const CommandMsg& command, Container* context)
{
    if (std::strcmp(command.category.str(), "Browser") == 0 &&
        std::strcmp(command.name.str(), "Extract Here") == 0)
        return extractHere(command.checkOnly());
    return DirectoryNode::interpretCommand(command, context);
}

bool PackageNode::extractHere(bool checkOnly)
{
    if ((flags & kCanExtractPackage) == 0 || url.isEmpty())
        return false;
    Url parentFolder(url);
    if (!parentFolder.ascend())
        return false;
    if (isWriteProtected(parentFolder))
        return false;
    if (checkOnly)
        return true;

    // Members whose names would leave the package are set aside by the package layer, so the
    // rest can still be extracted; they are named below.
    IPackageFile* opened = nullptr;
    if (OpenPackageFile(&opened, NativeUrl(url), IPackageFile::kExtract, nullptr) != kResultOk)
        return true;
    auto package = SharedPtr<IPackageFile>::adopt(opened);

    String name;
    url.getName(name, false);
    Url target(parentFolder);
    target.descend(LegalFileName(name), IUrl::kFolder);
    if (!target.makeUnique())
        return true;

    ExtractProgress progress;
    const int32 written = package->extractContents(NativeUrl(target), progress.get());
    progress.end();
    if (written > 0)
        signalFileSystem("FileCreated", target);

    if (const int32 count = package->countRefusedMembers(); count > 0)
    {
        String message(kNotExtracted.getText());
        std::vector<char> buffer(4096);
        for (int32 i = 0; i < count; ++i)
            if (package->getRefusedMemberName(i, buffer.data(), int32(buffer.size())))
                message.append(String("\n")).append(String::fromUTF8(buffer.data()));
        Alert::error(message);
    }
    return true;
}

} // namespace Zyk
