/*
 * Serves the files below one root folder to network clients, block by block. onFileRequest answers
 * small commands at once and turns the others into an entry of transfers, keyed by client id and
 * transfer id. From there downloads advance only when process is called, and uploads only when
 * handlePacket receives their data blocks. An entry ends with its last block, an error, an abort,
 * a repeated id or the client's leaving, and erasing it is all the cleanup needed, since
 * Transfer's destructor removes an unfinished upload's temporary file.
 */
#include "componenttree/remotefileservice.h"

#include "componenttree/fileblocks.h"
#include "componenttree/remotefileclient.h"
#include "componenttree/zlibtransformstream.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/files/nativeurl.h"
#include "platform/qxnet/qxnet.h"
#include "platform/zyksystem/confinedpath.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istring.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace Vantorin::QX
{

namespace
{

// What a stored upload may inflate to unless the owner sets a limit.
constexpr Zyk::int64 kDefaultMaxStoredBytes = Zyk::int64(1) << 30;

std::filesystem::path nativePath(const Zyk::IUrl& url)
{
    Zyk::String text;
    url.getNativePath(text);
    return std::filesystem::path(Zyk::MutableCString(text, Zyk::kEncodingUTF8).str());
}

// A text field whose bytes after the first NUL are not all NUL hides a longer name: reading
// it up to the NUL would name another item.
bool hasInnerNul(const char* field, std::size_t bytes)
{
    // No NUL at all means the name fills the whole field, so nothing can follow it.
    const char* end = static_cast<const char*>(std::memchr(field, 0, bytes));
    if (!end)
        return false;
    // The bytes a, NUL, b give true; a followed by NULs up to the end of the field gives false.
    return std::any_of(end, field + bytes, [](char c) { return c != 0; });
}

void appendJsonString(std::string& out, const std::string& text)
{
    out += '"';
    // Read as unsigned, so that the bytes of UTF-8 characters, 0x80 and above, are not taken for
    // negative values below 0x20; they are copied unchanged.
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
            (out += '\\') += char(c);
        else if (c < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            out += escaped;
        }
        else
            out += char(c);
    }
    out += '"';
}

Zyk::SharedPtr<Zyk::IStream> openFile(const Zyk::IUrl& url, Zyk::int32 mode)
{
    return Zyk::SharedPtr<Zyk::IStream>::adopt(Zyk::GetFileSystem().openStream(Zyk::NativeUrl(url), mode));
}

} // namespace

// One running download or upload: a download has a source, an upload a sink, and the other stays
// null. process and handlePacket tell the two apart by this.
struct RemoteFileService::Transfer
{
    std::unique_ptr<FileBlockSource> source; // a download
    std::unique_ptr<FileBlockSink> sink;     // an upload
    Zyk::SharedPtr<ZlibTransformStream> inflater;
    Zyk::SharedPtr<Zyk::IStream> file;
    Zyk::Url target;
    Zyk::Url partial; // an upload's temporary file until it replaced the target

    ~Transfer()
    {
        // Let go along the chain of writing: the sink writes to the inflater or the file, the
        // inflater to the file. The file's reference goes before the partial file is removed.
        sink.reset();
        inflater = nullptr;
        file = nullptr;
        if (!partial.isEmpty())
            Zyk::GetFileSystem().removeFile(Zyk::NativeUrl(partial), 0);
    }
};

RemoteFileService::RemoteFileService(const Zyk::IUrl& folder)
    : root(folder), maxStoredBytes(kDefaultMaxStoredBytes)
{
}

// Defined here because Transfer is complete only in this file. Unfinished uploads lose their
// temporary files with it.
RemoteFileService::~RemoteFileService() = default;

bool RemoteFileService::resolve(Zyk::Url& url, const FileRequestPacket& request, int32 type) const
{
    std::string_view path = request.getPath();
    // Looks at the whole field, not at path, which no longer shows what follows the first NUL.
    if (hasInnerNul(request.path, sizeof(request.path)) || !Zyk::isConfinedPath(path))
        return false;
    if (path.empty())
    {
        // An empty path names the root itself; onFileRequest accepts that only for a listing.
        url.assign(root);
        return true;
    }
    return url.resolveConfined(root, Zyk::String::fromUTF8(path.data(), int32(path.size())), type);
}

void RemoteFileService::reply(const Key& key, uint16 status, uint32 totalSize)
{
    // An answer without file data: a single block whose status says how the command ended, with
    // kFileLastBlock for success.
    FileDataPacket block;
    block.init();
    block.sourceId = serverId;
    block.destinationId = key.first;
    block.transferId = key.second;
    block.totalSize = totalSize;
    block.status = status;
    QXGetNetworkManager()->send(&block, kSendReliable);
}

