// Core::IO::MemoryBlock: a block of bytes that either owns its memory (allocated with the C
// library, freed on release and destruction) or refers to memory of the caller, which it never
// frees or resizes. Beyond its capacity it may allocate a reserve of extra bytes (room for a
// terminator, say). Sizes are 64-bit and bounded by kMaxBytes, so that no size arithmetic can
// overflow and no request the allocator cannot serve is ever made.
#pragma once

#include <cstdint>

namespace Core::IO
{

class MemoryBlock
{
public:
    // Far beyond any block this system fills; what is asked for beyond it fails at once.
    static constexpr int64_t kMaxBytes = int64_t(1) << 40;

    // An empty owned block.
    MemoryBlock() = default;
    // With copy, a private owned copy of length bytes (empty when that cannot be allocated);
    // without, the caller's memory, which must outlive the block. Null data or a length below
    // 1 gives an empty owned block.
    MemoryBlock(void* data, int64_t length, bool copy);
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;
    ~MemoryBlock() { release(); }

    void* getData() const { return data; }
    int64_t getCapacity() const { return capacity; }
    int64_t getReserve() const { return reserve; }
    bool isOwned() const { return owned; }
    // Applies from the next resize on; negative counts as 0.
    void setReserve(int64_t bytes) { reserve = bytes < 0 ? 0 : bytes; }

    // Frees owned data; the block becomes empty and owned.
    void release();
    // Reallocates to n bytes (plus the reserve), keeping the contents; 0 frees the data. False,
    // with the block unchanged, for memory of the caller, a size below 0 or beyond kMaxBytes,
    // and a failed allocation.
    bool resize(int64_t n);
    // Moves data, capacity, reserve and ownership from other, which is left empty and not
    // owning. What this block owned before is freed.
    void take(MemoryBlock& other);

private:
    void* data = nullptr;
    int64_t capacity = 0;
    int64_t reserve = 0;
    bool owned = true;
};

} // namespace Core::IO
