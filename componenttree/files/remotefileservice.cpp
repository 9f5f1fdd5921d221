/*
 * Serves one folder to remote requesters, keeping the running transfers in a map keyed by
 * requester and transfer id. A request is checked, then either answered at once (delete, rename)
 * or turned into a map entry: a download holds a block source that process() drains pass by pass,
 * an upload a block sink that handlePacket() feeds. Erasing an entry is the one way a transfer
 * ends, and its destructor closes the streams and removes an unfinished temporary file. Paths are
 * opened relative to the root descriptor taken in the constructor, and leaf names relative to
 * their parent's descriptor.
 */
#include "componenttree/files/remotefileservice.h"

#include "componenttree/files/fileblocks.h"
#include "componenttree/files/remotefileclient.h"
#include "componenttree/files/zlibtransformstream.h"
#include "framework/core/containers/memorystream.h"
#include "platform/qxnet/qxnet.h"
#include "platform/zyksystem/confinedpath.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istring.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Vantorin::QX
{

namespace
{

// What a stored upload may inflate to unless the owner sets a limit.
constexpr Zyk::int64 kDefaultMaxStoredBytes = Zyk::int64(1) << 30;

// A descriptor that closes when it goes.
class Descriptor
{
public:
    explicit Descriptor(int descriptor = -1) : descriptor(descriptor) {}
    // Leaves -1 behind, so that only one of the two objects closes the descriptor.
    Descriptor(Descriptor&& other) noexcept : descriptor(std::exchange(other.descriptor, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        // The descriptor held before moves into other and closes when other is destroyed.
        std::swap(descriptor, other.descriptor);
        return *this;
    }
    ~Descriptor()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    int get() const { return descriptor; }
    explicit operator bool() const { return descriptor >= 0; }

private:
    int descriptor;
};

// What a failed open answers: a symbolic link or a path that would leave the folder is
// refused; anything else (a missing file) is an error.
uint16 failureStatus()
{
    // Reads errno, so call it directly after the failed open, before another call can overwrite
    // it.
    return errno == ELOOP || errno == EINVAL ? kFileRefusedSubscribed : kFileError;
}

// The last segment of a path, which begins at leaf, without its trailing "/".
std::string leafName(std::string_view path, size_t leaf)
{
    // For "a/b/" with leaf 2 the last character that is no slash is at 2, so the length is 2 + 1 -
    // 2 = 1 and the result is "b".
    return std::string(path.substr(leaf, path.find_last_not_of('/') + 1 - leaf));
}

// The item name in the folder open at parent: status 0 when it is there and is no link.
uint16 checkItem(int parent, const char* name, struct stat& info)
{
    // Without AT_SYMLINK_NOFOLLOW the call would describe what a link points to, and the link test
    // below could not succeed.
    if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return kFileError;
    return S_ISLNK(info.st_mode) ? kFileRefusedSubscribed : kFileLastBlock;
}

// A text field whose bytes after the first NUL are not all NUL hides a longer name: reading
// it up to the NUL would name another item.
bool hasInnerNul(const char* field, std::size_t bytes)
{
    // "a", NUL, "b" gives true; "a" followed by NULs up to the end gives false, and so does a
    // field without a NUL.
    const char* end = static_cast<const char*>(std::memchr(field, 0, bytes));
    if (!end)
        return false;
    return std::any_of(end, field + bytes, [](char c) { return c != 0; });
}

void appendJsonString(std::string& out, const std::string& text)
{
    out += '"';
    // Unsigned, because a plain char may be negative for UTF-8 bytes from 0x80 up, which would
    // then count as control characters.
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

} // namespace

// One running transfer. Either source or sink is set, and that tells process() and handlePacket()
// which entries are theirs.
struct RemoteFileService::Transfer
{
    std::unique_ptr<FileBlockSource> source; // a download
    std::unique_ptr<FileBlockSink> sink;     // an upload
    // Set only for a compressed upload; it sits between the sink and the file.
    Zyk::SharedPtr<ZlibTransformStream> inflater;
    Zyk::SharedPtr<Zyk::IStream> file;
    Descriptor folder;   // an upload's folder, which holds its target and its temporary file
    std::string target;  // an upload's name in that folder
    std::string partial; // its temporary file until it replaced the target

    // The writers go before the file they write into, and the file before its name is removed. The
    // folder descriptor is still open here, since members are destroyed after this body.
    ~Transfer()
    {
        sink.reset();
        inflater = nullptr;
        file = nullptr;
        if (!partial.empty())
            ::unlinkat(folder.get(), partial.c_str(), 0);
    }
};

RemoteFileService::RemoteFileService(const Zyk::IUrl& folder) : maxStoredBytes(kDefaultMaxStoredBytes)
{
    Zyk::String path;
    folder.getNativePath(path);
    // O_DIRECTORY makes the open fail for anything but a folder. A failure leaves -1, which
    // onFileRequest answers with kFileError.
    rootDescriptor =
        ::open(Zyk::MutableCString(path, Zyk::kEncodingUTF8).str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

RemoteFileService::~RemoteFileService()
{
    // Drops unfinished uploads together with their temporary files.
    transfers.clear();
    if (rootDescriptor >= 0)
        ::close(rootDescriptor);
}

// Sends one block that carries a status and no file data, addressed by the key to the requester
// and its transfer.
void RemoteFileService::reply(const Key& key, uint16 status, uint32 totalSize)
{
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
    // Must come before the new transfer starts. The temporary file's name is built from the target
    // and the transfer id, so an old upload destroyed later would remove the file that the new one
    // has just created.
    transfers.erase(key); // a repeated id starts over
    const uint32 command = request.command;
    const std::string_view path = request.getPath();
    // Only a listing may name the folder itself ("").
    if (hasInnerNul(request.path, sizeof(request.path)) || !Zyk::isConfinedPath(path) ||
        (command != kFileCommandList && path.empty()))
        return reply(key, kFileRefusedSubscribed);
    if (rootDescriptor < 0)
        return reply(key, kFileError);
    // Keeps this value for a command that no case handles, which is thus answered as an error.
    uint16 status = kFileError;
    switch (command)
    {
    case kFileCommandList:
        status = listFolder(key, path);
        break;
    case kFileCommandRetrieve:
    case kFileCommandRetrieveZipped:
        status = retrieve(key, path, command == kFileCommandRetrieveZipped);
        break;
    case kFileCommandStore:
    case kFileCommandStoreZipped:
        status = startUpload(key, path, command == kFileCommandStoreZipped);
        break;
    // Delete and rename are finished here, so success needs an answer too; the check after the
    // switch would leave kFileLastBlock unanswered.
    case kFileCommandDelete:
        return reply(key, removeItem(path));
    case kFileCommandRename:
        return reply(key, renameItem(path, request));
    default:
        break;
    }
    // A started transfer answers with its blocks.
    if (status != kFileLastBlock)
        reply(key, status);
}

uint16 RemoteFileService::retrieve(const Key& key, std::string_view path, bool compressed)
{
    auto file = Zyk::SharedPtr<Zyk::IStream>::adopt(
        Zyk::openConfinedStream(rootDescriptor, path.data(), path.size(), Zyk::IFileSystem::kOpenModeRead));
    if (!file)
        return failureStatus();
    // The transfer takes its own reference, so the stream outlives the one held here.
    startDownload(key, file.get(), compressed);
    return kFileLastBlock;
}

// Registers a download without sending anything; its blocks go out with the following process()
// calls.
void RemoteFileService::startDownload(const Key& key, Zyk::IStream* stream, bool compressed)
{
    auto transfer = std::make_unique<Transfer>();
    // Adds a reference, since the callers release theirs when they return.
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

// Builds the whole listing as JSON in memory and sends it like a file's content, so a long listing
// is split into blocks like any download.
uint16 RemoteFileService::listFolder(const Key& key, std::string_view path)
{
    const int descriptor = Zyk::openConfinedFolder(rootDescriptor, path.data(), path.size());
    if (descriptor < 0)
        return failureStatus();
    // On success the directory stream owns the descriptor and closedir closes it; only the failure
    // branch closes it by hand.
    DIR* folder = ::fdopendir(descriptor);
    if (!folder)
    {
        ::close(descriptor);
        return kFileError;
    }
    struct Entry
    {
        std::string name;
        bool isFolder;
        Zyk::int64 size;
    };
    std::vector<Entry> entries;
    while (dirent* item = ::readdir(folder))
    {
        struct stat info;
        const std::string_view name(item->d_name);
        // A link is left out: what it names may lie outside the folder.
        if (name == "." || name == ".." ||
            ::fstatat(::dirfd(folder), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            S_ISLNK(info.st_mode))
            continue;
        const bool isFolder = S_ISDIR(info.st_mode);
        entries.push_back({std::string(name), isFolder, isFolder ? 0 : Zyk::int64(info.st_size)});
    }
    ::closedir(folder);
    // readdir promises no order. Names compare byte by byte, so "B" comes before "a".
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    std::string json = "{\"files\":[";
    for (const Entry& entry : entries)
    {
        // Each entry ends with "}", so "[" is the last character only before the first entry,
        // which takes no comma.
        if (json.back() != '[')
            json += ',';
        json += "{\"name\":";
        appendJsonString(json, entry.name);
        json += ",\"title\":";
        // A file's title drops its last extension: "take.tar.gz" becomes "take.tar". A folder
        // keeps its full name, dots included.
        appendJsonString(json,
                         entry.isFolder ? entry.name : std::filesystem::path(entry.name).stem().string());
        json += ",\"size\":" + std::to_string(entry.size < 0 ? 0 : entry.size) +
                ",\"dir\":" + (entry.isFolder ? "1" : "0") + "}";
    }
    json += "]}";
    auto listing = Zyk::makeShared<Zyk::MemoryStream>(kListingGrowBytes);
    listing->write(json.data(), Zyk::int32(json.size()));
    // Writing left the position at the end; reading has to start at the first byte.
    listing->seek(0, Zyk::IStream::kSeekSet);
    startDownload(key, listing.get(), false);
    return kFileLastBlock;
}

// Removes one file. The item is looked up and removed through the same parent descriptor, so a
// folder renamed in between cannot redirect the removal.
uint16 RemoteFileService::removeItem(std::string_view path) const
{
    size_t leaf = 0;
    Descriptor parent(Zyk::openConfinedParent(rootDescriptor, path.data(), path.size(), false, &leaf));
    if (!parent)
        return failureStatus();
    const std::string name = leafName(path, leaf);
    struct stat info;
    if (uint16 status = checkItem(parent.get(), name.c_str(), info); status != kFileLastBlock)
        return status;
    // Without AT_REMOVEDIR unlinkat does not remove a folder, so a request to delete one ends as
    // kFileError.
    return ::unlinkat(parent.get(), name.c_str(), 0) == 0 ? kFileLastBlock : kFileError;
}

// Renames within one folder: both names are resolved against the same parent descriptor, and the
// new one has to pass the plain name test first.
uint16 RemoteFileService::renameItem(std::string_view path, const FileRequestPacket& request) const
{
    std::string_view newName = request.getQuery();
    if (hasInnerNul(request.query, sizeof(request.query)) || !RemoteFileClient::isPlainItemName(newName))
        return kFileRefusedSubscribed;
    size_t leaf = 0;
    Descriptor parent(Zyk::openConfinedParent(rootDescriptor, path.data(), path.size(), false, &leaf));
    if (!parent)
        return failureStatus();
    const std::string name = leafName(path, leaf);
    const std::string target(newName);
    struct stat info;
    if (uint16 status = checkItem(parent.get(), name.c_str(), info); status != kFileLastBlock)
        return status;
    // Never replaces what is there under the new name.
    if (::renameat2(parent.get(), name.c_str(), parent.get(), target.c_str(), RENAME_NOREPLACE) == 0)
        return kFileLastBlock;
    // File systems without RENAME_NOREPLACE: a hard link never replaces, then the old name goes.
    if ((errno == EINVAL || errno == ENOSYS) &&
        ::linkat(parent.get(), name.c_str(), parent.get(), target.c_str(), 0) == 0)
        return ::unlinkat(parent.get(), name.c_str(), 0) == 0 ? kFileLastBlock : kFileError;
    // Reached when the new name is taken or the fallback failed too. Folders cannot be hard
    // linked, so they are not renamed on a file system that needs the fallback.
    return kFileError;
}

// Prepares an upload up to the point where blocks can arrive. Nothing is answered on success; the
// requester hears when takeUploadBlock ends the transfer.
uint16 RemoteFileService::startUpload(const Key& key, std::string_view path, bool compressed)
{
    size_t leaf = 0;
    Descriptor parent(Zyk::openConfinedParent(rootDescriptor, path.data(), path.size(), true, &leaf));
    if (!parent)
        return failureStatus();
    auto transfer = std::make_unique<Transfer>();
    transfer->target = leafName(path, leaf);
    struct stat info;
    // A missing target is the normal case and an existing file will be replaced, so only a link or
    // a folder stops the upload. checkItem does not fit, as it treats a missing item as an error.
    if (::fstatat(parent.get(), transfer->target.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        (S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode)))
        return S_ISLNK(info.st_mode) ? kFileRefusedSubscribed : kFileError;
    // Target "a.wav" in transfer 7 gives ".a.wav.upload-7". It lies in the target's folder, so the
    // final step is a rename and not a copy.
    const std::string partial = "." + transfer->target + ".upload-" + std::to_string(key.second);
    transfer->file = Zyk::SharedPtr<Zyk::IStream>::adopt(Zyk::openConfinedStream(
        parent.get(), partial.data(), partial.size(), Zyk::IFileSystem::kOpenModeCreate));
    if (!transfer->file)
        return failureStatus();
    transfer->folder = std::move(parent);
    // Set only once the file exists and the folder is stored: the destructor takes a name here as
    // a file to remove from that folder.
    transfer->partial = partial;
    if (compressed)
    {
        transfer->inflater = ZlibTransformStream::inflating(*transfer->file, maxStoredBytes);
        transfer->sink = std::make_unique<FileBlockSink>(*transfer->inflater);
    }
    else
        transfer->sink = std::make_unique<FileBlockSink>(*transfer->file);
    transfers[key] = std::move(transfer);
    return kFileLastBlock;
}

// Sizes are compared before the casts, so a packet of another length is not read as one of these
// structures. The key contains the sender's id, so a requester reaches only its own transfers.
bool RemoteFileService::handlePacket(const Packet& packet)
{
    if (packet.code == kFileAbort && packet.size == sizeof(FileAbortPacket))
    {
        const auto& abort = static_cast<const FileAbortPacket&>(packet);
        return transfers.erase(Key{packet.sourceId, abort.transferId}) > 0;
    }
    if (packet.code != kFileData || packet.size != sizeof(FileDataPacket))
        return false;
    const auto& block = static_cast<const FileDataPacket&>(packet);
    Key key{packet.sourceId, block.transferId};
    auto it = transfers.find(key);
    // A data block whose key belongs to a download is not taken either, as that transfer has no
    // sink.
    if (it == transfers.end() || !it->second->sink)
        return false;
    takeUploadBlock(key, block);
    return true;
}

// Passes one block to the sink. The transfer goes on only if the block was taken and more are
// announced; otherwise it ends here with a single answer. The caller has checked that the key
// exists and has a sink.
void RemoteFileService::takeUploadBlock(const Key& key, const FileDataPacket& block)
{
    Transfer& transfer = *transfers[key];
    bool taken = transfer.sink->take(block);
    if (taken && block.status == kFileMoreBlocks)
        return;
    // A compressed upload must also have reached the end of its compressed data, else a stream cut
    // short would replace the target.
    bool stored =
        taken && block.status == kFileLastBlock && (!transfer.inflater || transfer.inflater->isComplete());
    if (stored)
    {
        // The rename replaces whatever is there by now, a link included, never what it names.
        Zyk::UnknownPtr<Zyk::IFileStream> file(transfer.file.get());
        // The sync comes first, so a file whose data could not be written out does not replace the
        // target. A stream without the file interface counts as a failure.
        stored = file && file->sync() == Zyk::kResultOk &&
                 ::renameat(transfer.folder.get(), transfer.partial.c_str(), transfer.folder.get(),
                            transfer.target.c_str()) == 0;
        // The temporary name is gone after the rename, so the destructor has nothing left to
        // remove.
        if (stored)
            transfer.partial.clear();
        // Runs before the erase below, which closes the folder descriptor passed here.
        if (stored && onStored)
            onStored(transfer.folder.get(), transfer.target);
    }
    // Erased before the answer, so a failed upload's temporary file is removed by the time the
    // requester is told.
    transfers.erase(key);
    reply(key, stored ? kFileLastBlock : kFileError);
}

// Sends up to kBlocksPerPass blocks of one download. False means the transfer is over, be it after
// its last block or because a send failed; process() then drops it.
bool RemoteFileService::sendBlocks(const Key& key, Transfer& transfer)
{
    for (int32 i = 0; i < kBlocksPerPass; i++)
    {
        FileDataPacket block;
        block.init();
        block.sourceId = serverId;
        block.destinationId = key.first;
        block.transferId = key.second;
        transfer.source->fill(block);
        // Back to back: the library writes a pass's blocks in a few writes, not one each.
        if (QXGetNetworkManager()->send(&block, kSendBulk) != Zyk::kResultOk ||
            block.status != kFileMoreBlocks)
            return false;
    }
    return true;
}

bool RemoteFileService::process()
{
    // Collected and erased after the loop, since erasing the current map entry would invalidate
    // the loop's iterator.
    std::vector<Key> done;
    bool remaining = false;
    for (auto& [key, transfer] : transfers)
    {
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
    // The first half of the key is the requester's id. Uploads among the erased entries remove
    // their temporary files.
    std::erase_if(transfers, [clientId](const auto& entry) { return entry.first.first == clientId; });
}

} // namespace Vantorin::QX
