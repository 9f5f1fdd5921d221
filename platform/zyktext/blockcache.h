// BlockCache: the small blocks a thread frees, kept by size for its next allocations of that
// size. A document's tree is made of thousands of small objects of a few classes (a list, a
// queue entry, a text for each element) that are freed together and made again by the next
// load; the C library's allocator made and freed each through its general bins, several times
// the work of taking a block off a list. A class uses it through its own operators new and
// delete (ZYK_CACHED_BLOCKS), which its subclasses inherit with their own sizes.
//
// Blocks of up to kMaxBytes are kept, at most about 1 MB of each size per thread; the rest go
// back at once, and all of them when the thread ends. A block may be freed on another thread
// than the one that made it: it then stays with that thread. The cache lives in this library,
// which is never unloaded, so a module that uses it can be. Under AddressSanitizer a kept block
// stays poisoned until it is handed out again, so a use after its object was deleted is still
// caught, all but its first pointer's width: the link to the next kept block, which the leak
// checker must be able to follow.
#pragma once

#include "platform/base/export.h"

#include <cstddef>

namespace Zyk
{

class ZYKTEXT_API BlockCache
{
public:
    static constexpr std::size_t kMaxBytes = 512;

    static void* allocate(std::size_t size);
    // size: as allocate was asked for.
    static void release(void* block, std::size_t size) noexcept;
};

// A standard container's allocator over the cache. Sizes are rounded up to whole eight-byte
// grains, which the cache keeps: a text of nine UTF-16 units asks for twenty bytes.
template <class T>
struct CachedAllocator
{
    using value_type = T;

    CachedAllocator() = default;
    template <class U>
    CachedAllocator(const CachedAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n) { return static_cast<T*>(BlockCache::allocate(bytesFor(n))); }
    void deallocate(T* block, std::size_t n) noexcept { BlockCache::release(block, bytesFor(n)); }

    template <class U>
    bool operator==(const CachedAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static std::size_t bytesFor(std::size_t n) { return (n * sizeof(T) + 7) & ~std::size_t(7); }
};

} // namespace Zyk

// Declares a class's operators new and delete through the cache.
#define ZYK_CACHED_BLOCKS                                                                                    \
    static void* operator new(std::size_t size)                                                              \
    {                                                                                                        \
        return ::Zyk::BlockCache::allocate(size);                                                            \
    }                                                                                                        \
    static void operator delete(void* block, std::size_t size) noexcept                                      \
    {                                                                                                        \
        ::Zyk::BlockCache::release(block, size);                                                             \
    }
