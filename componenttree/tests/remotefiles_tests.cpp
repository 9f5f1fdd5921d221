// Remote files without a network: listing names made local, listing entries, the block rules
// of uploads and downloads, the request fields and the zlib streams of the compressed commands.
#include "componenttree/files/fileblocks.h"
#include "componenttree/files/filerequestoperation.h"
#include "componenttree/files/remotefileclient.h"
#include "componenttree/files/remotefileentry.h"
#include "componenttree/files/zlibtransformstream.h"
#include "componenttree/tests/remotefilesupport.h"
#include "componenttree/wire/messageattributes.h"
#include "framework/core/containers/memorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace RemoteFileTest;
using namespace Vantorin::QX;
using Zyk::SharedPtr;
using Zyk::String;

namespace
{

// A stream that cannot seek, over bytes in memory.
class PipeStream : public Zyk::RefCounted<Zyk::IStream>
{
public:
    explicit PipeStream(std::string bytes) : bytes(std::move(bytes)) {}
    // Hands out at most the bytes that are left, so a request near the end comes back short and a
    // read at the end returns 0. With 5000 bytes, the second request for 4096 gives 904.
    Zyk::int32 read(void* buffer, Zyk::int32 size) override
    {
        Zyk::int32 count = Zyk::int32(std::min<std::size_t>(std::size_t(size), bytes.size() - position));
        std::memcpy(buffer, bytes.data() + position, std::size_t(count));
        position += std::size_t(count);
        return count;
    }
    Zyk::int32 write(const void*, Zyk::int32) override { return -1; }
    Zyk::int64 tell() override { return Zyk::int64(position); }
    bool isSeekable() override { return false; }
    // Keeps the position and returns it whatever is asked, so the length cannot be learned by
    // going to the end and back.
    Zyk::int64 seek(Zyk::int64, Zyk::int32) override { return Zyk::int64(position); }

private:
    std::string bytes;
    std::size_t position = 0;
};

// The write leaves the position behind the last byte; without the seek back to the start a reader
// would find the stream at its end.
SharedPtr<Zyk::MemoryStream> memoryWith(const std::string& bytes)
{
    auto stream = Zyk::makeShared<Zyk::MemoryStream>();
    stream->write(bytes.data(), Zyk::int32(bytes.size()));
    stream->seek(0, Zyk::IStream::kSeekSet);
    return stream;
}

// Pulls the deflated bytes in pieces of up to 1000 until a read returns 0. The source is declared
// first so that it outlives the deflater reading from it.
std::string compressed(const std::string& bytes)
{
    auto source = memoryWith(bytes);
    auto deflater = ZlibTransformStream::deflating(*source);
    std::string out;
    char buffer[1000];
    while (Zyk::int32 got = deflater->read(buffer, sizeof(buffer)))
        out.append(buffer, std::size_t(got));
    return out;
}

// EXPECT instead of ASSERT, because a fatal assertion can only stand in a function returning void.
// After a failed load the calling test goes on with whatever the attributes hold.
Zyk::Attributes listingOf(const std::string& json)
{
    Zyk::Attributes listing;
    auto stream = memoryWith(json);
    EXPECT_EQ(MessageAttributes::loadFromJson(listing, *stream), kBodyOk);
    return listing;
}

} // namespace

