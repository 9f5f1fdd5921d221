/*
 * Turns each remote file command into a request packet and a FileRequestOperation. The public
 * calls choose the command and the local stream, with a zlib stream in between for compressed
 * transfers, and pass them to begin. begin makes the operation, fills the request from the URL and
 * starts it. Callers get an operation in every case: a request that cannot be made or is refused
 * shows as its failed state, not as a null pointer.
 */
#include "componenttree/files/remotefileclient.h"

#include "componenttree/files/filerequestoperation.h"
#include "componenttree/files/remoteurl.h"
#include "componenttree/files/zlibtransformstream.h"
#include "framework/core/containers/memorystream.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istring.h"

namespace Vantorin::QX
{

namespace
{

// List, delete and rename count as from the device too: a listing arrives as data, the other two
// carry none.
int32 directionOf(uint32 command)
{
    return command == kFileCommandStore || command == kFileCommandStoreZipped ? kTransferToDevice
                                                                              : kTransferFromDevice;
}

// Writes text into a field of fieldBytes; false when it does not fit with its NUL.
bool writeField(char* field, std::size_t fieldBytes, const Zyk::String& text)
{
    Zyk::MutableCString utf8(text, Zyk::kEncodingUTF8);
    // The length is counted in UTF-8 bytes, not characters, and one byte is kept for the NUL: a
    // field of 256 bytes takes at most 255.
    if (std::size_t(utf8.length()) >= fieldBytes)
        return false;
    writeTextField(field, fieldBytes, utf8.str());
    return true;
}

Zyk::String queryText(const Zyk::IUrl& url)
{
    Zyk::String text;
    // The cast serves to reach getParameters on a const URL; the parameters are read here, not
    // changed.
    auto& parameters = const_cast<Zyk::IUrl&>(url).getParameters();
    // A single key with an empty value is returned bare, the form in which rename passes the new
    // name. Anything else goes out as the URL's full parameter string.
    if (parameters.countEntries() == 1)
    {
        Zyk::String value(parameters.getValueAt(0));
        if (value.isEmpty())
            return Zyk::String(parameters.getKeyAt(0));
    }
    url.getParameterString(text);
    return text;
}

} // namespace

bool RemoteFileClient::fillRequest(FileRequestPacket& request, uint32 command, const Zyk::IUrl& url,
                                   int32 clientId)
{
    request.init(command);
    request.sourceId = clientId;
    request.destinationId = RemoteUrl::getServerId(url);
    request.transferId = 0;
    return writeField(request.path, sizeof(request.path), url.getPath()) &&
           writeField(request.query, sizeof(request.query), queryText(url));
}

Zyk::SharedPtr<FileRequestOperation> RemoteFileClient::begin(uint32 command, const Zyk::IUrl& url,
                                                             Zyk::IStream* stream,
                                                             ZlibTransformStream* inflater)
{
    auto operation = Zyk::makeShared<FileRequestOperation>(directionOf(command), stream);
    operation->setInflater(inflater);
    FileRequestPacket request;
    // Checked before start, so a path or query that is too long never reaches the manager.
    if (!fillRequest(request, command, url, clientId))
    {
        operation->setState(Zyk::IAsyncInfo::kFailed);
        return operation;
    }
    // The return value can be dropped: on a refusal start has already set the operation to failed.
    operation->start(request);
    return operation;
}

Zyk::SharedPtr<FileRequestOperation> RemoteFileClient::download(Zyk::IStream& stream, const Zyk::IUrl& url,
                                                                bool compressed, Zyk::int64 maxBytes)
{
    if (!compressed)
        return begin(kFileCommandRetrieve, url, &stream);
    // A limit of 0 or below selects the default.
    auto inflater =
        ZlibTransformStream::inflating(stream, maxBytes > 0 ? maxBytes : kDefaultMaxInflatedFileBytes);
    // The inflating stream is passed twice: as the target the blocks are written to, and as the
    // inflater that finished asks whether the zlib data came to its end.
    return begin(kFileCommandRetrieveZipped, url, inflater.get(), inflater.get());
}

Zyk::SharedPtr<FileRequestOperation> RemoteFileClient::upload(Zyk::IStream& stream, const Zyk::IUrl& url,
                                                              bool compressed)
{
    if (!compressed)
        return begin(kFileCommandStore, url, &stream);
    // No inflater is passed for an upload, as the completeness check concerns received data. The
    // operation's source keeps the deflating stream after this local goes.
    auto deflater = ZlibTransformStream::deflating(stream);
    return begin(kFileCommandStoreZipped, url, deflater.get());
}

Zyk::SharedPtr<FileRequestOperation> RemoteFileClient::list(const Zyk::IUrl& url)
{
    // The operation's sink keeps the new stream alive once this function returns.
    auto listing = Zyk::makeShared<Zyk::MemoryStream>(kListingGrowBytes);
    return begin(kFileCommandList, url, listing.get());
}

Zyk::SharedPtr<FileRequestOperation> RemoteFileClient::remove(const Zyk::IUrl& url)
{
    return begin(kFileCommandDelete, url, nullptr);
}

bool RemoteFileClient::isPlainItemName(std::string_view name)
{
    // The explicit length 3 makes the NUL part of the set; without it the view would end before it
    // and hold the two separators alone.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

Zyk::SharedPtr<FileRequestOperation> RemoteFileClient::rename(const Zyk::IUrl& url,
                                                              const Zyk::String& newName)
{
    if (!isPlainItemName(Zyk::MutableCString(newName, Zyk::kEncodingUTF8).str()))
    {
        auto refused = Zyk::makeShared<FileRequestOperation>(kTransferFromDevice, nullptr);
        refused->setState(Zyk::IAsyncInfo::kFailed);
        return refused;
    }
    // Works on a copy, so the caller's URL keeps its parameters. The old ones must go, since
    // queryText gives a bare key for a single entry: newName "b.txt" with an empty value becomes
    // the query "b.txt".
    Zyk::Url request(url);
    request.getParameters().removeAll();
    request.getParameters().setEntry(*newName.getTextObject(), *Zyk::String().getTextObject());
    return begin(kFileCommandRename, request, nullptr);
}

} // namespace Vantorin::QX
