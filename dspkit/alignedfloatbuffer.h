// AlignedFloatBuffer: a float array on a 128-byte boundary, reused between frames by the
// spectrum analyser and outputs. A failed resize keeps the old array and length.
#pragma once

#include "platform/base/types.h"

namespace DSPKit
{

using Zyk::int32;

class AlignedFloatBuffer
{
public:
    static constexpr int32 kAlignmentBytes = 128;

    AlignedFloatBuffer() = default;
    AlignedFloatBuffer(const AlignedFloatBuffer&) = delete;
    AlignedFloatBuffer& operator=(const AlignedFloatBuffer&) = delete;
    ~AlignedFloatBuffer();

    // Nothing when n equals the count; false (and nothing changed) when n is negative or the
    // memory cannot be had. The contents after a reallocation are unspecified.
    bool resize(int32 n);
    void fill(float value);
    void free();

    float* data() const { return aligned; }
    int32 count() const { return length; }
    float& operator[](int32 i) const { return aligned[i]; }

private:
    void* raw = nullptr;
    float* aligned = nullptr;
    int32 length = 0;
};

} // namespace DSPKit
