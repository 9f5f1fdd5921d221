// A growable run of bytes that the library's interfaces take where they fill or hand on bytes:
// frames, records and message bodies. Its storage comes from malloc, so the first byte is
// aligned for any record type; clear keeps the storage for the next use, and a move hands the
// bytes on without copying them. Not shared between threads while it changes.
#pragma once

#include "platform/base/export.h"
#include "platform/base/types.h"

#include <cstddef>

namespace Vantorin::QX
{

class QXNET_API ByteBuffer
{
public:
    ByteBuffer() = default;
    ByteBuffer(const void* data, std::size_t length) { append(data, length); }
    ~ByteBuffer();
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer& other) : ByteBuffer(other.data(), other.size()) {}
    ByteBuffer& operator=(const ByteBuffer& other);

    Zyk::uint8* data() { return bytes; }
    const Zyk::uint8* data() const { return bytes; }
    std::size_t size() const { return length; }
    std::size_t capacity() const { return room; }
    bool empty() const { return length == 0; }
    const Zyk::uint8* begin() const { return bytes; }
    const Zyk::uint8* end() const { return bytes + length; }
    Zyk::uint8& operator[](std::size_t index) { return bytes[index]; }
    Zyk::uint8 operator[](std::size_t index) const { return bytes[index]; }

    // Keeps the storage.
    void clear() { length = 0; }
    // False (and nothing changed) when memory runs out.
    bool reserve(std::size_t capacity);
    // New bytes are left as they are; false when memory runs out.
    bool resize(std::size_t size);
    void append(const void* data, std::size_t count);
    void assign(const void* data, std::size_t count);
    // Drops the first count bytes, moving the rest to the front.
    void consume(std::size_t count);

private:
    Zyk::uint8* bytes = nullptr;
    std::size_t length = 0;
    std::size_t room = 0;
};

} // namespace Vantorin::QX
