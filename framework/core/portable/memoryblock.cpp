/*
 * Allocates, borrows, hands over and frees one run of bytes; the owned flag decides whether free
 * and realloc may touch it.
 */
#include "framework/core/portable/memoryblock.h"

#include <cstdlib>
#include <cstring>

namespace Core::IO
{

MemoryBlock::MemoryBlock(void* source, int64_t length, bool copy)
{
    if (!source || length < 1)
        return;
    if (!copy)
    {
        data = source;
        capacity = length;
        owned = false;
    }
    else if (resize(length))
    {
        std::memcpy(data, source, std::size_t(length));
    }
}

void MemoryBlock::release()
{
    if (owned)
        std::free(data);
    data = nullptr;
    capacity = 0;
    owned = true;
}

bool MemoryBlock::resize(int64_t n)
{
    // The limit is tested by subtraction, so n + reserve is not computed until it is known to fit.
    if (!owned || n < 0 || n > kMaxBytes || reserve > kMaxBytes - n)
        return false;
    if (n == 0)
    {
        std::free(data);
        data = nullptr;
        capacity = 0;
        return true;
    }
    void* grown = std::realloc(data, std::size_t(n + reserve));
    if (!grown)
        return false;
    data = grown;
    // The reserve is allocated but not counted in capacity.
    capacity = n;
    return true;
}

void MemoryBlock::take(MemoryBlock& other)
{
    if (&other == this)
        return;
    release();
    data = other.data;
    capacity = other.capacity;
    reserve = other.reserve;
    owned = other.owned;
    other.data = nullptr;
    other.capacity = 0;
    other.reserve = 0;
    // Until release makes it owned again, other refuses every resize.
    other.owned = false;
}

} // namespace Core::IO
