/*
 * Keeps one entry per running transfer in a map keyed by transfer id. startTransfer creates the
 * entry and sends the request, handlePacket feeds it the server's blocks, and process streams
 * upload blocks and drops silent entries. An entry ends through fail or finish, which erase it
 * before they call the listener, so a listener that calls back in finds the transfer gone.
 * Listener calls can change the map, so code that needs an entry after one looks it up again.
 */
#include "platform/qxnet/filetransfermanager.h"

#include "platform/qxnet/socketio.h"

#include <cstring>
#include <vector>

namespace Vantorin::QX
{

FileTransferManager& FileTransferManager::instance()
{
    static FileTransferManager* manager = new FileTransferManager;
    return *manager;
}

tresult FileTransferManager::startTransfer(const FileRequestPacket* request, IFileTransferListener* listener,
                                           int32 direction)
{
    if (!request || !listener || request->code != kFileRequest || request->size != sizeof(FileRequestPacket))
        return Zyk::kResultFailed;
    // The caller's request is const, so the transfer id is written into a copy.
    FileRequestPacket copy;
    std::memcpy(static_cast<void*>(&copy), request, sizeof(copy));
    uint32 transferId = nextTransferId++;
    // After 4294967295 the counter wraps to 0, which is skipped, so ids go on from 1.
    if (nextTransferId == 0)
        nextTransferId = 1;
    copy.transferId = transferId;

    // Entered before the send, so that a failed send can end the transfer through fail like any
    // later failure.
    Transfer& transfer = transfers[transferId];
    transfer.listener = listener;
    transfer.direction = direction == kTransferToDevice ? kTransferToDevice : kTransferFromDevice;
    transfer.clientId = copy.sourceId;
    transfer.serverId = copy.destinationId;
    transfer.lastActivity = monotonicMs();
    if (QXGetNetworkManager()->send(&copy, kSendReliable) != Zyk::kResultOk)
    {
        fail(transferId, false);
        return Zyk::kResultOk; // the listener has heard the failure through finished
    }
    return Zyk::kResultOk;
}

tresult FileTransferManager::handlePacket(void* /*context*/, const Packet* packet)
{
    if (!packet)
        return Zyk::kResultFailed;
    if ((packet->code == kFileAbort && packet->size != sizeof(FileAbortPacket)) ||
        (packet->code == kFileData && packet->size != sizeof(FileDataPacket)))
        return kResultBadPacket;
    if (packet->code == kFileAbort)
    {
        const auto* abort = static_cast<const FileAbortPacket*>(packet);
        auto it = transfers.find(abort->transferId);
        if (it == transfers.end() || it->second.serverId != packet->sourceId)
            return Zyk::kResultFalse;
        // No abort goes back to the server that has just sent one.
        fail(abort->transferId, false);
        return Zyk::kResultOk;
    }
    if (packet->code != kFileData)
        return Zyk::kResultFalse; // not a transfer's packet
    const auto* block = static_cast<const FileDataPacket*>(packet);
    auto it = transfers.find(block->transferId);
    // Blocks count only from the server the request went to, for the client that asked.
    if (it == transfers.end() || it->second.serverId != packet->sourceId ||
        it->second.clientId != packet->destinationId)
        return Zyk::kResultFalse;
    it->second.lastActivity = monotonicMs();
    // The listener gets a copy whose length has passed through usableLength, not the length as the
    // peer wrote it.
    FileDataPacket checked;
    std::memcpy(static_cast<void*>(&checked), block, sizeof(checked));
    checked.length = uint16(checked.usableLength());
    // The listener may cancel inside takeBlock, which would invalidate the iterator. From here on
    // the transfer is named by id only, and fail and finish ignore an id that is gone.
    bool taken = it->second.listener->takeBlock(&checked);
    if (!taken)
    {
        fail(block->transferId, true);
        return Zyk::kResultOk;
    }
    if (block->status != kFileMoreBlocks)
        finish(block->transferId);
    return Zyk::kResultOk;
}

tresult FileTransferManager::cancelTransfer(IFileTransferListener* listener)
{
    for (auto& [id, transfer] : transfers)
    {
        if (transfer.listener == listener)
        {
            // fail erases the entry the loop stands on, so the loop must end here. One call ends
            // one transfer of the listener.
            fail(id, true);
            return Zyk::kResultOk;
        }
    }
    return Zyk::kResultFalse;
}

tresult FileTransferManager::clientGone(int32 clientId, bool /*timedOut*/)
{
    // Collected first, because fail erases from the map that the loop walks.
    std::vector<uint32> ids;
    for (const auto& [id, transfer] : transfers)
        if (transfer.clientId == clientId)
            ids.push_back(id);
    for (uint32 id : ids)
        fail(id, false);
    return Zyk::kResultOk;
}

void FileTransferManager::process(Zyk::int64 now, int32 silenceMs)
{
    std::vector<uint32> silent;
    std::vector<uint32> uploads;
    for (const auto& [id, transfer] : transfers)
    {
        // The limit itself still passes: with silenceMs 10000, a transfer last active at 5000 is
        // dropped from 15001 on. Blocks sent by an upload count as activity too.
        if (now - transfer.lastActivity > silenceMs)
            silent.push_back(id);
        else if (transfer.direction == kTransferToDevice && !transfer.uploadSent)
            uploads.push_back(id);
    }
    for (uint32 id : silent)
        fail(id, true);
    for (uint32 id : uploads)
    {
        for (int i = 0; i < kUploadBlocksPerPass; i++)
        {
            // The id may be gone before its first block, since a listener called earlier in this
            // pass can have cancelled it.
            auto it = transfers.find(id);
            if (it == transfers.end() || it->second.uploadSent)
                break;
            Transfer& transfer = it->second;
            FileDataPacket block;
            block.init();
            block.transferId = id;
            block.offset = transfer.offset;
            block.sourceId = transfer.clientId;
            block.destinationId = transfer.serverId;
            if (!transfer.listener->fillBlock(&block))
            {
                fail(id, true);
                break;
            }
            // The listener may have been cancelled from inside fillBlock.
            it = transfers.find(id);
            if (it == transfers.end())
                break;
            // Set after fillBlock, so that code, size and length hold whatever the listener wrote
            // into the record.
            block.code = kFileData;
            block.size = sizeof(FileDataPacket);
            block.length = uint16(block.usableLength());
            // The next block starts where this one ends: 100 usable bytes at offset 400 make the
            // next offset 500.
            it->second.offset += block.length;
            it->second.lastActivity = now;
            if (block.status != kFileMoreBlocks)
                it->second.uploadSent = true; // the server's closing block ends it
            // Back to back: the pass's blocks go out in a few writes, not one each.
            if (QXGetNetworkManager()->send(&block, kSendBulk) != Zyk::kResultOk)
            {
                fail(id, false);
                break;
            }
        }
    }
}

void FileTransferManager::sendAbort(const Transfer& transfer, uint32 transferId)
{
    FileAbortPacket abort;
    abort.init(transferId, kFileError);
    abort.sourceId = transfer.clientId;
    abort.destinationId = transfer.serverId;
    QXGetNetworkManager()->send(&abort, kSendReliable);
}

void FileTransferManager::fail(uint32 transferId, bool abort)
{
    auto it = transfers.find(transferId);
    if (it == transfers.end())
        return;
    // Copied, because erase destroys the entry while its ids, offset and listener are still
    // needed.
    Transfer transfer = it->second;
    transfers.erase(it);
    if (abort)
        sendAbort(transfer, transferId);
    FileDataPacket block;
    block.init();
    block.transferId = transferId;
    block.offset = transfer.offset;
    block.status = kFileError;
    transfer.listener->takeBlock(&block);
    transfer.listener->finished();
}

void FileTransferManager::finish(uint32 transferId)
{
    auto it = transfers.find(transferId);
    if (it == transfers.end())
        return;
    IFileTransferListener* listener = it->second.listener;
    transfers.erase(it);
    listener->finished();
}

} // namespace Vantorin::QX
