/*
 * Runs one remote file command as a task. prepare() opens the local stream and starts the
 * operation kept in pending; then either run() waits for it in a loop or start() returns an
 * operation that onCompletion() ends later. Both ways lead through finish(), which moves a
 * completed download onto its destination and drops the operation of any other outcome. A
 * non-empty partialUrl means that a temporary file exists and still has to be renamed or removed.
 */
#include "componenttree/files/remotefiletask.h"

#include "componenttree/files/filerequestoperation.h"
#include "componenttree/files/remotefileclient.h"
#include "framework/core/files/nativeurl.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/iprogressnotify.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istring.h"

#include <unistd.h>

namespace Vantorin::QX
{

ZYK_DEFINE_CLASS_HIDDEN(RemoteFileTask, FileTask)

namespace
{

// How long one wait for the network lasts before the main loop and the cancel answer are
// looked at again.
constexpr Zyk::int32 kWaitSliceMs = 10;

// Handles what is already there, waits for new events for at most one slice, then handles what
// came in. The pump keeps the main loop served while run() blocks its caller.
void waitForNetwork()
{
    INetworkManager* manager = QXGetNetworkManager();
    manager->processPeriodic();
    manager->waitForEvents(kWaitSliceMs);
    manager->processPeriodic();
    Zyk::GetMainLoop().pump(0);
}

// A name of its own beside the destination for each download of this process.
Zyk::String partialName(const Zyk::IUrl& destination)
{
    // With process id 4242, the third download to "a.wav" gets ".a.wav.4242-3.part".
    static Zyk::uint32 counter = 0;
    Zyk::String name;
    destination.getName(name, true);
    Zyk::String text(".");
    text.append(name).append(".");
    text.appendIntValue(Zyk::int64(getpid())).append("-");
    text.appendIntValue(Zyk::int64(++counter)).append(".part");
    return text;
}

} // namespace

RemoteFileTask::RemoteFileTask(Zyk::uint32 command, Zyk::int32 clientId)
    : command(command), clientId(clientId)
{
}

RemoteFileTask::~RemoteFileTask()
{
    // The transfer is stopped first, so that it no longer writes when its temporary file is
    // removed.
    cancel();
    discardPartialFile();
}

Zyk::tresult RemoteFileTask::queryInterface(const Zyk::UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IAsyncCompletionHandler, iid, object)
    return FileTask::queryInterface(iid, object);
}

bool RemoteFileTask::isDownload() const
{
    return command == kFileCommandRetrieve || command == kFileCommandRetrieveZipped;
}

bool RemoteFileTask::isUpload() const
{
    return command == kFileCommandStore || command == kFileCommandStoreZipped;
}

void RemoteFileTask::getDescription(Zyk::String& text) const
{
    if (isUpload())
        getDestinationUrl().getName(text, true);
    else
        text = getSourceUrl().getPath();
}

// Creates the temporary file in the destination's folder, which lets finish() replace the
// destination by a rename. partialUrl is set only after the file could be opened.
bool RemoteFileTask::openPartialFile()
{
    discardPartialFile();
    Zyk::Url partial(getDestinationUrl());
    partial.setName(partialName(getDestinationUrl()), Zyk::IUrl::kFile);
    localStream = Zyk::SharedPtr<Zyk::IStream>::adopt(
        Zyk::GetFileSystem().openStream(Zyk::NativeUrl(partial), Zyk::IFileSystem::kOpenModeCreate));
    if (!localStream)
        return false;
    partialUrl.assign(partial);
    return true;
}

void RemoteFileTask::discardPartialFile()
{
    if (partialUrl.isEmpty())
        return;
    // Releases the task's hold on the stream before the file is removed.
    localStream = nullptr;
    Zyk::GetFileSystem().removeFile(Zyk::NativeUrl(partialUrl), 0);
    partialUrl.assign(Zyk::Url::getEmpty());
}

// The client is only needed to start the command; the operation it returns carries the transfer
// on. A null operation makes the result false.
bool RemoteFileTask::prepare()
{
    RemoteFileClient client(clientId);
    Zyk::SharedPtr<FileRequestOperation> operation;
    if (command == kFileCommandDelete)
        operation = client.remove(getSourceUrl());
    else if (command == kFileCommandList)
        operation = client.list(getSourceUrl());
    else if (command == kFileCommandRename)
    {
        Zyk::String newName;
        // For a rename only the destination's file name counts; its folder is ignored.
        getDestinationUrl().getName(newName, true);
        operation = client.rename(getSourceUrl(), newName);
    }
    else if (isDownload())
    {
        if (!openPartialFile())
            return false;
        operation = client.download(*localStream, getSourceUrl(), command == kFileCommandRetrieveZipped);
    }
    else if (isUpload())
    {
        localStream = Zyk::SharedPtr<Zyk::IStream>::adopt(
            Zyk::GetFileSystem().openStream(Zyk::NativeUrl(getSourceUrl()), Zyk::IFileSystem::kOpenModeRead));
        if (!localStream)
            return false;
        operation = client.upload(*localStream, getDestinationUrl(), command == kFileCommandStoreZipped);
    }
    pending = operation;
    return bool(pending);
}

