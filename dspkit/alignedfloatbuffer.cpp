/*
 * Keeps a float array at an aligned address inside a larger block: raw is the pointer realloc and
 * free need, aligned is where the samples start.
 */
#include "dspkit/alignedfloatbuffer.h"

#include <cstdint>
#include <cstdlib>

namespace DSPKit
{

AlignedFloatBuffer::~AlignedFloatBuffer()
{
    free();
}

bool AlignedFloatBuffer::resize(int32 n)
{
    if (n == length)
        return true;
    if (n < 0 || size_t(n) > (SIZE_MAX - kAlignmentBytes) / 4)
        return false;
    void* block = std::realloc(raw, size_t(n) * 4 + kAlignmentBytes);
    if (!block)
        return false;
    raw = block;
    // The spare 128 bytes leave room to round up: a raw address of 0x1010 gives 0x1080.
    aligned = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(raw) + kAlignmentBytes - 1) &
                                       ~uintptr_t(kAlignmentBytes - 1));
    length = n;
    return true;
}

void AlignedFloatBuffer::fill(float value)
{
    for (int32 i = 0; i < length; ++i)
        aligned[i] = value;
}

void AlignedFloatBuffer::free()
{
    std::free(raw);
    raw = nullptr;
    aligned = nullptr;
    length = 0;
}

} // namespace DSPKit
