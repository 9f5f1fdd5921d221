#include "platform/zyktext/blockcache.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZYK_BLOCK_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define ZYK_BLOCK_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define ZYK_BLOCK_POISON(block, size) ((void)(block), (void)(size))
#define ZYK_BLOCK_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

namespace Zyk
{

namespace
{

constexpr std::size_t kGrain = alignof(std::max_align_t) < 8 ? alignof(std::max_align_t) : 8;
constexpr std::size_t kSizes = BlockCache::kMaxBytes / kGrain + 1;
constexpr std::size_t kMaxKeptBytes = std::size_t(1) << 20;

struct Block
{
    Block* next;
};

// Plain data, so that reaching it costs no check of its construction, and readable to the
// thread's very end.
struct Kept
{
    Block* top[kSizes];
    unsigned count[kSizes];
    bool emptiedAtExit; // the thread's exit will free the blocks
    bool ended;         // they were freed: blocks freed later go straight back
};
thread_local Kept kept{};

// Whether blocks of the size are kept, and in which list.
bool listOf(std::size_t size, std::size_t& list)
{
    if (size < sizeof(Block) || size > BlockCache::kMaxBytes || size % kGrain != 0)
        return false;
    list = size / kGrain;
    return true;
}

struct Emptier
{
    ~Emptier()
    {
        Kept& cache = kept;
        cache.ended = true;
        for (std::size_t list = 0; list < kSizes; ++list)
        {
            while (Block* block = cache.top[list])
            {
                ZYK_BLOCK_UNPOISON(block, list * kGrain);
                cache.top[list] = block->next;
                ::operator delete(block);
            }
            cache.count[list] = 0;
        }
    }
};

[[gnu::noinline]] void emptyAtExit(Kept& cache)
{
    static thread_local Emptier emptier; // its destructor runs when the thread ends
    (void)emptier;
    cache.emptiedAtExit = true;
}

} // namespace

void* BlockCache::allocate(std::size_t size)
{
    Kept& cache = kept;
    std::size_t list = 0;
    if (listOf(size, list))
        if (Block* block = cache.top[list])
        {
            ZYK_BLOCK_UNPOISON(block, size);
            cache.top[list] = block->next;
            --cache.count[list];
            // The next block of the size is asked for now: its link is read by the next
            // allocation, which would otherwise wait for a line freed long before.
            __builtin_prefetch(block->next);
            return block;
        }
    return ::operator new(size);
}

void BlockCache::release(void* memory, std::size_t size) noexcept
{
    Kept& cache = kept;
    std::size_t list = 0;
    if (!memory || cache.ended || !listOf(size, list) || cache.count[list] * size >= kMaxKeptBytes)
    {
        ::operator delete(memory);
        return;
    }
    auto* block = static_cast<Block*>(memory);
    block->next = cache.top[list];
    // The link stays readable: the leak checker follows no pointer kept in poisoned memory, and
    // would take every block after a list's first for lost.
    ZYK_BLOCK_POISON(reinterpret_cast<char*>(block) + sizeof(Block), size - sizeof(Block));
    cache.top[list] = block;
    ++cache.count[list];
    // Last, so that the kept list is reached once.
    if (!cache.emptiedAtExit)
        emptyAtExit(cache);
}

} // namespace Zyk
