// RemoteFileClient: starts the seven remote file commands for one client of the network
// library. Each call fills an FR request for the item a remote URL names, makes the
// FileRequestOperation that follows the transfer and hands both to the file-transfer manager.
// A short-lived object made for each request; main thread only.
#pragma once

#include "platform/base/sharedptr.h"
#include "platform/qxnet/packet.h"

#include <string_view>

namespace Zyk
{
struct IAsyncOperation;
struct IStream;
struct IUrl;
class String;
} // namespace Zyk

namespace Vantorin::QX
{

class FileRequestOperation;
class ZlibTransformStream;

// The command field of an FR request: the four characters, the first in the high byte.
constexpr uint32 kFileCommandList = Zyk::FourCC("List");
constexpr uint32 kFileCommandRetrieve = Zyk::FourCC("Retr");
constexpr uint32 kFileCommandRetrieveZipped = Zyk::FourCC("ZRtr");
constexpr uint32 kFileCommandStore = Zyk::FourCC("Stor");
constexpr uint32 kFileCommandStoreZipped = Zyk::FourCC("ZStr");
constexpr uint32 kFileCommandDelete = Zyk::FourCC("Dele");
constexpr uint32 kFileCommandRename = Zyk::FourCC("Rena");

// A compressed download stops with an error once it would inflate past this many bytes, unless
// the caller gives a limit of its own.
constexpr Zyk::int64 kDefaultMaxInflatedFileBytes = Zyk::int64(1) << 30;
// The growth step of the memory stream that receives a listing.
constexpr Zyk::int32 kListingGrowBytes = 1024;

class RemoteFileClient
{
public:
    explicit RemoteFileClient(int32 clientId) : clientId(clientId) {}

    // "ZRtr" when compressed, else "Retr". The result on success is the stream (rewound), or
    // for "ZRtr" the inflating stream over it; a compressed download writes at most maxBytes
    // (0: kDefaultMaxInflatedFileBytes) into the stream.
    Zyk::SharedPtr<FileRequestOperation> download(Zyk::IStream& stream, const Zyk::IUrl& url, bool compressed,
                                                  Zyk::int64 maxBytes = 0);
    // "ZStr" when compressed, else "Stor".
    Zyk::SharedPtr<FileRequestOperation> upload(Zyk::IStream& stream, const Zyk::IUrl& url, bool compressed);
    // "List" into a new memory stream, the result on success.
    Zyk::SharedPtr<FileRequestOperation> list(const Zyk::IUrl& url);
    Zyk::SharedPtr<FileRequestOperation> remove(const Zyk::IUrl& url);
    // newName travels as the request's query. A name that is no plain item name
    // (isPlainItemName) fails the operation at once and sends nothing.
    Zyk::SharedPtr<FileRequestOperation> rename(const Zyk::IUrl& url, const Zyk::String& newName);

    // A name a rename may give: not empty, no separator ("/" or "\\"), not "." or "..", no
    // NUL. Anything else would move the item to another folder or name no item at all.
    static bool isPlainItemName(std::string_view name);

    // The FR request for a command on the item the URL names: destination the URL's host as a
    // server id, path and query as UTF-8 (a query of one key without value is the key alone).
    // False when the path or the query does not fit its field: cut, it would name another item.
    static bool fillRequest(FileRequestPacket& request, uint32 command, const Zyk::IUrl& url, int32 clientId);

private:
    int32 clientId;

    Zyk::SharedPtr<FileRequestOperation> begin(uint32 command, const Zyk::IUrl& url, Zyk::IStream* stream,
                                               ZlibTransformStream* inflater = nullptr);
};

} // namespace Vantorin::QX
