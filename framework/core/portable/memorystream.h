// Core::IO::MemoryStream: a stream over one block of memory, either its own growable buffer or
// a fixed buffer of the caller. Writing beyond the capacity grows an owned buffer to the next
// whole multiple of the grow step beyond what is needed, so a stream written in small pieces
// reallocates once per grow step; a stream without grow step (caller memory, or step 0) never
// grows and refuses such a write. Always 0 <= position <= size <= capacity.
#pragma once

#include "framework/core/portable/memoryblock.h"
#include "framework/core/portable/stream.h"

namespace Core::IO
{

class MemoryStream : public Stream
{
public:
    // An empty owned buffer; a grow step below 1 means it never grows.
    explicit MemoryStream(int64_t growStep);
    // The caller's memory: neither copied nor owned, never grown; size = length, position 0.
    MemoryStream(void* data, int64_t length);
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    const MemoryBlock& getBlock() const { return block; }
    int64_t getSize() const { return size; }
    int64_t getGrowStep() const { return growStep; }
    // Sets the logical size within the capacity, moving the position back to it when it was
    // beyond. False for a size below 0 or above the capacity.
    bool setSize(int64_t n);
    // Grows an owned buffer at once to the capacity that one write up to end would leave (the
    // next whole grow step beyond it), for a writer that knows how much will come: a buffer of
    // megabytes written in small pieces is otherwise reallocated, and moved, once a grow step.
    // True when the capacity holds end; false, with nothing changed, where a write up to end
    // would fail.
    bool reserve(int64_t end) { return makeRoom(end); }

    // Stream. seek clamps the result to 0..size.
    int64_t tell() override { return position; }
    int64_t seek(int64_t offset, int32_t mode) override;
    int32_t read(void* buffer, int32_t n) override;
    int32_t write(const void* buffer, int32_t n) override;

private:
    MemoryBlock block;
    int64_t growStep = 0;
    int64_t position = 0;
    int64_t size = 0;

    bool makeRoom(int64_t needed);
};

} // namespace Core::IO