TEST(ListingNames, OnlyPlainNamesBecomeFilesInsideTheFolder)
{
    // The extra level gives the test a parent folder of its own, where a file that landed beside
    // the target folder can be counted.
    fs::path folder = testFolder("names") / "inside";
    fs::create_directories(folder);
    Zyk::Url base = localUrl(folder, Zyk::IUrl::kFolder);
    // The length is passed because a search for the terminator would stop at the NUL and append
    // nothing. The name has three characters, with the NUL in the middle.
    const String withNul = String("a").append(u"\0b", 2);
    struct Case
    {
        String name;
        bool accepted;
    };
    // Either kind of slash, the empty name, both dot names and an embedded NUL are refused. "..x"
    // passes because it only begins with dots and names an ordinary file.
    const Case cases[] = {
        {"Warm Vocal.preset", true},
        {"..", false},
        {"../x", false},
        {"/etc/passwd", false},
        {"a/b", false},
        {"a\\b", false},
        {withNul, false},
        {"", false},
        {".", false},
        {"..x", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Zyk::MutableCString(c.name, Zyk::kEncodingUTF8).str());
        // Starts at a path that no row's name leads to, so a refused call that changed the URL
        // would show. No file is made here.
        Zyk::Url local = localUrl(folder / "unchanged");
        EXPECT_EQ(makeLocalUrlForListedName(local, base, c.name), c.accepted);
        String path;
        local.getNativePath(path);
        fs::path native(Zyk::MutableCString(path, Zyk::kEncodingUTF8).str());
        if (c.accepted)
        {
            EXPECT_EQ(native.parent_path(), folder);
            // Gives the counts after the loop real files to find: the two accepted rows make two
            // entries, and a repeated run overwrites the same two.
            writeFile(native, "listed");
        }
        else
            EXPECT_EQ(native, folder / "unchanged") << "a refused name leaves the URL as it was";
    }
    EXPECT_EQ(countEntries(folder.parent_path()), 1u) << "nothing written beside the folder";
    EXPECT_EQ(countEntries(folder), 2u);
}

TEST(ListingEntries, AnEmptyOrMissingFileArrayHasNoEntry)
{
    RemoteFileEntry entry;
    // An empty array, no array under the key, and an array holding a number instead of an object
    // must all read as no entry.
    for (const char* json : {R"({"files":[]})", R"({"other":1})", R"({"files":[1]})"})
    {
        SCOPED_TRACE(json);
        Zyk::Attributes listing = listingOf(json);
        EXPECT_FALSE(readRemoteFileEntry(listing, entry));
    }
}

