// Runs file transfers for the clients of this process: sends the request, streams the blocks
// of an upload, hands the blocks of a download to the listener and ends every transfer exactly
// once with the listener's finished. Main thread only (packets reach it from the clients'
// event handlers during periodic processing).
#pragma once

#include "platform/qxnet/qxnet.h"

#include <map>

namespace Vantorin::QX
{

class FileTransferManager : public IFileTransferManager
{
public:
    // Never destroyed, like the network manager that calls it.
    static FileTransferManager& instance();

    // kResultFalse for a packet of no transfer of this process, kResultBadPacket for an FA or
    // FD record of the wrong size.
    tresult handlePacket(void* context, const Packet* packet) override;
    tresult startTransfer(const FileRequestPacket* request, IFileTransferListener* listener,
                          int32 direction) override;
    tresult cancelTransfer(IFileTransferListener* listener) override;
    tresult clientGone(int32 clientId, bool timedOut) override;

    // From periodic processing: streams upload blocks and ends silent transfers.
    void process(Zyk::int64 now, int32 silenceMs);

    static constexpr int kUploadBlocksPerPass = 16;

private:
    struct Transfer
    {
        IFileTransferListener* listener = nullptr;
        int32 direction = kTransferFromDevice;
        int32 clientId = 0;
        int32 serverId = 0;
        bool uploadSent = false;
        uint32 offset = 0;
        Zyk::int64 lastActivity = 0;
    };
    std::map<uint32, Transfer> transfers;
    uint32 nextTransferId = 1;

    // Removes the transfer, tells the listener a failing status, then finished.
    void fail(uint32 transferId, bool sendAbort);
    void finish(uint32 transferId);
    void sendAbort(const Transfer& transfer, uint32 transferId);
};

} // namespace Vantorin::QX