void RemoteFileService::onFileRequest(const FileRequestPacket& request)
{
    Key key{request.sourceId, request.transferId};
    // Done before the request is examined, so even a refused request ends the earlier transfer
    // with its id.
    transfers.erase(key); // a repeated id starts over
    uint32 command = request.command;
    bool wantsFolder = command == kFileCommandList;
    Zyk::Url item;
    if (!resolve(item, request, wantsFolder ? Zyk::IUrl::kFolder : Zyk::IUrl::kFile) ||
        (!wantsFolder && request.getPath().empty()))
    {
        reply(key, kFileRefusedSubscribed);
        return;
    }
    switch (command)
    {
    case kFileCommandList:
        // Here kFileLastBlock only means that the listing has been queued. Its own blocks will
        // answer the client, so a reply now would end the transfer too early.
        if (uint16 status = listFolder(key, item); status != kFileLastBlock)
            reply(key, status);
        return;
    case kFileCommandRetrieve:
    case kFileCommandRetrieveZipped:
        if (auto file = openFile(item, Zyk::IFileSystem::kOpenModeRead))
            return startDownload(key, file.get(), command == kFileCommandRetrieveZipped);
        return reply(key, kFileError);
    case kFileCommandStore:
    case kFileCommandStoreZipped:
        // Success sends nothing yet; the reply comes once the last block has been stored.
        return startUpload(key, item, command == kFileCommandStoreZipped);
    case kFileCommandDelete:
        return reply(key, removeItem(item));
    case kFileCommandRename:
        return reply(key, renameItem(item, request));
    default:
        return reply(key, kFileError);
    }
}

void RemoteFileService::startDownload(const Key& key, Zyk::IStream* stream, bool compressed)
{
    auto transfer = std::make_unique<Transfer>();
    // Takes a reference of its own, since the callers drop theirs on return.
    transfer->file = Zyk::SharedPtr<Zyk::IStream>(stream);
    if (compressed)
    {
        auto deflater = ZlibTransformStream::deflating(*stream);
        transfer->source = std::make_unique<FileBlockSource>(*deflater);
    }
    else
        transfer->source = std::make_unique<FileBlockSource>(*stream);
    transfers[key] = std::move(transfer);
}

uint16 RemoteFileService::listFolder(const Key& key, const Zyk::Url& folder)
{
    std::error_code error;
    std::vector<std::filesystem::directory_entry> entries;
    for (std::filesystem::directory_iterator it(nativePath(folder), error), end; !error && it != end;
         it.increment(error))
        entries.push_back(*it);
    // An error while opening or walking the folder rejects the whole listing instead of sending
    // part of it.
    if (error)
        return kFileError;
    std::sort(entries.begin(), entries.end());
    std::string json = "{\"files\":[";
    for (const auto& entry : entries)
    {
        std::error_code ignored;
        bool isFolder = entry.is_directory(ignored);
        // A size that cannot be read comes back as the largest unsigned value, which turns into -1
        // here and is written as 0 below.
        Zyk::int64 size = isFolder ? 0 : Zyk::int64(entry.file_size(ignored));
        // Only before the first entry does the text end in '['; each later one finds the '}' of
        // its predecessor and needs a comma.
        if (json.back() != '[')
            json += ',';
        json += "{\"name\":";
        appendJsonString(json, entry.path().filename().string());
        json += ",\"title\":";
        // The title drops a file's extension but not a folder's: "b.txt" is titled "b", while a
        // folder "v1.2" keeps its full name.
        appendJsonString(json, isFolder ? entry.path().filename().string() : entry.path().stem().string());
        json +=
            ",\"size\":" + std::to_string(size < 0 ? 0 : size) + ",\"dir\":" + (isFolder ? "1" : "0") + "}";
    }
    json += "]}";
    auto listing = Zyk::makeShared<Zyk::MemoryStream>(kListingGrowBytes);
    listing->write(json.data(), Zyk::int32(json.size()));
    // Writing left the position at the end, and the download reads from the current position.
    listing->seek(0, Zyk::IStream::kSeekSet);
    startDownload(key, listing.get(), false);
    return kFileLastBlock;
}

uint16 RemoteFileService::removeItem(const Zyk::Url& item) const
{
    return Zyk::GetFileSystem().removeFile(Zyk::NativeUrl(item), 0) == Zyk::kResultOk ? kFileLastBlock
                                                                                      : kFileError;
}

uint16 RemoteFileService::renameItem(const Zyk::Url& item, const FileRequestPacket& request) const
{
    std::string_view name = request.getQuery();
    // The new name must be a single name: "b.txt" may pass, "sub/b.txt" is refused for its slash.
    // A refused name has its own status, apart from kFileError for a rename that failed.
    if (hasInnerNul(request.query, sizeof(request.query)) || name.empty() ||
        name.find('/') != std::string_view::npos || !Zyk::isConfinedPath(name))
        return kFileRefusedSubscribed;
    // A string_view need not end in a NUL, which the C string passed to renameFile must.
    std::string terminated(name);
    return Zyk::GetFileSystem().renameFile(Zyk::NativeUrl(item), terminated.c_str(), 0) == Zyk::kResultOk
               ? kFileLastBlock
               : kFileError;
}

