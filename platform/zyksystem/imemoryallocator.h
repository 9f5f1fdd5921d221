// Aligned memory for sample buffers, from GetMemoryAllocator. Process-wide and thread-safe;
// a block may be freed on another thread or by another module than the one that took it.
#pragma once

#include "platform/base/export.h"
#include "platform/base/unknown.h"

#include <cstddef>

namespace Zyk
{

struct IMemoryAllocator : IUnknown
{
    // Every block starts on this boundary, so that vector loads of samples need no peeling.
    static constexpr size_t kBlockAlignmentBytes = 32;

    // A block of size bytes, or null when the memory cannot be had (and for size 0).
    virtual void* allocate(size_t size) = 0;
    // Returns a block that allocate answered; null does nothing.
    virtual void free(void* block) = 0;

    // For tests of callers' failure paths: the next count calls of allocate answer null, as if
    // the memory were exhausted. 0 ends a pending failure.
    virtual void failNextAllocations(int32 count) = 0;

    // {6B0F3E27-A1C4-4D58-9E3B-72D6C0A815F4}
    ZYK_DECLARE_IID(0x6B0F3E27, 0xA1C4, 0x4D58, 0x9E, 0x3B, 0x72, 0xD6, 0xC0, 0xA8, 0x15, 0xF4)
};

// The process's allocator; the caller does not release it.
ZYKSYSTEM_API IMemoryAllocator& GetMemoryAllocator();

} // namespace Zyk
