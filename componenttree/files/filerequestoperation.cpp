/*
 * Follows one file transfer from start to its final state. start hands the request to the transfer
 * manager, which then calls fillBlock for an upload or takeBlock for a download, and finished at
 * the end. Each block passes through the source or sink and then afterBlock, which records success
 * and status and reports progress. finished judges the transfer from those records, unless cancel
 * is under way and settles the state itself.
 */
#include "componenttree/files/filerequestoperation.h"

#include "componenttree/files/zlibtransformstream.h"
#include "framework/core/messaging/message.h"
#include "platform/zyksystem/iprogressnotify.h"

namespace Vantorin::QX
{

ZYK_DEFINE_CLASS_ABSTRACT(FileRequestOperation, AsyncOperation)

FileRequestOperation::FileRequestOperation(int32 direction, Zyk::IStream* stream)
    : direction(direction == kTransferToDevice ? kTransferToDevice : kTransferFromDevice)
{
    // Without a stream neither source nor sink exists, as for commands that move no file data;
    // finished then gives the integer 0 as result.
    if (!stream)
        return;
    if (this->direction == kTransferToDevice)
        source = std::make_unique<FileBlockSource>(*stream);
    else
        sink = std::make_unique<FileBlockSink>(*stream);
    setResult(Zyk::Variant::heldObject(stream));
}

void FileRequestOperation::setInflater(ZlibTransformStream* stream)
{
    inflater = Zyk::SharedPtr<ZlibTransformStream>(stream);
}

bool FileRequestOperation::start(const FileRequestPacket& request)
{
    // The manager may end the transfer inside startTransfer (a send that fails); the hold is
    // in place before it can.
    transferHold = Zyk::SharedPtr<FileRequestOperation>(this);
    // Started must be set before startTransfer, since finished may be called inside it and ignores
    // an operation in any other state.
    setState(kStarted);
    if (QXGetFileTransferManager()->startTransfer(&request, this, direction) != Zyk::kResultOk)
    {
        transferHold = nullptr;
        setState(kFailed);
        return false;
    }
    return true;
}

void FileRequestOperation::detachStream()
{
    source.reset();
    sink.reset();
    inflater = nullptr;
    close();
}

Zyk::IStream* FileRequestOperation::localStream() const
{
    if (source)
        return &source->getStream();
    if (sink)
        return &sink->getStream();
    return nullptr;
}

void FileRequestOperation::cancel()
{
    // A cancel from inside the manager's calls of this cancel (a progress report) is the same.
    if (getState() != kStarted || canceling)
        return;
    // The manager calls finished from inside cancelTransfer: that call must not settle the state.
    Zyk::SharedPtr<FileRequestOperation> self(this);
    // While this is set, finished drops transferHold and returns without touching the state; self
    // keeps the object alive until the base class has canceled it.
    canceling = true;
    QXGetFileTransferManager()->cancelTransfer(this);
    canceling = false;
    AsyncOperation::cancel();
}

bool FileRequestOperation::fillBlock(FileDataPacket* block)
{
    // A progress report may cancel, which drops the transfer's reference.
    Zyk::SharedPtr<FileRequestOperation> self(this);
    bool result = source ? source->fill(*block) : true;
    afterBlock(result, *block);
    return result;
}

bool FileRequestOperation::takeBlock(const FileDataPacket* block)
{
    Zyk::SharedPtr<FileRequestOperation> self(this);
    bool result = sink ? sink->take(*block) : true;
    afterBlock(result, *block);
    return result;
}

void FileRequestOperation::afterBlock(bool result, const FileDataPacket& block)
{
    // One failed block fails the whole transfer, even when later ones succeed. A read error of the
    // source returns true and shows in lastStatus instead.
    allOk = allOk && result;
    lastStatus = block.status;
    reportProgress(block);
}

void FileRequestOperation::reportProgress(const FileDataPacket& block)
{
    if (!progressReceiver)
        return;
    // The size goes out once, with the first block reported to a receiver, and is 0 when the block
    // gives none.
    if (!sizeAnnounced)
    {
        sizeAnnounced = true;
        Zyk::UnknownPtr<Zyk::IObserver> observer(progressReceiver);
        if (observer)
        {
            auto message =
                Zyk::makeShared<Zyk::Message>("fileSizeNotify", Zyk::Variant(Zyk::int64(block.totalSize)));
            observer->notify(static_cast<Zyk::ISubject*>(this), *message);
        }
    }
    // The offset is where the block begins, so the block at 4096 of 8192 bytes reports 0.5 and the
    // last block of a file stays below 1.
    if (block.totalSize != 0)
        progressReceiver->updateProgress(double(block.offset) / double(block.totalSize), 0);
    else
        progressReceiver->updateProgress(-1, Zyk::IProgressNotify::kIndeterminate);
}

void FileRequestOperation::finished()
{
    // The local takes over the reference, so the object outlives the state changes below even if
    // nobody else holds it.
    auto hold = std::move(transferHold);
    if (canceling || getState() != kStarted)
        return;
    // allOk and lastStatus start out as success, so a transfer that ends without any block, such
    // as a delete, counts as complete.
    bool complete = allOk && lastStatus == kFileLastBlock && (!inflater || inflater->isComplete());
    if (!complete)
    {
        setState(kFailed);
        return;
    }
    // Rewind and result come before the state change, so whoever reacts to completed can read the
    // stream from its start.
    Zyk::IStream* stream = localStream();
    if (stream && stream->isSeekable())
        stream->seek(0, Zyk::IStream::kSeekSet);
    if (!stream)
        setResult(Zyk::Variant(Zyk::int32(0)));
    setState(kCompleted);
}

} // namespace Vantorin::QX
