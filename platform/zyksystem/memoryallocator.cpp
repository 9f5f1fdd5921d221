#include "platform/zyksystem/memoryallocator.h"

#include <cstdlib>

namespace Zyk
{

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
