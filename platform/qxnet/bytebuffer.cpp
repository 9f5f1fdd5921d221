/*
 * Manages a malloc block with a used length and a capacity. Growth goes through reserve, which
 * enlarges the block but does not shrink it. Running out of memory makes reserve and resize return
 * false, while append and the copies built on it throw std::bad_alloc.
 */
#include "platform/qxnet/bytebuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Vantorin::QX
{

ByteBuffer::~ByteBuffer()
{
    std::free(bytes);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : bytes(other.bytes), length(other.length), room(other.room)
{
    other.bytes = nullptr;
    other.length = other.room = 0;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    if (this != &other)
    {
        std::free(bytes);
        bytes = other.bytes;
        length = other.length;
        room = other.room;
        other.bytes = nullptr;
        other.length = other.room = 0;
    }
    return *this;
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other)
{
    if (this != &other)
        assign(other.data(), other.size());
    return *this;
}

bool ByteBuffer::reserve(std::size_t capacity)
{
    if (capacity <= room)
        return true;
    // Held apart from bytes because a failed realloc returns null and leaves the old block valid.
    auto* grown = static_cast<Zyk::uint8*>(std::realloc(bytes, capacity));
    if (!grown)
        return false;
    bytes = grown;
    room = capacity;
    return true;
}

// With room for 100, a size of 101 asks for 200 bytes and falls back to 101 if that fails; a size
// of 250 asks for 250.
bool ByteBuffer::resize(std::size_t size)
{
    // Appending a byte at a time must not copy the whole run each time.
    if (size > room && !reserve(size > 2 * room ? size : 2 * room) && !reserve(size))
        return false;
    length = size;
    return true;
}

// The data must not lie inside this buffer, since growing may move the block.
void ByteBuffer::append(const void* data, std::size_t count)
{
    if (count == 0)
        return;
    std::size_t at = length;
    if (!resize(length + count))
        throw std::bad_alloc();
    std::memcpy(bytes + at, data, count);
}

void ByteBuffer::assign(const void* data, std::size_t count)
{
    length = 0;
    append(data, count);
}

void ByteBuffer::consume(std::size_t count)
{
    if (count >= length)
    {
        length = 0;
        return;
    }
    // The ranges can overlap: consuming 4 of 10 bytes moves 6 bytes from offset 4 to offset 0.
    std::memmove(bytes, bytes + count, length - count);
    length -= count;
}

} // namespace Vantorin::QX