bool RemoteFileTask::run(Zyk::IProgressNotify* progress)
{
    if (!pending || !progress)
        return false;
    // Shows activity without a figure until the operation reports progress itself.
    progress->updateProgress(-1, Zyk::IProgressNotify::kIndeterminate);
    pending->setProgress(progress);
    while (pending->getState() == Zyk::IAsyncInfo::kStarted)
    {
        if (progress->isCanceled())
        {
            pending->cancel();
            break;
        }
        waitForNetwork();
    }
    // The operation can outlive this call, while the progress object belongs to the caller.
    pending->setProgress(nullptr);
    bool completed = pending->getState() == Zyk::IAsyncInfo::kCompleted;
    finish();
    return completed;
}

Zyk::IAsyncOperation* RemoteFileTask::start()
{
    if (!pending)
        return nullptr;
    ownOperation = Zyk::makeShared<Zyk::AsyncOperation>();
    ownOperation->setState(Zyk::IAsyncInfo::kStarted);
    // Keeps the operation alive through the next call: if the transfer has already ended,
    // onCompletion moves ownOperation away before there is anything to return.
    Zyk::SharedPtr<Zyk::AsyncOperation> result = ownOperation;
    // A transfer that has ended already calls back at once.
    pending->setCompletionHandler(this);
    return Zyk::SharedPtr<Zyk::IAsyncOperation>(result.get()).detach();
}

void RemoteFileTask::onCompletion(Zyk::IAsyncOperation* operation)
{
    // Ignores a call for an operation that is no longer the current one.
    if (!pending || operation != static_cast<Zyk::IAsyncOperation*>(pending.get()))
        return;
    // The operation's call holds this handler until it returns.
    Zyk::SharedPtr<FileRequestOperation> transfer = pending;
    transfer->setCompletionHandler(nullptr);
    finish();
    // The state is read after finish(), which can turn a completed download into a failed one.
    // Moving ownOperation out first leaves the member empty for whatever the state change sets
    // off.
    if (auto own = std::move(ownOperation))
        own->setState(transfer->getState());
}

// A completed transfer stays in pending so that getResult() can still read it. On any other
// outcome the operation, the stream and the temporary file are all let go.
void RemoteFileTask::finish()
{
    if (pending && pending->getState() == Zyk::IAsyncInfo::kCompleted)
    {
        // Without a temporary file there is nothing to move into place, as for an upload or a
        // listing.
        if (partialUrl.isEmpty())
            return;
        // A stream without the file interface has nothing to sync and goes straight to the rename.
        Zyk::UnknownPtr<Zyk::IFileStream> file(localStream.get());
        Zyk::String name;
        getDestinationUrl().getName(name, true);
        Zyk::MutableCString utf8(name, Zyk::kEncodingUTF8);
        if ((!file || file->sync() == Zyk::kResultOk) &&
            Zyk::GetFileSystem().renameFile(Zyk::NativeUrl(partialUrl), utf8.str(),
                                            Zyk::IFileSystem::kReplaceExisting) == Zyk::kResultOk)
        {
            // The file now bears the destination's name; an emptied URL keeps the destructor from
            // trying to remove the temporary one.
            partialUrl.assign(Zyk::Url::getEmpty());
            return;
        }
        // The destination could not be replaced: the download counts as failed.
        pending->setCompletionHandler(nullptr);
        // The handler is cleared beforehand so that this state change does not call back into the
        // task.
        pending->setState(Zyk::IAsyncInfo::kFailed);
    }
    if (pending)
        pending->setCompletionHandler(nullptr);
    pending = nullptr;
    localStream = nullptr;
    discardPartialFile();
}

Zyk::Variant RemoteFileTask::getResult() const
{
    Zyk::Variant result;
    // Empty before prepare(), and again after a transfer that did not complete, because finish()
    // dropped the operation.
    if (pending)
        pending->getResult(result);
    return result;
}

void RemoteFileTask::detach()
{
    localStream = nullptr;
    if (pending)
        pending->detachStream();
}

void RemoteFileTask::cancel()
{
    // Leaves an ended transfer alone, so its final state and result stay as they are.
    if (pending && pending->getState() == Zyk::IAsyncInfo::kStarted)
        pending->cancel();
}

} // namespace Vantorin::QX
