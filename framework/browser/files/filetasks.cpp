/*
 * Carries out the single items of a batch against the file system. Copies and moves settle a free
 * destination name in prepare, which run then uses. Moves and deletes announce their changes from
 * within run, while a copy waits for onRunCompleted, since a canceled run takes it back.
 */
#include "framework/browser/files/filetasks.h"

#include "framework/browser/files/fileoperation.h"
#include "framework/browser/files/fileoperationtexts.h"
#include "framework/core/files/nativeurl.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

namespace
{

// Passes flags on unchanged, without the recursive flag removePermanently adds; the delete task
// uses it for the trash.
tresult removeItem(const IUrl& url, int32 flags)
{
    IFileSystem& files = GetFileSystem();
    return url.getType() == IUrl::kFolder ? files.removeFolder(NativeUrl(url), flags)
                                          : files.removeFile(NativeUrl(url), flags);
}

} // namespace

void CopyFileTask::getDescription(String& text) const
{
    text = formatText(FileOperationTexts::copyingFile());
}

bool CopyFileTask::prepare()
{
    return makeDestinationUnique();
}

bool CopyFileTask::run(IProgressNotify*)
{
    return GetFileSystem().copyFile(NativeUrl(getDestinationUrl()), NativeUrl(getSourceUrl()), 0) ==
           kResultOk;
}

// Holding the message back until now means that a copy undone by onRunCanceled was never
// announced.
void CopyFileTask::onRunCompleted()
{
    if (getState() == kSucceeded)
        signalFileSystem("FileCreated", getDestinationUrl());
}

void CopyFileTask::onRunCanceled()
{
    // Only a copy that succeeded is removed; its destination was made unique beforehand, so no
    // older file of that name is hit.
    if (getState() == kSucceeded)
        removePermanently(getDestinationUrl());
}

void MoveFileTask::getDescription(String& text) const
{
    text = formatText(FileOperationTexts::movingFile());
}

bool MoveFileTask::prepare()
{
    return makeDestinationUnique();
}

bool MoveFileTask::run(IProgressNotify*)
{
    // Sent before the move, so that holders can let go of the file first. If the move fails,
    // neither of the two later messages follows.
    signalFileSystem("ReleaseFile", getSourceUrl());
    if (GetFileSystem().moveFile(NativeUrl(getDestinationUrl()), NativeUrl(getSourceUrl()), 0) != kResultOk)
        return false;
    signalFileSystem("FileRemoved", getSourceUrl());
    signalFileSystem("FileCreated", getDestinationUrl());
    return true;
}

void DeleteFileTask::getDescription(String& text) const
{
    text = formatText(FileOperationTexts::deletingFile());
}

bool DeleteFileTask::run(IProgressNotify*)
{
    const Url& source = getSourceUrl();
    signalFileSystem("ReleaseFile", source);
    if (operation.getDeletesPermanently())
    {
        if (!removePermanently(source))
            return false;
    }
    else if (removeItem(source, IFileSystem::kRemoveToTrash) != kResultOk)
    {
        // A skipped item returns false just as a failed one does, and no "FileRemoved" is sent for
        // it.
        if (operation.decideAboutTrash(source) != FileOperation::kDeletePermanently)
            return false;
        if (!removePermanently(source))
            return false;
    }
    signalFileSystem("FileRemoved", source);
    return true;
}

} // namespace Zyk
