/*
 * Deflates and inflates whole message bodies with one pair of zlib streams per thread. Both
 * directions work in chunks: the output buffer grows by up to 16384 bytes, zlib fills the new
 * part, and the unused tail is cut off again. A stream that failed to initialise makes only its
 * own direction return false.
 */
#include "platform/qxnet/messagecodec.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace Vantorin::QX
{

namespace
{
// For a 5,000-parameter tree (161 KB of compact JSON) level 3 deflates and inflates in about
// 1.2 ms to 18 KB, within 0.2 ms of level 1's time on loopback and the fastest of all levels
// once the body crosses a 100 Mbit link; level 6 took 2 ms for 13 KB (remotetree_bench,
// SyncBodyLevel).
constexpr int kCompressionLevel = 3;
constexpr std::size_t kChunkBytes = 16384;
} // namespace

// Lives on the heap and is never moved, because zlib's internal state points back to its z_stream.
struct MessageCodec::Streams
{
    z_stream deflater{};
    z_stream inflater{};
    bool deflaterReady = false;
    bool inflaterReady = false;
    ByteBuffer room;
};

MessageCodec& MessageCodec::forCurrentThread()
{
    thread_local MessageCodec codec;
    return codec;
}

MessageCodec::MessageCodec() : streams(new Streams)
{
    streams->deflaterReady = deflateInit(&streams->deflater, kCompressionLevel) == Z_OK;
    streams->inflaterReady = inflateInit(&streams->inflater) == Z_OK;
}

MessageCodec::~MessageCodec()
{
    if (streams->deflaterReady)
        deflateEnd(&streams->deflater);
    if (streams->inflaterReady)
        inflateEnd(&streams->inflater);
    delete streams;
}

ByteBuffer& MessageCodec::room()
{
    return streams->room;
}

void MessageCodec::trimRoom()
{
    streams->room.clear();
    if (streams->room.capacity() > kKeptRoomBytes)
        streams->room = ByteBuffer();
}

bool MessageCodec::compress(const void* data, std::size_t length, ByteBuffer& out)
{
    // avail_in is a 32-bit count, so a longer length would be cut without notice.
    if (!streams->deflaterReady || length > UINT32_MAX)
        return false;
    z_stream& z = streams->deflater;
    // An earlier body may have stopped half way on an error; the reset drops what it left behind.
    deflateReset(&z);
    z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    z.avail_in = uInt(length);
    int status = Z_OK;
    while (status == Z_OK)
    {
        std::size_t start = out.size();
        if (!out.resize(start + kChunkBytes))
            return false;
        z.next_out = out.data() + start;
        z.avail_out = uInt(kChunkBytes);
        // Z_FINISH returns Z_OK while output room runs out before the end. A result of 40000 bytes
        // takes three passes, of 16384, 16384 and 7232 bytes.
        status = deflate(&z, Z_FINISH);
        out.resize(out.size() - z.avail_out);
    }
    return status == Z_STREAM_END;
}

bool MessageCodec::inflate(const void* data, std::size_t length, ByteBuffer& out, std::size_t maxBytes)
{
    out.clear();
    if (!streams->inflaterReady || length > UINT32_MAX)
        return false;
    z_stream& z = streams->inflater;
    inflateReset(&z);
    z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    z.avail_in = uInt(length);
    int status = Z_OK;
    while (status == Z_OK)
    {
        // The output can be full before zlib has read the end of the stream. A body of exactly
        // maxBytes ends here with the probe untouched; one byte more fills the probe and the body
        // is refused.
        if (out.size() >= maxBytes)
        {
            // Only an empty end may follow the cap.
            Bytef probe;
            z.next_out = &probe;
            z.avail_out = 1;
            // The global name is needed, since plain inflate would find this member function.
            status = ::inflate(&z, Z_NO_FLUSH);
            if (status == Z_STREAM_END && z.avail_out == 1)
                break;
            out.clear();
            return false;
        }
        std::size_t chunk = std::min(kChunkBytes, maxBytes - out.size());
        std::size_t start = out.size();
        if (!out.resize(start + chunk))
        {
            out.clear();
            return false;
        }
        // Taken after resize, which may have moved the data.
        z.next_out = out.data() + start;
        z.avail_out = uInt(chunk);
        status = ::inflate(&z, Z_NO_FLUSH);
        out.resize(out.size() - z.avail_out);
        if (status == Z_BUF_ERROR && z.avail_in == 0)
            break; // truncated
    }
    // Reaching the end is not enough: input left over means the body is not one single stream.
    if (status != Z_STREAM_END || z.avail_in != 0)
    {
        out.clear();
        return false;
    }
    return true;
}

} // namespace Vantorin::QX