TEST(FileBlocks, UploadsAreCutIntoBlocksWithTheirSizeAndStatus)
{
    struct Case
    {
        std::size_t size;
        std::vector<std::pair<uint16, uint16>> blocks; // length, status
    };
    // An empty stream still sends one block, since the receiver learns of the end from the status.
    // At exactly 4096 bytes the full block is itself the last one; no empty block follows it.
    const Case cases[] = {
        {0, {{0, kFileLastBlock}}},
        {1, {{1, kFileLastBlock}}},
        {4096, {{4096, kFileLastBlock}}},
        {4097, {{4096, kFileMoreBlocks}, {1, kFileLastBlock}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        auto stream = memoryWith(makeContent(c.size));
        FileBlockSource source(*stream);
        EXPECT_EQ(source.getKnownSize(), c.size);
        // Sum of the lengths so far, which each block must carry as its offset: 0 and then 4096
        // for the 4097 bytes of the last row.
        uint32 offset = 0;
        for (const auto& [length, status] : c.blocks)
        {
            FileDataPacket block;
            block.init();
            EXPECT_TRUE(source.fill(block));
            EXPECT_EQ(block.length, length);
            EXPECT_EQ(block.status, status);
            EXPECT_EQ(block.offset, offset);
            EXPECT_EQ(block.totalSize, c.size);
            offset += length;
        }
    }
}

// The 5000 bytes take two blocks, but without a known size the second cannot be recognised as the
// last. Only the next read, returning 0, shows the end, so a third block without data carries the
// last status.
TEST(FileBlocks, AStreamThatCannotSeekGivesNoSizeAndIndeterminateProgress)
{
    auto stream = Zyk::makeShared<PipeStream>(makeContent(5000));
    auto operation = Zyk::makeShared<FileRequestOperation>(kTransferToDevice, stream.get());
    auto progress = Zyk::makeShared<TestProgress>();
    operation->setProgress(progress.get());
    FileDataPacket block;
    std::vector<uint16> statuses;
    do
    {
        block.init();
        operation->fillBlock(&block);
        // A total of 0 stands for an unknown size here, which is also why the progress can only be
        // indeterminate.
        EXPECT_EQ(block.totalSize, 0u);
        statuses.push_back(block.status);
    } while (block.status == kFileMoreBlocks);
    EXPECT_EQ(statuses, (std::vector<uint16>{kFileMoreBlocks, kFileMoreBlocks, kFileLastBlock}));
    EXPECT_EQ(block.length, 0u) << "the end shows as an empty last block";
    EXPECT_EQ(progress->determinateUpdates, 0);
    // One report for each of the three calls of fillBlock, the empty last block included.
    EXPECT_EQ(progress->indeterminateUpdates, 3);
}

TEST(FileBlocks, DownloadBlocksAreWrittenOnlyWithStatus0Or1)
{
    auto stream = Zyk::makeShared<Zyk::MemoryStream>();
    FileBlockSink sink(*stream);
    FileDataPacket block;
    block.init();
    block.length = 3;
    std::memcpy(block.data, "abc", 3);
    // The same three bytes are offered under each status. take returns true for the error and
    // refusal statuses too, so its result does not tell whether data was written.
    for (uint16 status : {kFileMoreBlocks, kFileLastBlock, kFileError, kFileRefusedSubscribed})
    {
        block.status = status;
        EXPECT_TRUE(sink.take(block));
    }
    // Three bytes each from the first two statuses, one after the other; the blocks with the other
    // two add nothing.
    EXPECT_EQ(stream->getDataSize(), 6);
}

// A seekable stream over bytes that counts its reads and fails every read from failAt on (after
// giving the bytes before it).
class CountingStream : public Zyk::RefCounted<Zyk::IStream>
{
public:
    CountingStream(std::string bytes, std::size_t failAt) : bytes(std::move(bytes)), failAt(failAt) {}
    // Counts failing reads as well. When failAt equals the size, a read at the end returns -1
    // rather than 0, so an upload that relied on reading past its known size would meet a failure.
    Zyk::int32 read(void* buffer, Zyk::int32 size) override
    {
        reads++;
        if (position >= failAt)
            return -1;
        // The third bound cuts a read that would cross failAt, so the bytes before it are still
        // delivered and the following read fails. The check above keeps that subtraction from
        // wrapping below zero.
        std::size_t count = std::min({std::size_t(size), bytes.size() - position, failAt - position});
        std::memcpy(buffer, bytes.data() + position, count);
        position += count;
        return Zyk::int32(count);
    }
    Zyk::int32 write(const void*, Zyk::int32) override { return -1; }
    Zyk::int64 tell() override { return Zyk::int64(position); }
    bool isSeekable() override { return true; }
    Zyk::int64 seek(Zyk::int64 offset, Zyk::int32 mode) override
    {
        // Any mode other than end or current counts from the start. The clamp below keeps the
        // position within the bytes, which the subtraction in read depends on.
        Zyk::int64 base = mode == kSeekEnd   ? Zyk::int64(bytes.size())
                          : mode == kSeekCur ? Zyk::int64(position)
                                             : 0;
        position = std::size_t(std::clamp<Zyk::int64>(base + offset, 0, Zyk::int64(bytes.size())));
        return Zyk::int64(position);
    }
    int reads = 0;

private:
    std::string bytes;
    std::size_t position = 0;
    std::size_t failAt;
};

TEST(FileBlocks, AnUploadReadsItsStreamInLargePiecesAndSendsTheBlocksOfReadingItBlockByBlock)
{
    struct Case
    {
        const char* what;
        std::size_t size, failAt;
        uint16 lastStatus;
        int maxReads;
    };
    const std::size_t kSize = 200000; // three read-aheads and a bit
    // Read block by block, 200000 bytes would need 49 reads, so a limit of 4 shows that several
    // blocks are served from one read. The row failing at once allows a single read, which rules
    // out a retry.
    const Case cases[] = {
        {"whole", kSize, kSize, kFileLastBlock, 4},
        {"failing after 70000 bytes", kSize, 70000, kFileError, 4},
        {"failing at once", kSize, 0, kFileError, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string content = makeContent(c.size);
        auto stream = Zyk::makeShared<CountingStream>(content, c.failAt);
        FileBlockSource source(*stream);
        std::string sent;
        FileDataPacket block;
        do
        {
            block.init();
            ASSERT_TRUE(source.fill(block));
            // The error block ends the transfer and its offset and data are not looked at; the
            // bytes read before the failure must have come in earlier blocks.
            if (block.status == kFileError)
                break;
            EXPECT_EQ(block.offset, sent.size());
            EXPECT_EQ(block.totalSize, c.size);
            // A failing stream is exempt because its data may end inside a block: 70000 bytes are
            // 17 full blocks and 368 bytes, and that short block still has the status for more.
            if (block.status == kFileMoreBlocks && c.failAt >= c.size)
            {
                EXPECT_EQ(block.length, kFileBlockBytes) << "every block but the last is full";
            }
            sent.append(reinterpret_cast<const char*>(block.data), block.length);
        } while (block.status == kFileMoreBlocks);
        EXPECT_EQ(block.status, c.lastStatus);
        // Fatal, so the content is compared only once the number of bytes is known to be right.
        ASSERT_EQ(sent.size(), std::min(c.size, c.failAt)) << "every byte before the failure";
        EXPECT_EQ(sent, content.substr(0, sent.size()));
        EXPECT_LE(stream->reads, c.maxReads);
    }
}

// Downloads into a memory stream, block by block as the device sends them, with the total size
// each block announces.
TEST(FileBlocks, ADownloadIntoMemoryGrowsItsStreamAheadOnlyAsFarAsTheAnnouncedSize)
{
    struct Case
    {
        const char* what;
        std::size_t bytes;   // sent
        uint32 announced;    // in every block
        Zyk::int64 capacity; // of the stream once the first block is in
        bool stays;          // the buffer stays where the first block put it (else unknown)
    };
    // With blocks of 4096 bytes this is 40977: ten full blocks and a last one of 17 bytes.
    const std::size_t many = 10 * kFileBlockBytes + 17;
    // The first row reserves all 40977 bytes at once, rounded to 41984. Without a usable size the
    // stream holds only the first block and 1024 bytes more. The last row announces almost 4 GiB,
    // but the reservation stops at 32 MiB plus 1024, so an announced size alone cannot claim that
    // much memory.
    const Case cases[] = {
        {"announced", many, uint32(many), Zyk::int64(many / 1024 + 1) * 1024, true},
        {"not announced", many, 0, kFileBlockBytes + 1024, false},
        {"announced beyond 4 GiB", many, FileBlockSource::kSizeTooLarge, kFileBlockBytes + 1024, false},
        {"announced and never sent", kFileBlockBytes, 0xFFFFFF00u, (Zyk::int64(32) << 20) + 1024, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string content = makeContent(c.bytes);
        auto stream = Zyk::makeShared<Zyk::MemoryStream>();
        FileBlockSink sink(*stream);
        const void* first = nullptr;
        bool stayed = true;
        for (std::size_t offset = 0; offset < content.size(); offset += kFileBlockBytes)
        {
            FileDataPacket block;
            block.init();
            block.offset = uint32(offset);
            block.totalSize = c.announced;
            block.length = uint16(std::min<std::size_t>(kFileBlockBytes, content.size() - offset));
            block.status = offset + block.length < content.size() ? kFileMoreBlocks : kFileLastBlock;
            std::memcpy(block.data, content.data() + offset, block.length);
            ASSERT_TRUE(sink.take(block));
            if (offset == 0)
            {
                // Checked after the first block only, since that is where the announced size takes
                // effect.
                EXPECT_EQ(stream->getStream().getBlock().getCapacity(), c.capacity);
                first = stream->getDataPointer();
            }
            stayed = stayed && stream->getDataPointer() == first;
        }
        // The other rows are left open because a growing buffer may or may not move.
        if (c.stays)
        {
            EXPECT_TRUE(stayed) << "grown once, at the first block";
        }
        // Fatal, because the comparison below reads this many bytes from the stream's buffer.
        ASSERT_EQ(stream->getDataSize(), Zyk::int64(content.size()));
        EXPECT_EQ(std::memcmp(stream->getDataPointer(), content.data(), content.size()), 0);
        // Holds for the first row only. The reference stream is filled by a single write of the
        // same content, so reserving ahead must not leave a larger buffer than that.
        if (c.announced == content.size())
        {
            auto written = memoryWith(content);
            EXPECT_EQ(stream->getStream().getBlock().getCapacity(),
                      written->getStream().getBlock().getCapacity())
                << "the same capacity as the growth block by block";
        }
    }
}

TEST(FileRequests, RenameCarriesTheNewNameAsItsQueryAndAPathThatDoesNotFitIsRefused)
{
    RemoteUrl url(3, "presets/a");
    // The new name is the key of a parameter with an empty value, which is how the query becomes
    // "b" alone.
    url.getParameters().setEntry(*String("b").getTextObject(), *String().getTextObject());
    FileRequestPacket request;
    // The destination comes from the URL and the source from the last argument; the different
    // numbers 3 and 9 would reveal a swap.
    ASSERT_TRUE(RemoteFileClient::fillRequest(request, kFileCommandRename, url, 9));
    EXPECT_EQ(request.command, 0x52656E61u);
    EXPECT_EQ(request.destinationId, 3);
    EXPECT_EQ(request.sourceId, 9);
    EXPECT_EQ(request.getPath(), "presets/a");
    EXPECT_EQ(request.getQuery(), "b");

    // A path of kFileTextBytes characters is already too long, so the request is refused instead
    // of being shortened.
    RemoteUrl tooLong(3, String(std::string(kFileTextBytes, 'x').c_str()));
    EXPECT_FALSE(RemoteFileClient::fillRequest(request, kFileCommandRetrieve, tooLong, 9))
        << "cut to its field, the path would name another file";
}

TEST(ZlibStreams, InflatingStopsAtTheLimitAndNoticesACutOffStream)
{
    std::string content = makeContent(50000);
    std::string packed = compressed(content);
    struct Case
    {
        std::size_t bytesGiven;
        Zyk::int64 limit;
        bool accepted, complete;
    };
    // The limit is inclusive: 50000 bytes pass with a limit of 50000 and fail with 49999. Half a
    // stream is accepted by write, so a cut-off shows only in isComplete and a caller has to check
    // both.
    const Case cases[] = {
        {packed.size(), 50000, true, true},
        {packed.size() / 2, 50000, true, false},
        {packed.size(), 49999, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.limit);
        auto target = Zyk::makeShared<Zyk::MemoryStream>();
        auto inflater = ZlibTransformStream::inflating(*target, c.limit);
        bool accepted = inflater->write(packed.data(), Zyk::int32(c.bytesGiven)) == Zyk::int32(c.bytesGiven);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(inflater->isComplete(), c.complete);
        // Holds for the refused row too: output over the limit does not reach the target.
        EXPECT_LE(target->getDataSize(), c.limit);
        if (c.complete)
        {
            EXPECT_EQ(std::string(static_cast<const char*>(target->getDataPointer()), content.size()),
                      content);
        }
    }
    // The limit of 1 MiB is far above the 50000 bytes of content, so the refusal can only come
    // from the byte after the end of the stream.
    auto target = Zyk::makeShared<Zyk::MemoryStream>();
    auto inflater = ZlibTransformStream::inflating(*target, 1 << 20);
    std::string trailing = packed + "x";
    EXPECT_EQ(inflater->write(trailing.data(), Zyk::int32(trailing.size())), -1) << "bytes after the end";
}
