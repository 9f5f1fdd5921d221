// The byte stream interface. Files of the system library's file system, package members,
// network bodies and the framework's memory streams all arrive as IStream objects, so it
// lives below the layers and the framework alike.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct IStream : IUnknown
{
    enum SeekMode : int32
    {
        kSeekSet = 0,
        kSeekCur = 1,
        kSeekEnd = 2
    };

    // Returns the bytes read; 0 at the end.
    virtual int32 read(void* buffer, int32 size) = 0;
    // Returns the bytes written, -1 on failure (nothing written then).
    virtual int32 write(const void* buffer, int32 size) = 0;
    virtual int64 tell() = 0;
    virtual bool isSeekable() = 0;
    // Returns the new position.
    virtual int64 seek(int64 offset, int32 mode) = 0;

    // {7FCAB9B0-E595-4A01-9EF1-A73F22BA89BD}
    ZYK_DECLARE_IID(0x7FCAB9B0, 0xE595, 0x4A01, 0x9E, 0xF1, 0xA7, 0x3F, 0x22, 0xBA, 0x89, 0xBD)
};

// A stream over one contiguous buffer in memory.
struct IMemoryStream : IStream
{
    virtual const void* getDataPointer() const = 0;
    // The logical size in bytes.
    virtual int64 getDataSize() const = 0;

    // {4BFCD923-CD79-47FF-8FB4-FE02450B3818}
    ZYK_DECLARE_IID(0x4BFCD923, 0xCD79, 0x47FF, 0x8F, 0xB4, 0xFE, 0x02, 0x45, 0x0B, 0x38, 0x18)
};

} // namespace Zyk
