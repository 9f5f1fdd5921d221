/*
 * Turns export items into files in two stages: addItem settles each destination from folder, name
 * and type, and run then works through the queued tasks. Within a task the created flag links the
 * steps: run sets it by comparing the disk before and after the export, and removeCreated deletes
 * only while it is set. For a remote item the flag stays false, so no clean-up is tried for it.
 */
#include "framework/browser/files/fileexporter.h"

#include "framework/browser/files/fileoperation.h"
#include "framework/core/containers/iterator.h"
#include "framework/core/files/filetype.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/text/localstring.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/ifiletyperegistry.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

ZYK_BEGIN_LOCAL_STRINGS("FileExporter")
static LocalString kExported("Exported");
static LocalString kExporting("Exporting");
static LocalString kExportingItem("Exporting %(1)");
ZYK_END_LOCAL_STRINGS

namespace
{

// An empty URL counts as not existing and never reaches the file system.
bool exists(const IUrl& url)
{
    return !url.isEmpty() && GetFileSystem().fileExists(NativeUrl(url));
}

} // namespace

FileExporter::FileExporter(const IUrl& targetFolder) : targetFolder(targetFolder) {}

bool FileExporter::addItem(IExportItem& item)
{
    String name;
    FileType type;
    if (!item.getName(name) || !item.getFileType(type))
        return false;
    if (name.isEmpty())
        name = kExported.getText();
    Url destination(targetFolder);
    // The name has to be in the URL before the registry lookup below, which judges the extension
    // of the whole destination.
    destination.descend(LegalFileName(name), IUrl::kFile);
    // The export's extension takes the place of one the registry knows ("take1.txt" becomes
    // "take1.wav") and follows any other ("v1.2" becomes "v1.2.wav").
    const bool replace = GetFileTypeRegistry().findForUrl(NativeUrl(destination)) != nullptr;
    destination.setFileType(type, replace);
    addTask(new ExportTask(item, destination));
    return true;
}

bool FileExporter::run(const String& title)
{
    return TaskList::run(title.isEmpty() ? kExporting.getText() : title);
}

std::vector<Url> FileExporter::getResults() const
{
    return getDestinations(*this);
}

ExportTask::ExportTask(IExportItem& item, const IUrl& destination) : item(&item), remote(item.isRemote())
{
    setDestinationUrl(destination);
}

void ExportTask::getDescription(String& text) const
{
    text = formatWithItemName(kExportingItem.getText(), getDestinationUrl());
}

bool ExportTask::prepare()
{
    return makeDestinationUnique();
}

bool ExportTask::run(IProgressNotify* progress)
{
    // Whatever was there before is the user's: only a file that appears through this export
    // may be taken away again.
    const bool existed = exists(getDestinationUrl());
    const bool succeeded = item->exportTo(getDestinationUrl(), progress) == kResultOk;
    // Looked up whatever the export answered, so a partial file counts too: nothing there before,
    // a file there now and a failed result give created = true, and the next step removes it.
    created = !remote && !existed && exists(getDestinationUrl());
    if (!succeeded)
        removeCreated();
    return succeeded;
}

void ExportTask::onRunCompleted()
{
    if (getState() == kSucceeded && !remote)
        signalFileSystem("FileCreated", getDestinationUrl());
}

void ExportTask::onRunCanceled()
{
    removeCreated();
}

void ExportTask::removeCreated()
{
    // The flag is cleared only when the removal worked. After a failed removal a later
    // onRunCanceled tries again; after a successful one it does nothing.
    if (created && GetFileSystem().removeFile(NativeUrl(getDestinationUrl()), 0) == kResultOk)
        created = false;
}

} // namespace Zyk
