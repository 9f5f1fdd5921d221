#include "platform/zyksystem/memoryallocator.h"

#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Zyk
{

namespace
{

// The process keeps the heap it has grown. The C library's default hands freed memory back to
// the kernel as soon as a few hundred kilobytes lie free at the top of the heap, so loading a
// large preset or a mirrored tree again faults every page back in; on a virtual machine a page
// fault costs tens of microseconds, more than the rest of such a load. Fixed thresholds
// instead: blocks from 4 MB get their own mapping (given back on free), and up to 32 MB may
// lie free in the heap before it shrinks. Set when the library loads, before any thread runs.
#ifdef __GLIBC__
constexpr int kOwnMappingBytes = 4 << 20;
constexpr int kKeptFreeBytes = 32 << 20;
const bool heapConfigured = mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes) == 1 &&
                            mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes) == 1;
#endif

} // namespace

MemoryAllocator& MemoryAllocator::instance()
{
    // Never destroyed: blocks may be freed by modules that unload after static destruction.
    static MemoryAllocator* allocator = new MemoryAllocator;
    return *allocator;
}

IMemoryAllocator& GetMemoryAllocator()
{
    return MemoryAllocator::instance();
}

void* MemoryAllocator::allocate(size_t size)
{
    int32 pending = failuresPending.load(std::memory_order_relaxed);
    while (pending > 0)
        if (failuresPending.compare_exchange_weak(pending, pending - 1, std::memory_order_relaxed))
            return nullptr;
    if (size == 0)
        return nullptr;
    void* block = nullptr;
    if (posix_memalign(&block, kBlockAlignmentBytes, size) != 0)
        return nullptr;
    return block;
}

void MemoryAllocator::free(void* block)
{
    std::free(block);
}

void MemoryAllocator::failNextAllocations(int32 count)
{
    failuresPending.store(count > 0 ? count : 0, std::memory_order_relaxed);
}

} // namespace Zyk
