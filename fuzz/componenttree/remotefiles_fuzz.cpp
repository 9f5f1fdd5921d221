// What the remote file client takes from a device: the FD blocks of a download written by the
// block sink, the zlib stream of a compressed download or upload inflated against its cap, and
// the "List" JSON whose entries become local file names. Blocks reach the stream whole or the
// sink says so, inflation never writes past its cap, and a listed name only ever names a file
// directly inside the folder it is saved into.
//
// Input: the first byte selects the decoder (0 blocks, 1 inflation, 2 listing), the rest is its
// input; blocks are a status byte, a little-endian 16-bit length and that many bytes of data.
// The same entry replays the corpus in componenttree_tests.
#include "componenttree/files/fileblocks.h"
#include "componenttree/files/remotefileentry.h"
#include "componenttree/files/zlibtransformstream.h"
#include "componenttree/wire/messageattributes.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/files/url.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzRemoteFiles
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Zyk;
using namespace Vantorin::QX;

// Small, so that a fuzzer reaches it.
constexpr int64 kInflateCapBytes = 1 << 14;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void takeBlocks(const uint8_t* data, std::size_t size)
{
    auto stream = makeShared<MemoryStream>();
    FileBlockSink sink(*stream);
    int64 written = 0;
    std::size_t at = 0;
    while (at + 3 <= size)
    {
        FileDataPacket block;
        block.init();
        block.status = data[at];
        // The length field comes from the peer unchecked; only the bytes the input has are data.
        block.length = uint16(data[at + 1] | (data[at + 2] << 8));
        std::size_t bytes = std::min<std::size_t>({block.length, size - at - 3, kFileBlockBytes});
        std::memcpy(block.data, data + at + 3, bytes);
        at += 3 + bytes;
        check(block.usableLength() <= kFileBlockBytes);
        check(sink.take(block));
        if (block.status == kFileLastBlock || block.status == kFileMoreBlocks)
            written += block.usableLength();
        check(stream->tell() == written);
    }
}

void inflate(const uint8_t* data, std::size_t size)
{
    auto target = makeShared<MemoryStream>();
    SharedPtr<ZlibTransformStream> inflater = ZlibTransformStream::inflating(*target, kInflateCapBytes);
    bool failed = false;
    // In pieces, as blocks arrive.
    for (std::size_t at = 0; at < size; at += 97)
    {
        int32 piece = int32(std::min<std::size_t>(97, size - at));
        int32 taken = inflater->write(data + at, piece);
        check(taken == piece || taken == -1);
        check(!failed || taken == -1);
        failed = taken == -1;
        check(inflater->getPlainBytes() <= kInflateCapBytes);
        check(target->tell() == inflater->getPlainBytes());
    }
    check(!inflater->isComplete() || !failed || inflater->getPlainBytes() <= kInflateCapBytes);
}

void readListing(const uint8_t* data, std::size_t size)
{
    auto json = makeShared<MemoryStream>();
    json->write(data, int32(size));
    json->seek(0, IStream::kSeekSet);
    Attributes listing;
    if (MessageAttributes::loadFromJson(listing, *json) != kBodyOk)
        return;
    Url folder;
    folder.setNativePath(String("/nonexistent/remote files/inside"), IUrl::kFolder);
    String folderPath;
    folder.getNativePath(folderPath);
    RemoteFileEntry entry;
    for (int entries = 0; readRemoteFileEntry(listing, entry); entries++)
    {
        check(entries < 100000);
        Url local;
        local.setNativePath(String("/nonexistent/unchanged"), IUrl::kFile);
        bool accepted = makeLocalUrlForListedName(local, folder, entry.name);
        String path;
        local.getNativePath(path);
        if (!accepted)
        {
            check(path == String("/nonexistent/unchanged"));
            continue;
        }
        // Directly inside the folder: its path, one separator, then a name without another.
        check(path.length() > folderPath.length() + 1);
        check(path.subString(0, folderPath.length()) == folderPath);
        String name = path.subString(folderPath.length() + 1);
        check(path.charAt(folderPath.length()) == u'/' && name.index(String("/")) < 0);
        check(name != String(".") && name != String(".."));
    }
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    switch (data[0] % 3)
    {
    case 0:
        takeBlocks(data + 1, size - 1);
        break;
    case 1:
        inflate(data + 1, size - 1);
        break;
    default:
        readListing(data + 1, size - 1);
    }
    return 0;
}
