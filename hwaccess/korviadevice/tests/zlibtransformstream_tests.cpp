/*
 * Checks the zlib compressor and decompressor streams, which take bytes through write and pass
 * their output to an optional target stream. Input for the decompressor comes from zlib's own
 * one-call function, and the round trip chains compressor, decompressor and a memory stream. The
 * tests also pin down the shared rules: tell counts the input bytes accepted, a failed write
 * answers -1, finish tells whether the stream was complete, and reset makes a used stream ready
 * again.
 */
#include "hwaccess/korviadevice/core/zlibtransformstream.h"

#include "framework/core/portable/memorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using Core::IO::MemoryStream;
using Core::IO::Stream;
using Core::Portable::ZlibCompressorStream;
using Core::Portable::ZlibDecompressorStream;
using Core::Portable::ZlibTransformStream;

namespace
{

constexpr int32_t kLevel = 4;

// The fixed default seed gives the same bytes on every run, so a failure can be repeated. Such
// bytes hardly shrink when compressed.
std::vector<uint8_t> randomBytes(std::size_t n, uint32_t seed = 1)
{
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& byte : bytes)
        byte = uint8_t(generator());
    return bytes;
}

// zlib's own one-call compression, as the reference the streams are checked against.
std::vector<uint8_t> compressed(const std::vector<uint8_t>& data)
{
    // compressBound gives the worst-case size to allocate; compress2 then overwrites `length` with
    // the size really used, and the buffer is cut to that.
    uLongf length = compressBound(uLong(data.size()));
    std::vector<uint8_t> out(length);
    EXPECT_EQ(compress2(out.data(), &length, data.data(), uLong(data.size()), kLevel), Z_OK);
    out.resize(length);
    return out;
}

int32_t write(ZlibTransformStream& stream, const std::vector<uint8_t>& data)
{
    return stream.write(data.data(), int32_t(data.size()));
}

class RefusingStream : public Stream
{
public:
    int64_t tell() override { return 0; }
    int64_t seek(int64_t, int32_t) override { return 0; }
    int32_t read(void*, int32_t) override { return -1; }
    int32_t write(const void*, int32_t) override { return -1; }
};

} // namespace

TEST(ZlibTransformStream, CompressorWithoutTargetTakesBytesAndDiscardsTheOutput)
{
    ZlibCompressorStream stream(nullptr, kLevel);
    EXPECT_EQ(write(stream, randomBytes(100)), 100);
    EXPECT_EQ(stream.tell(), 100);
    EXPECT_TRUE(stream.finish());
}

TEST(ZlibTransformStream, ReadFailsAndSeekAnswersTheTotalOnBothKinds)
{
    ZlibCompressorStream compressor(nullptr, kLevel);
    ZlibDecompressorStream decompressor(nullptr);
    const auto plain = randomBytes(1000);
    ASSERT_EQ(write(compressor, plain), 1000);
    const auto packed = compressed(plain);
    ASSERT_EQ(write(decompressor, packed), int32_t(packed.size()));

    for (ZlibTransformStream* stream :
         {static_cast<ZlibTransformStream*>(&compressor), static_cast<ZlibTransformStream*>(&decompressor)})
    {
        const int64_t total = stream->tell();
        EXPECT_GT(total, 0);
        char bytes[16];
        EXPECT_EQ(stream->read(bytes, sizeof bytes), -1);
        // Neither call may move the stream: the answer is the running total whatever the offset or
        // origin.
        EXPECT_EQ(stream->seek(0, Stream::kSeekSet), total);
        EXPECT_EQ(stream->seek(-5, Stream::kSeekEnd), total);
        EXPECT_EQ(stream->tell(), total);
    }
}

