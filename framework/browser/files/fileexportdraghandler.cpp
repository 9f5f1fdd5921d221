#include "framework/browser/files/fileexportdraghandler.h"

#include "framework/browser/files/filedraghandler.h"
#include "framework/browser/files/fileexporter.h"
#include "framework/browser/nodes/filenodes.h"
#include "framework/core/files/filetype.h"
#include "framework/core/text/localstring.h"
#include "framework/module/tasks/filetask.h"

namespace Zyk
{

ZYK_BEGIN_LOCAL_STRINGS("FileExport")
static LocalString kDownload("Download");
static LocalString kDownloadTo("Download to \"%(1)\"");
static LocalString kExport("Export");
static LocalString kExportTo("Export to \"%(1)\"");
ZYK_END_LOCAL_STRINGS

ZYK_DEFINE_CLASS_ABSTRACT(FileExportDraghandler, DragHandler)

FileExportDraghandler::FileExportDraghandler(IView* view, Browser* browser)
    : DragHandler(view), browser(browser)
{
}

bool FileExportDraghandler::prepare(IUnknown* data)
{
    UnknownPtr<IDragSession> session{data};
    for (int32 i = 0; session && i < session->countItems(); ++i)
        if (UnknownPtr<IExportItem> item{session->getItem(i)})
        {
            remote |= item->isRemote();
            exportItems.emplace_back(item.get());
        }
    return !exportItems.empty();
}

std::vector<String> FileExportDraghandler::getSpriteLines() const
{
    std::vector<String> lines{remote ? kDownload.getText() : kExport.getText()};
    for (const SharedPtr<IExportItem>& item : exportItems)
    {
        String name;
        FileType type;
        if (!item->getName(name) || !item->getFileType(type))
            continue; // the exporter leaves it out too
        const String extension = String(".").append(type.getExtension());
        const bool hasIt = name.length() >= extension.length() &&
                           name.subString(name.length() - extension.length()).compare(extension, false) == 0;
        lines.push_back(hasIt || type.getExtension().isEmpty() ? name : name.append(extension));
    }
    return lines;
}

bool FileExportDraghandler::setTarget(DirectoryNode& node)
{
    Url folder;
    targetOfStep = node.getUrl(folder) && FileDraghandler::isDropFolder(folder);
    targetFolder = targetOfStep ? folder : Url();
    return targetOfStep;
}

String FileExportDraghandler::getTargetText() const
{
    if (targetFolder.isEmpty())
        return remote ? kDownload.getText() : kExport.getText();
    return formatWithItemName(remote ? kDownloadTo.getText() : kExportTo.getText(), targetFolder);
}

int32 FileExportDraghandler::decideResult() const
{
    return targetOfStep && !exportItems.empty() ? IDragSession::kDropCopy : IDragSession::kDropNone;
}

bool FileExportDraghandler::dragOver(const GUIDragEvent& event)
{
    const int32 result = decideResult();
    targetOfStep = false;
    if (event.session)
        event.session->setResult(result);
    DragHandler::dragOver(event);
    return result != IDragSession::kDropNone;
}

bool FileExportDraghandler::dragLeave(const GUIDragEvent& event)
{
    targetOfStep = false;
    return DragHandler::dragLeave(event);
}

bool FileExportDraghandler::drop(const GUIDragEvent& event)
{
    const int32 result = decideResult();
    targetOfStep = false;
    DragHandler::drop(event);
    if (result == IDragSession::kDropNone)
        return false;
    auto exporter = makeShared<FileExporter>(targetFolder);
    for (const SharedPtr<IExportItem>& item : exportItems)
        exporter->addItem(*item);
    return exporter->run(String());
}

} // namespace Zyk
