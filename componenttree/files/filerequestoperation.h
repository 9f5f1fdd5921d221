// FileRequestOperation: one remote file transfer as an asynchronous operation. It is the
// transfer listener that the network library's file-transfer manager calls with the blocks, and
// reports progress and the outcome: completed when every block was taken and the last status was
// 0, failed on a refusal, an error or a bad block, canceled after cancel.
//
// RemoteFileClient makes it and starts it. While the transfer runs the manager holds the
// listener, so the operation holds a reference on itself until the manager's finished: whoever
// drops theirs during a transfer leaves no dangling listener behind. Main thread only.
#pragma once

#include "componenttree/files/fileblocks.h"
#include "framework/core/messaging/asyncoperation.h"
#include "platform/qxnet/qxnet.h"

#include <memory>

namespace Zyk
{
struct IProgressNotify;
}

namespace Vantorin::QX
{

class ZlibTransformStream;

class FileRequestOperation : public Zyk::AsyncOperation, public IFileTransferListener
{
    ZYK_DECLARE_CLASS(FileRequestOperation, AsyncOperation)
public:
    // direction: kTransferFromDevice (data comes from the device, or none flows) or
    // kTransferToDevice. A stream becomes the block sink (from the device) or source (to it)
    // and, at once, the result.
    explicit FileRequestOperation(int32 direction = kTransferFromDevice, Zyk::IStream* stream = nullptr);
    FileRequestOperation(const FileRequestOperation&) = delete;
    FileRequestOperation& operator=(const FileRequestOperation&) = delete;

    // Hands the request to the file-transfer manager and moves to started; false (and failed)
    // when the manager refuses it.
    bool start(const FileRequestPacket& request);
    // Not owned; null stops the reports.
    void setProgress(Zyk::IProgressNotify* progress) { progressReceiver = progress; }
    // Frees the block source or sink (and so the stream) and clears the result.
    void detachStream();
    uint16 getLastStatus() const { return lastStatus; }
    // A compressed download: the transfer completes only when this stream saw the end of its
    // zlib stream, so a cut-off download is not taken for a whole one.
    void setInflater(ZlibTransformStream* stream);

    // While started: the manager cancels the transfer (sending FA), then the state becomes
    // canceled. A finished operation is not changed.
    void cancel() override;

    // IFileTransferListener, called by the file-transfer manager.
    bool fillBlock(FileDataPacket* block) override;
    bool takeBlock(const FileDataPacket* block) override;
    void finished() override;

private:
    int32 direction;
    uint16 lastStatus = kFileLastBlock;
    bool allOk = true;
    bool sizeAnnounced = false;
    bool canceling = false;
    std::unique_ptr<FileBlockSource> source;
    std::unique_ptr<FileBlockSink> sink;
    Zyk::SharedPtr<ZlibTransformStream> inflater;
    Zyk::IProgressNotify* progressReceiver = nullptr;
    // The reference the running transfer holds, dropped by finished.
    Zyk::SharedPtr<FileRequestOperation> transferHold;

    void afterBlock(bool result, const FileDataPacket& block);
    void reportProgress(const FileDataPacket& block);
    Zyk::IStream* localStream() const;
};

} // namespace Vantorin::QX
