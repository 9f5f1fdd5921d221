// Core::MemoryPool: a named pool of fixed-size elements, pre-allocated in 16-byte aligned blocks
// (buckets) so that handing out an element needs no heap call. The free elements form a
// singly linked list through their first word; the list's discipline is the pool's policy.
//
// The plug-in creates its pools while it loads and destroys them when it unloads, both on the
// loading thread: buckets and counters change only there. The free list itself may be pushed
// from any thread (Core::Portable::AtomicPolicy).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>

namespace Core
{
namespace Portable
{

// A lock-free free list: push from any thread, and take the whole list in one atomic step.
// There is no single pop, so the list cannot suffer from a reused head (the ABA problem).
struct AtomicPolicy
{
    struct Link
    {
        Link* next;
    };

    class FreeList
    {
    public:
        void push(Link* element)
        {
            element->next = head.load(std::memory_order_relaxed);
            while (!head.compare_exchange_weak(element->next, element, std::memory_order_release,
                                               std::memory_order_relaxed))
            {
            }
        }
        // Empties the list and returns what it held, last pushed first.
        Link* flush() { return head.exchange(nullptr, std::memory_order_acquire); }
        // The last pushed element, for looking at the list without changing it.
        const Link* peek() const { return head.load(std::memory_order_acquire); }

    private:
        std::atomic<Link*> head{nullptr};
    };
};

} // namespace Portable

template <typename Policy>
class MemoryPool
{
public:
    using Link = typename Policy::Link;

    static constexpr int32_t kAlignmentBytes = 16;
    // Far beyond any pool of this plug-in; a bucket beyond it is refused before the allocator
    // is asked, so no size is requested that the allocator cannot serve.
    static constexpr std::size_t kMaxBlockBytes = std::size_t(1) << 40;

    // One allocated block and the number of elements it holds.
    struct Bucket
    {
        void* block;
        int32_t count;
    };

    // The name is not copied: it names the pool for the pool's whole life.
    MemoryPool(int32_t elementSizeBytes, const char* poolName) : elementSize(elementSizeBytes), name(poolName)
    {
    }
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;
    ~MemoryPool() { flush(); }

    const char* getName() const { return name; }
    int32_t getElementSize() const { return elementSize; }
    // Distance between neighbouring elements: the element size rounded up to the alignment.
    std::size_t getElementSpacing() const
    {
        return (std::size_t(elementSize) + kAlignmentBytes - 1) / kAlignmentBytes * kAlignmentBytes;
    }
    int32_t getTotal() const { return total; }
    int32_t getUsed() const { return used; }
    const std::list<Bucket>& getBuckets() const { return buckets; }
    const Link* getFreeList() const { return freeList.peek(); }

    // Allocates one block of count elements and frees every element into the list, in address
    // order. False, with nothing changed, for a count or element size below 1 and when the
    // block cannot be allocated.
    bool addBucket(int32_t count)
    {
        if (count < 1 || elementSize < 1)
            return false;
        const std::size_t spacing = getElementSpacing();
        const std::size_t bytes = spacing * std::size_t(count) + kAlignmentBytes;
        if (bytes > kMaxBlockBytes)
            return false;
        auto* block = static_cast<std::byte*>(std::aligned_alloc(kAlignmentBytes, bytes));
        if (block == nullptr)
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            auto* element = reinterpret_cast<Link*>(block + spacing * std::size_t(i));
            element->next = nullptr;
            freeList.push(element);
        }
        buckets.push_back(Bucket{block, count});
        total += count;
        return true;
    }

    // Empties the free list, then frees every block, oldest first. Elements handed out before
    // become invalid.
    void flush()
    {
        freeList.flush();
        for (const Bucket& bucket : buckets)
            std::free(bucket.block);
        buckets.clear();
        total = 0;
        used = 0;
    }

private:
    typename Policy::FreeList freeList;
    int32_t elementSize = 0;
    int32_t total = 0;
    int32_t used = 0;
    const char* name = nullptr;
    std::list<Bucket> buckets;
};

} // namespace Core
