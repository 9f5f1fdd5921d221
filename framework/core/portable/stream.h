// Core::IO::Stream: the byte stream of the portable core, for code that carries nothing else of
// the framework. Positions and sizes are 64-bit; one call moves at most 2 GiB. Streams are not
// synchronised: one thread uses a stream at a time.
#pragma once

#include <cstdint>

namespace Core::IO
{

class Stream
{
public:
    enum SeekMode : int32_t
    {
        kSeekSet = 0, // from the start
        kSeekCur = 1, // from the current position
        kSeekEnd = 2, // from the end
    };

    virtual ~Stream() = default;

    virtual int64_t tell() = 0;
    // Returns the new position; an unknown mode leaves the position.
    virtual int64_t seek(int64_t offset, int32_t mode) = 0;
    // Returns the bytes read; 0 at the end.
    virtual int32_t read(void* buffer, int32_t size) = 0;
    // Returns the bytes written, or -1 when nothing could be written.
    virtual int32_t write(const void* buffer, int32_t size) = 0;
};

} // namespace Core::IO
