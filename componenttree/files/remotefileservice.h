// RemoteFileService: the device side of the remote file commands, serving the files of one
// folder. A server's event handler hands it the FR requests and the FD and FA packets it
// receives; it answers "List", "Retr", "ZRtr", "Dele" and "Rena" with FD blocks, takes the
// blocks of "Stor" and "ZStr" and ends each with a closing FD (status 0 stored, 2 failed).
//
// Every requested path is resolved below the folder: a path with "..", an empty or "."
// segment, a leading "/" (absolute) or a NUL inside its field is refused with status 3, and so
// is one that meets a symbolic link: the folder stays open, and each request opens its path
// one segment at a time from it without following links (confinedpath.h), so a link, even one
// made between two requests, never leads out. Listings leave links out. A rename's new name
// must be a plain item name (RemoteFileClient::isPlainItemName), else it is refused with
// status 3: a separator, "." or ".." would move the item elsewhere. An upload is written
// into a temporary file beside its target and replaces the target only when the last block
// arrived whole; then the stored handler, when set, hears of it (a device whose folder holds
// one file per slot drops the slot's other file).
//
// Owned by the server that uses it; main thread (the network library's periodic processing).
#pragma once

#include "framework/core/files/url.h"
#include "platform/base/istream.h"
#include "platform/qxnet/packet.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace Vantorin::QX
{

class RemoteFileService
{
public:
    // folder: the folder whose files are served; when it cannot be opened, every request
    // fails with status 2.
    explicit RemoteFileService(const Zyk::IUrl& folder);
    ~RemoteFileService();
    RemoteFileService(const RemoteFileService&) = delete;
    RemoteFileService& operator=(const RemoteFileService&) = delete;

    // The id of the server whose requests this service answers: the source of its blocks.
    void setServerId(int32 id) { serverId = id; }
    // A compressed upload stops with status 2 once it would inflate past this many bytes.
    void setMaxStoredBytes(Zyk::int64 bytes) { maxStoredBytes = bytes; }
    // Called after an upload replaced its target, with the folder that holds it (open for the
    // call only) and its name there.
    using StoredHandler = std::function<void(int folder, const std::string& name)>;
    void setStoredHandler(StoredHandler handler) { onStored = std::move(handler); }

    // An FR packet addressed to the server.
    void onFileRequest(const FileRequestPacket& request);
    // An FD block of an upload or an FA from the requester; false for a packet of no transfer
    // of this service.
    bool handlePacket(const Packet& packet);
    // Sends the next blocks of the running downloads, kBlocksPerPass of each at most; true while
    // blocks remain to be sent.
    bool process();
    // Ends the requester's transfers without answering (it unsubscribed or timed out).
    void clientGone(int32 clientId);
    int32 countTransfers() const { return int32(transfers.size()); }

    static constexpr int32 kBlocksPerPass = 64;

private:
    struct Transfer;
    using Key = std::pair<int32, uint32>; // requester id, transfer id

    int rootDescriptor = -1; // the served folder, open for the service's life
    int32 serverId = 0;
    Zyk::int64 maxStoredBytes;
    std::map<Key, std::unique_ptr<Transfer>> transfers;
    StoredHandler onStored;

    void reply(const Key& key, uint16 status, uint32 totalSize = 0);
    void startDownload(const Key& key, Zyk::IStream* stream, bool compressed);
    uint16 startUpload(const Key& key, std::string_view path, bool compressed);
    uint16 retrieve(const Key& key, std::string_view path, bool compressed);
    uint16 listFolder(const Key& key, std::string_view path);
    uint16 removeItem(std::string_view path) const;
    uint16 renameItem(std::string_view path, const FileRequestPacket& request) const;
    void takeUploadBlock(const Key& key, const FileDataPacket& block);
    bool sendBlocks(const Key& key, Transfer& transfer);
};

} // namespace Vantorin::QX
