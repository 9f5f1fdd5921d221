// Core::Portable::ZlibTransformStream: a write-only stream that runs every byte written to it
// through zlib (deflate or inflate) and passes what comes out to a target stream, through a
// fixed 32 KB buffer and with no further allocation. Without a target the output is discarded.
// The target is not owned and must outlive the stream.
//
// The stream's position is the count of bytes written in; seeking changes nothing and answers
// that count; reading always fails. One thread uses a stream at a time.
#pragma once

#include "framework/core/portable/stream.h"

#include <zlib.h>

#include <array>
#include <cstdint>

namespace Core::Portable
{

class ZlibTransformStream : public Core::IO::Stream
{
public:
    static constexpr int32_t kBufferBytes = 32768;

    ZlibTransformStream(const ZlibTransformStream&) = delete;
    ZlibTransformStream& operator=(const ZlibTransformStream&) = delete;

    int64_t tell() override { return total; }
    int64_t seek(int64_t, int32_t) override { return total; }
    int32_t read(void*, int32_t) override { return -1; }
    // Transforms the bytes and passes the output on. Answers size, or -1 (total unchanged)
    // when zlib refuses the data, the target fails or takes less than it is given, or the
    // data goes on after the end of a compressed stream.
    int32_t write(const void* buffer, int32_t size) override;
    // Starts a new zlib stream; total becomes 0.
    virtual void reset() = 0;

    // Ends the zlib stream and passes the rest of the output on. False when the target fails
    // or, for inflate, when the data written so far ends before the compressed stream does.
    bool finish();

protected:
    using Transform = int (*)(z_streamp, int);

    ZlibTransformStream(Core::IO::Stream* target, Transform transform);

    // Runs the transform until all input is consumed (or, with Z_FINISH, until the stream
    // ends), passing the output on after every run.
    bool pump(int flush);

    Core::IO::Stream* target = nullptr;
    Transform transform = nullptr;
    z_stream zstream{};
    std::array<Bytef, kBufferBytes> buffer{};
    int64_t total = 0;
};

// Compresses into the zlib format at a level of 0 (store) to 9 (smallest).
class ZlibCompressorStream final : public ZlibTransformStream
{
public:
    ZlibCompressorStream(Core::IO::Stream* target, int32_t level);
    // Finishes the stream into the target, when there is one.
    ~ZlibCompressorStream() override;

    int32_t getLevel() const { return level; }
    void reset() override;

private:
    int32_t level = 0;
};

// Decompresses the zlib format.
class ZlibDecompressorStream final : public ZlibTransformStream
{
public:
    explicit ZlibDecompressorStream(Core::IO::Stream* target);
    // Finishes the stream into the target, when there is one.
    ~ZlibDecompressorStream() override;

    void reset() override;
};

} // namespace Core::Portable
