#include "hwaccess/korviadevice/core/zlibtransformstream.h"

namespace Core::Portable
{

ZlibTransformStream::ZlibTransformStream(Core::IO::Stream* targetStream, Transform function)
    : target(targetStream), transform(function)
{
}

int32_t ZlibTransformStream::write(const void* data, int32_t size)
{
    if (size < 0 || (size > 0 && data == nullptr))
        return -1;
    if (size == 0)
        return 0;
    zstream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    zstream.avail_in = uInt(size);
    const bool done = pump(Z_NO_FLUSH);
    // What zlib refused stays the caller's: the stream must not point into it afterwards.
    zstream.next_in = nullptr;
    zstream.avail_in = 0;
    if (!done)
        return -1;
    total += size;
    return size;
}

bool ZlibTransformStream::finish()
{
    zstream.next_in = nullptr;
    zstream.avail_in = 0;
    return pump(Z_FINISH);
}

bool ZlibTransformStream::pump(int flush)
{
    for (;;)
    {
        const uInt inputBefore = zstream.avail_in;
        zstream.next_out = buffer.data();
        zstream.avail_out = kBufferBytes;
        const int result = transform(&zstream, flush);
        // Z_BUF_ERROR only says that no progress was possible, which the checks below judge.
        // No dictionary is ever given, so a stream that needs one cannot be read.
        if (result == Z_NEED_DICT || (result < 0 && result != Z_BUF_ERROR))
            return false;
        const auto produced = int32_t(kBufferBytes - zstream.avail_out);
        if (produced > 0 && target != nullptr && target->write(buffer.data(), produced) != produced)
            return false;
        // zlib takes nothing beyond the end of a compressed stream; waiting for it to do so
        // would never end.
        if (result == Z_STREAM_END)
            return zstream.avail_in == 0;
        // Nothing moved: all input is taken, unless a finish finds the compressed data cut short.
        if (produced == 0 && zstream.avail_in == inputBefore)
            return flush != Z_FINISH && zstream.avail_in == 0;
        // Room left in the buffer means zlib has nothing more to give for this input.
        if (flush != Z_FINISH && zstream.avail_in == 0 && zstream.avail_out != 0)
            return true;
    }
}

ZlibCompressorStream::ZlibCompressorStream(Core::IO::Stream* targetStream, int32_t compressionLevel)
    : ZlibTransformStream(targetStream, deflate), level(compressionLevel)
{
    // When this fails the state stays empty and every transform fails, so writes answer -1.
    deflateInit(&zstream, level);
}

ZlibCompressorStream::~ZlibCompressorStream()
{
    if (target != nullptr)
        finish();
    deflateEnd(&zstream);
}

void ZlibCompressorStream::reset()
{
    deflateReset(&zstream);
    total = 0;
}

ZlibDecompressorStream::ZlibDecompressorStream(Core::IO::Stream* targetStream)
    : ZlibTransformStream(targetStream, inflate)
{
    inflateInit(&zstream);
}

ZlibDecompressorStream::~ZlibDecompressorStream()
{
    if (target != nullptr)
        finish();
    inflateEnd(&zstream);
}

void ZlibDecompressorStream::reset()
{
    inflateReset(&zstream);
    total = 0;
}

} // namespace Core::Portable