TEST(ZlibTransformStream, CompressorIntoDecompressorRoundTripsOneMegabyte)
{
    constexpr std::size_t kBytes = 1 << 20;
    struct Row
    {
        const char* name;
        std::vector<uint8_t> data;
        bool finishedByDestruction;
    };
    const Row rows[] = {
        // Random data comes out of deflate in many full buffers; zeros come out of inflate so.
        {"random", randomBytes(kBytes), false},
        {"zeros", std::vector<uint8_t>(kBytes, 0), true},
    };
    for (const Row& row : rows)
    {
        MemoryStream sink(1 << 16);
        {
            // Declared before the compressor and so destroyed after it: the compressor's
            // destructor can still push its last bytes through the decompressor. The sink outlives
            // both.
            ZlibDecompressorStream decompressor(&sink);
            ZlibCompressorStream compressor(&decompressor, kLevel);
            // Uneven pieces, so that writes end inside deflate blocks.
            for (std::size_t at = 0; at < kBytes; at += 100000)
            {
                // 1048576 bytes make ten pieces of 100000 and a last one of 48576.
                const auto piece = int32_t(std::min<std::size_t>(100000, kBytes - at));
                ASSERT_EQ(compressor.write(row.data.data() + at, piece), piece) << row.name;
            }
            EXPECT_EQ(compressor.tell(), int64_t(kBytes)) << row.name;
            // The zeros row calls no finish, so leaving the scope must bring all the remaining
            // bytes to the sink before it is measured.
            if (!row.finishedByDestruction)
            {
                // The compressor goes first, because its closing bytes are what lets the
                // decompressor see the end of its input.
                EXPECT_TRUE(compressor.finish()) << row.name;
                EXPECT_TRUE(decompressor.finish()) << row.name;
                EXPECT_GT(decompressor.tell(), 0) << row.name;
            }
        }
        ASSERT_EQ(sink.getSize(), int64_t(kBytes)) << row.name;
        EXPECT_EQ(std::memcmp(sink.getBlock().getData(), row.data.data(), kBytes), 0) << row.name;
    }
}

TEST(ZlibTransformStream, FailedWriteAnswersMinusOneAndKeepsTheTotal)
{
    RefusingStream refusing;
    ZlibCompressorStream intoRefusing(&refusing, kLevel);
    // 256 KiB of random bytes are too many to hold back until finish, so output reaches the
    // refusing target during this write and the failure shows here.
    EXPECT_EQ(write(intoRefusing, randomBytes(1 << 18)), -1);
    EXPECT_EQ(intoRefusing.tell(), 0);

    ZlibDecompressorStream corrupt(nullptr);
    const std::vector<uint8_t> garbage = {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'};
    EXPECT_EQ(write(corrupt, garbage), -1);
    EXPECT_EQ(corrupt.tell(), 0);

    // Bytes after the end of the compressed stream belong to no stream.
    ZlibDecompressorStream trailing(nullptr);
    const auto packed = compressed(randomBytes(500));
    ASSERT_EQ(write(trailing, packed), int32_t(packed.size()));
    EXPECT_EQ(write(trailing, garbage), -1);
    EXPECT_EQ(trailing.tell(), int64_t(packed.size()));

    ZlibCompressorStream arguments(nullptr, kLevel);
    EXPECT_EQ(arguments.write(nullptr, 10), -1);
    EXPECT_EQ(arguments.write(garbage.data(), -1), -1);
    // Writing no bytes is a valid call that answers 0, unlike the null pointer and the negative
    // size above.
    EXPECT_EQ(arguments.write(garbage.data(), 0), 0);
    EXPECT_EQ(arguments.tell(), 0);
}

TEST(ZlibTransformStream, FinishOfCutShortDataFails)
{
    ZlibDecompressorStream stream(nullptr);
    auto packed = compressed(randomBytes(5000));
    packed.resize(packed.size() / 2);
    // Half a stream is correct as far as it goes, so the write takes it all; only finish can
    // notice that the end is missing.
    ASSERT_EQ(write(stream, packed), int32_t(packed.size()));
    EXPECT_FALSE(stream.finish());
}

TEST(ZlibTransformStream, ResetStartsANewStream)
{
    const auto plain = randomBytes(300);
    const auto packed = compressed(plain);

    ZlibCompressorStream compressor(nullptr, kLevel);
    ASSERT_EQ(write(compressor, plain), 300);
    ASSERT_TRUE(compressor.finish());
    // A finished stream refuses more input until it is reset.
    EXPECT_EQ(write(compressor, plain), -1);
    compressor.reset();
    EXPECT_EQ(compressor.tell(), 0);
    EXPECT_EQ(write(compressor, plain), 300);

    ZlibDecompressorStream decompressor(nullptr);
    ASSERT_EQ(decompressor.write("garbage", 7), -1);
    // Reset must clear the failed state as well as the total, or the complete stream written next
    // would be refused.
    decompressor.reset();
    EXPECT_EQ(write(decompressor, packed), int32_t(packed.size()));
    EXPECT_EQ(decompressor.tell(), int64_t(packed.size()));
    EXPECT_TRUE(decompressor.finish());
}