void RemoteFileService::startUpload(const Key& key, const Zyk::Url& target, bool compressed)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->target.assign(target);
    Zyk::String name;
    target.getName(name, true);
    // An upload of "song.dat" with transfer id 7 is written to ".song.dat.upload-7" in the
    // target's folder. It has to be the same folder, because the final rename gives only a new
    // name. Until then an existing target keeps its content.
    Zyk::String partialName(".");
    partialName.append(name).append(".upload-");
    partialName.appendIntValue(Zyk::int64(key.second));
    transfer->partial.assign(target);
    transfer->partial.setName(partialName, Zyk::IUrl::kFile);
    transfer->file = openFile(transfer->partial, Zyk::IFileSystem::kOpenModeCreate);
    if (!transfer->file)
    {
        // Nothing was created, so the destructor must find no partial file to remove.
        transfer->partial.assign(Zyk::Url::getEmpty());
        return reply(key, kFileError);
    }
    if (compressed)
    {
        transfer->inflater = ZlibTransformStream::inflating(*transfer->file, maxStoredBytes);
        transfer->sink = std::make_unique<FileBlockSink>(*transfer->inflater);
    }
    else
        transfer->sink = std::make_unique<FileBlockSink>(*transfer->file);
    transfers[key] = std::move(transfer);
}

bool RemoteFileService::handlePacket(const Packet& packet)
{
    // The size is compared before the cast, so that no field is read beyond the end of a shorter
    // packet.
    if (packet.code == kFileAbort && packet.size == sizeof(FileAbortPacket))
    {
        const auto& abort = static_cast<const FileAbortPacket&>(packet);
        return transfers.erase(Key{packet.sourceId, abort.transferId}) > 0;
    }
    if (packet.code != kFileData || packet.size != sizeof(FileDataPacket))
        return false;
    const auto& block = static_cast<const FileDataPacket&>(packet);
    // The sender's id is part of the key, so equal transfer ids from two clients name two
    // different transfers.
    Key key{packet.sourceId, block.transferId};
    auto it = transfers.find(key);
    // A data block for an unknown transfer or for a download is not taken, and the caller learns
    // so from the false.
    if (it == transfers.end() || !it->second->sink)
        return false;
    takeUploadBlock(key, block);
    return true;
}

void RemoteFileService::takeUploadBlock(const Key& key, const FileDataPacket& block)
{
    // handlePacket has just found this key; for an unknown one the lookup would insert a null
    // entry.
    Transfer& transfer = *transfers[key];
    bool taken = transfer.sink->take(block);
    if (taken && block.status == kFileMoreBlocks)
        return;
    // A compressed upload must also have reached the end of its zlib data: a last block that
    // arrives too early counts as a failure.
    bool stored =
        taken && block.status == kFileLastBlock && (!transfer.inflater || transfer.inflater->isComplete());
    if (stored)
    {
        Zyk::String name;
        transfer.target.getName(name, true);
        Zyk::MutableCString utf8(name, Zyk::kEncodingUTF8);
        Zyk::UnknownPtr<Zyk::IFileStream> file(transfer.file.get());
        // The data is synced before the rename, so that the old target is replaced only once the
        // new content has been written out.
        stored = file && file->sync() == Zyk::kResultOk &&
                 Zyk::GetFileSystem().renameFile(Zyk::NativeUrl(transfer.partial), utf8.str(),
                                                 Zyk::IFileSystem::kReplaceExisting) == Zyk::kResultOk;
        // The file now bears the target's name, so the destructor has nothing left to remove.
        if (stored)
            transfer.partial.assign(Zyk::Url::getEmpty());
    }
    // Ends the life of transfer, and on failure removes the partial file before the client hears
    // of it. key must not refer into the map, as it is still needed for the reply.
    transfers.erase(key);
    reply(key, stored ? kFileLastBlock : kFileError);
}

bool RemoteFileService::sendBlocks(const Key& key, Transfer& transfer)
{
    // The limit lets several downloads take turns: each gets at most kBlocksPerPass blocks before
    // process moves on to the next.
    for (int32 i = 0; i < kBlocksPerPass; i++)
    {
        FileDataPacket block;
        block.init();
        block.sourceId = serverId;
        block.destinationId = key.first;
        block.transferId = key.second;
        transfer.source->fill(block);
        // False ends the download for either reason, a failed send or a block that was the last.
        // After a failed send no further status is sent.
        if (QXGetNetworkManager()->send(&block, kSendReliable) != Zyk::kResultOk ||
            block.status != kFileMoreBlocks)
            return false;
    }
    return true;
}

bool RemoteFileService::process()
{
    // Finished keys are collected and erased after the loop, since erasing the current entry
    // inside it would invalidate the iterator.
    std::vector<Key> done;
    bool remaining = false;
    for (auto& [key, transfer] : transfers)
    {
        // Uploads have no source and do not count as remaining work, so the result is false when
        // only uploads are open.
        if (!transfer->source)
            continue;
        if (sendBlocks(key, *transfer))
            remaining = true;
        else
            done.push_back(key);
    }
    for (const Key& key : done)
        transfers.erase(key);
    return remaining;
}

void RemoteFileService::clientGone(int32 clientId)
{
    // The first half of the key is the client's id, so this ends all of its transfers and leaves
    // those of others alone.
    std::erase_if(transfers, [clientId](const auto& entry) { return entry.first.first == clientId; });
}

} // namespace Vantorin::QX
