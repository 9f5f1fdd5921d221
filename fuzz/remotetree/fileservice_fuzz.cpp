// The device's file service over a scratch folder, fed what a requester sends: 'FR' requests of
// every command with their transfer id, path and query fields as they come, the 'FD' blocks of
// uploads (plain, or zlib streams inflated against the service's cap) and 'FA' aborts, with the
// service's passes over its downloads in between. Nothing outside the served folder changes (a
// file beside it, reachable through a link inside, keeps its bytes and no new name appears
// there) and no stored file grows past what the input could bring: a compressed upload past the
// cap stops.
//
// Input: records one after another, each a kind byte, a little-endian 16-bit length and that
// many bytes. Kinds 0 to 6 are an 'FR' of "List", "Retr", "ZRtr", "Stor", "ZStr", "Dele" or
// "Rena": a transfer id byte, then the bytes over the path field and on into the query field.
// Kind 7 is an 'FD': transfer id byte, status byte, 16-bit length, data. Kind 8 is an 'FA' of
// a transfer id byte, kind 9 a pass over the downloads, kind 10 the requester gone.
// The same entry replays the corpus in componenttree_tests.
#include "componenttree/files/remotefileclient.h"
#include "componenttree/files/remotefileservice.h"
#include "framework/core/files/url.h"
#include "platform/zyktext/string.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzFileService
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Zyk;
using namespace Vantorin::QX;
namespace fs = std::filesystem;

constexpr int32 kServerId = 0x5e2;
constexpr int32 kRequesterId = 0x7a3;
// Small, so that a fuzzer reaches it.
constexpr int64 kMaxStoredBytes = 1 << 14;
const std::string kOutsideText = "beside the served folder";

constexpr uint32 kCommands[] = {kFileCommandList,  kFileCommandRetrieve,    kFileCommandRetrieveZipped,
                                kFileCommandStore, kFileCommandStoreZipped, kFileCommandDelete,
                                kFileCommandRename};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch folder for the process: "served" with a few files, folders and links that lead out,
// and "outside.txt" beside it. Removed when the process ends.
class Scratch
{
public:
    Scratch()
    {
        char pattern[] = "/tmp/fileservice-fuzz-XXXXXX";
        check(::mkdtemp(pattern) != nullptr);
        top = pattern;
        served = top / "served";
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(top, ignored);
    }

    // The served folder as every input finds it.
    void reset()
    {
        std::error_code ignored;
        fs::remove_all(served, ignored);
        fs::create_directories(served / "sub" / "deeper");
        writeFile(served / "a.txt", "alpha");
        writeFile(served / "sub" / "b.bin", std::string(5000, 'b'));
        fs::create_symlink("../outside.txt", served / "link");
        fs::create_directory_symlink("../..", served / "sub" / "up");
        writeFile(top / "outside.txt", kOutsideText);
    }

    // blocks: the 'FD' records of the input, each of which writes one block at most.
    void checkUntouched(int32 blocks) const
    {
        check(readFile(top / "outside.txt") == kOutsideText);
        int names = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(top))
        {
            check(entry.path().filename() == "served" || entry.path().filename() == "outside.txt");
            names++;
        }
        check(names == 2);
        const std::uintmax_t limit =
            std::max<std::uintmax_t>({kMaxStoredBytes, 5000, std::uintmax_t(blocks) * kFileBlockBytes});
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(served))
            if (entry.is_regular_file() && !entry.is_symlink())
                check(entry.file_size() <= limit);
    }

    fs::path top;
    fs::path served;
};

Scratch& scratch()
{
    static Scratch instance;
    return instance;
}

void request(RemoteFileService& service, uint32 command, const uint8_t* fields, std::size_t length)
{
    FileRequestPacket packet;
    packet.init(command);
    packet.sourceId = kRequesterId;
    packet.destinationId = kServerId;
    if (length > 0)
        packet.transferId = fields[0];
    const std::size_t textBytes = std::min<std::size_t>(length > 0 ? length - 1 : 0, 2 * kFileTextBytes);
    // The path field, then the query field, as they lie in the record.
    const std::size_t pathBytes = std::min<std::size_t>(textBytes, kFileTextBytes);
    std::memcpy(packet.path, fields + 1, pathBytes);
    std::memcpy(packet.query, fields + 1 + pathBytes, textBytes - pathBytes);
    service.onFileRequest(packet);
}

void block(RemoteFileService& service, const uint8_t* fields, std::size_t length)
{
    FileDataPacket packet;
    packet.init();
    packet.sourceId = kRequesterId;
    packet.destinationId = kServerId;
    if (length < 4)
        return;
    packet.transferId = fields[0];
    packet.status = fields[1];
    // The length field comes from the peer unchecked; only the bytes the input has are data.
    packet.length = uint16(fields[2] | (fields[3] << 8));
    std::memcpy(packet.data, fields + 4, std::min<std::size_t>(length - 4, kFileBlockBytes));
    service.handlePacket(packet);
}

void abort(RemoteFileService& service, const uint8_t* fields, std::size_t length)
{
    FileAbortPacket packet;
    packet.init(length > 0 ? fields[0] : 0, kFileError);
    packet.sourceId = kRequesterId;
    packet.destinationId = kServerId;
    service.handlePacket(packet);
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    Scratch& folder = scratch();
    folder.reset();
    int32 blocks = 0;
    {
        Url served;
        served.setNativePath(String(folder.served.c_str()), IUrl::kFolder);
        RemoteFileService service(served);
        service.setServerId(kServerId);
        service.setMaxStoredBytes(kMaxStoredBytes);
        std::size_t at = 0;
        int32 requests = 0;
        while (at + 3 <= size)
        {
            const uint8_t kind = data[at] % 11;
            const std::size_t length =
                std::min<std::size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
            const uint8_t* fields = data + at + 3;
            at += 3 + length;
            if (kind < 7)
            {
                request(service, kCommands[kind], fields, length);
                requests++;
            }
            else if (kind == 7)
            {
                block(service, fields, length);
                blocks++;
            }
            else if (kind == 8)
                abort(service, fields, length);
            else if (kind == 9)
                service.process();
            else
                service.clientGone(kRequesterId);
            check(service.countTransfers() <= std::min(requests, 256));
        }
    }
    folder.checkUntouched(blocks);
    return 0;
}
