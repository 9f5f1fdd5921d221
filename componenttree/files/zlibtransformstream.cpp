/*
 * Runs zlib over a wrapped stream in a direction fixed at construction: written bytes are inflated
 * and pushed to the target, or source bytes are pulled, deflated and returned by read. Both
 * directions use one z_stream and one buffer, which holds zlib's output when inflating and its
 * input when deflating. Once zlib reports the end of its stream, ended stops further work, while
 * failed makes later reads or writes return -1.
 */
#include "componenttree/files/zlibtransformstream.h"

#include <zlib.h>

namespace Vantorin::QX
{

namespace
{
constexpr int kDeflateLevel = 6;
constexpr Zyk::int32 kChunkBytes = 16384;
} // namespace

struct ZlibTransformStream::Codec
{
    z_stream zs{};
    bool ready = false;
    unsigned char buffer[kChunkBytes];
    // Deflating: source bytes read but not yet taken by zlib.
    Zyk::int32 pending = 0;
    bool sourceEnded = false;
};

ZlibTransformStream::ZlibTransformStream(Zyk::IStream& stream, bool inflate, Zyk::int64 maxBytes)
    : wrapped(&stream), codec(std::make_unique<Codec>()), inflate(inflate), maxBytes(maxBytes)
{
    // ready records whether zlib's init succeeded. failed is also set by later errors, so the
    // destructor has to test ready to know whether there is zlib state to release.
    codec->ready = inflate ? inflateInit(&codec->zs) == Z_OK : deflateInit(&codec->zs, kDeflateLevel) == Z_OK;
    failed = !codec->ready;
}

ZlibTransformStream::~ZlibTransformStream()
{
    if (!codec->ready)
        return;
    if (inflate)
        inflateEnd(&codec->zs);
    else
        deflateEnd(&codec->zs);
}

Zyk::SharedPtr<ZlibTransformStream> ZlibTransformStream::inflating(Zyk::IStream& target, Zyk::int64 maxBytes)
{
    return Zyk::SharedPtr<ZlibTransformStream>::adopt(new ZlibTransformStream(target, true, maxBytes));
}

Zyk::SharedPtr<ZlibTransformStream> ZlibTransformStream::deflating(Zyk::IStream& source)
{
    return Zyk::SharedPtr<ZlibTransformStream>::adopt(new ZlibTransformStream(source, false, 0));
}

Zyk::tresult ZlibTransformStream::queryInterface(const Zyk::UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IStream, iid, object)
    return Unknown::queryInterface(iid, object);
}

Zyk::int32 ZlibTransformStream::write(const void* buffer, Zyk::int32 size)
{
    if (!inflate || failed || size < 0)
        return -1;
    if (size == 0)
        return 0;
    if (ended)
    {
        failed = true; // bytes after the end of the zlib stream
        return -1;
    }
    z_stream& zs = codec->zs;
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
    zs.avail_in = uInt(size);
    // A full output buffer may leave inflated bytes inside zlib: go on until it is not full.
    do
    {
        zs.next_out = codec->buffer;
        zs.avail_out = kChunkBytes;
        int status = ::inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR means that no progress was possible, for instance when the previous pass
        // exactly filled the buffer and nothing was left, so it does not count as damage.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
        {
            failed = true;
            return -1;
        }
        Zyk::int32 produced = kChunkBytes - Zyk::int32(zs.avail_out);
        // With maxBytes 100 and 90 bytes already written, a pass producing 11 fails, while one
        // producing 10 goes through.
        if (plainBytes + produced > maxBytes)
        {
            failed = true; // refuse before anything past the limit reaches the target
            return -1;
        }
        if (produced > 0 && wrapped->write(codec->buffer, produced) != produced)
        {
            failed = true;
            return -1;
        }
        plainBytes += produced;
        ended = status == Z_STREAM_END;
        if (status == Z_BUF_ERROR && produced == 0)
            break;
    } while ((zs.avail_in > 0 || zs.avail_out == 0) && !ended);
    // The inflated bytes are already on the target by now, so a failure here does not take them
    // back.
    if (zs.avail_in > 0)
    {
        failed = true; // trailing bytes after the stream's end
        return -1;
    }
    packedBytes += size;
    return size;
}

Zyk::int32 ZlibTransformStream::read(void* buffer, Zyk::int32 size)
{
    if (inflate || failed || size <= 0)
        return failed ? -1 : 0;
    Zyk::int32 produced = deflateInto(static_cast<unsigned char*>(buffer), size);
    if (produced > 0)
        packedBytes += produced;
    return produced;
}

Zyk::int32 ZlibTransformStream::deflateInto(unsigned char* out, Zyk::int32 size)
{
    z_stream& zs = codec->zs;
    zs.next_out = out;
    zs.avail_out = uInt(size);
    while (zs.avail_out > 0 && !ended)
    {
        // Refilled only when zlib has taken the whole previous chunk: next_in points into this
        // buffer, and reading sooner would overwrite bytes not yet compressed.
        if (zs.avail_in == 0 && !codec->sourceEnded)
        {
            Zyk::int32 got = wrapped->read(codec->buffer, kChunkBytes);
            if (got < 0)
            {
                failed = true;
                return -1;
            }
            codec->sourceEnded = got == 0;
            plainBytes += got;
            zs.next_in = codec->buffer;
            zs.avail_in = uInt(got);
        }
        // Once the source has returned 0, Z_FINISH is passed on each call until zlib reports
        // Z_STREAM_END, so the tail may be spread over several reads.
        int status = ::deflate(&zs, codec->sourceEnded ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_STREAM_ERROR)
        {
            failed = true;
            return -1;
        }
        ended = status == Z_STREAM_END;
    }
    return size - Zyk::int32(zs.avail_out);
}

} // namespace Vantorin::QX
