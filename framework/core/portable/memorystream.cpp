/*
 * Reads and writes through one position over a memory block that is either allocated and grown in
 * steps or the caller's own. The methods keep position within 0..size and size within the
 * capacity: seek clamps, setSize pulls the position back, and write calls makeRoom before it
 * copies. read relies on this when it subtracts position from size.
 */
#include "framework/core/portable/memorystream.h"

#include <cstring>

namespace Core::IO
{

MemoryStream::MemoryStream(int64_t step) : growStep(step < 1 ? 0 : step) {}

MemoryStream::MemoryStream(void* data, int64_t length) : block(data, length, false), size(block.getCapacity())
{
}

bool MemoryStream::setSize(int64_t n)
{
    if (n < 0 || n > block.getCapacity())
        return false;
    size = n;
    if (position > n)
        position = n;
    return true;
}

int64_t MemoryStream::seek(int64_t offset, int32_t mode)
{
    int64_t base = 0;
    switch (mode)
    {
    case kSeekSet:
        base = 0;
        break;
    case kSeekCur:
        base = position;
        break;
    case kSeekEnd:
        base = size;
        break;
    default:
        return position;
    }
    int64_t target = 0;
    // A sum beyond 64 bits lands on the end that the offset points to.
    if (__builtin_add_overflow(base, offset, &target))
        target = offset > 0 ? size : 0;
    position = target < 0 ? 0 : target > size ? size : target;
    return position;
}

int32_t MemoryStream::read(void* buffer, int32_t n)
{
    if (!buffer || n <= 0)
        return 0;
    int64_t available = size - position;
    int32_t count = available < n ? int32_t(available) : n;
    if (count > 0)
    {
        std::memcpy(buffer, static_cast<const char*>(block.getData()) + position, std::size_t(count));
        position += count;
    }
    return count;
}

// With a step of 100, a need of 250 gives 300, and so does a need of exactly 200; a step of 0
// forbids growth.
bool MemoryStream::makeRoom(int64_t needed)
{
    if (needed <= block.getCapacity())
        return true;
    if (growStep == 0)
        return false;
    // The next whole multiple of the grow step beyond what is needed.
    int64_t steps = needed / growStep + 1;
    int64_t capacity = 0;
    if (__builtin_mul_overflow(steps, growStep, &capacity))
        return false;
    return block.resize(capacity);
}

// When growth fails, the contents, size and position stay as they were.
int32_t MemoryStream::write(const void* buffer, int32_t n)
{
    if (n < 0 || (n > 0 && !buffer))
        return -1;
    // position is at most MemoryBlock::kMaxBytes, so the sum cannot overflow.
    if (!makeRoom(position + n))
        return -1;
    if (n > 0)
    {
        std::memcpy(static_cast<char*>(block.getData()) + position, buffer, std::size_t(n));
        position += n;
        if (position > size)
            size = position;
    }
    return n;
}

} // namespace Core::IO
