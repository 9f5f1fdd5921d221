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

// A thread's cache: plain data, made at the thread's first use of the cache.
struct Kept
{
    Block* top[kSizes];
    unsigned count[kSizes];
    bool ended; // the thread's end freed the blocks: blocks freed later go straight back
};

// The thread's cache through a pointer in the initial-exec model: reaching it is one load off
// the thread pointer, where the cache itself in the library's dynamic thread-local storage
// took a call to __tls_get_addr on every allocation and every release. The pointer's eight
// bytes of static thread-local storage still fit when the library is loaded late (dlopen).
[[gnu::tls_model("initial-exec")]] thread_local Kept* keptOfThread = nullptr;

// What a thread's cache becomes when the thread ends: nothing kept, and what is freed later
// goes straight back. Never written.
Kept endedCache = {{}, {}, true};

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
        Kept* cache = keptOfThread;
        // Destructors that run after this one find the ended cache.
        keptOfThread = &endedCache;
        for (std::size_t list = 0; list < kSizes; ++list)
        {
            while (Block* block = cache->top[list])
            {
                ZYK_BLOCK_UNPOISON(block, list * kGrain);
                cache->top[list] = block->next;
                ::operator delete(block);
            }
        }
        delete cache;
    }
};

[[gnu::noinline]] Kept& makeKept()
{
    // Short of memory, the thread keeps nothing.
    auto* made = new (std::nothrow) Kept{};
    if (!made)
        return *(keptOfThread = &endedCache);
    keptOfThread = made;
    static thread_local Emptier emptier; // its destructor runs when the thread ends
    (void)emptier;
    return *made;
}

inline Kept& keptCache()
{
    Kept* cache = keptOfThread;
    return __builtin_expect(cache != nullptr, 1) ? *cache : makeKept();
}

} // namespace

void* BlockCache::allocate(std::size_t size)
{
    Kept& cache = keptCache();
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
    Kept& cache = keptCache();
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
}

} // namespace Zyk
