/*
 * Manages the single allocator block behind a multichannel sample buffer and keeps the description
 * and channel table in step with it. Construction and cloning go through resize, which leaves
 * matching buffers alone, drops the samples, or has allocate build a new aligned block. Since
 * freeSamples resets the description, the new counts are written only after it. Channel pointers
 * lead into the block and go stale once it is replaced.
 */
#include "Plugins/Ovado/audio/audiobuffer.h"

#include "platform/zyksystem/imemoryallocator.h"

#include <cstdint>
#include <cstring>

namespace Zyk
{

ZYK_DEFINE_CLASS(AudioBuffer, Object)

AudioBuffer::AudioBuffer() : AudioBuffer(0, 1, kFloatPrecision) {}

AudioBuffer::AudioBuffer(int32 frameCount, int32 channelCount, int32 precision)
{
    data.channels = channelTable;
    // resize refuses a precision other than 0 or 1, so the field gets a valid value first: asking
    // for 7 leaves an empty float buffer.
    data.precision = precision == kDoublePrecision ? kDoublePrecision : kFloatPrecision;
    resize(frameCount, channelCount, precision, true);
}

AudioBuffer::~AudioBuffer()
{
    GetMemoryAllocator().free(block);
}

Object* AudioBuffer::clone() const
{
    auto* copy = new AudioBuffer(0, 0, data.precision);
    // No zeroing here: copyBuffer overwrites the frames, or hands over a mask that declares the
    // samples meaningless.
    if (!copy->resize(data.frameCount, data.channelCount, data.precision, false))
    {
        copy->release();
        return nullptr;
    }
    copyBuffer(copy->data, data, -1);
    // The copy's mask also where copyBuffer leaves it alone (a partly silent source).
    copy->data.silenceMask = data.silenceMask;
    return copy;
}

bool AudioBuffer::resize(int32 frameCount, int32 channelCount, int32 precision, bool clear)
{
    if (frameCount == data.frameCount && channelCount == data.channelCount && precision == data.precision)
        return true;
    // The channel table has room for kMaxChannels, and only two sample sizes exist.
    if (channelCount < 0 || channelCount > kMaxChannels || precision < kFloatPrecision ||
        precision > kDoublePrecision)
        return false;
    if (channelCount > 0 && frameCount > 0)
        return allocate(channelCount, frameCount, precision, clear);
    // Without channels, or with 0 or fewer frames, the frame count ends as 0 and the channel
    // pointers as null.
    freeSamples();
    data.precision = precision;
    data.channelCount = channelCount;
    return true;
}

bool AudioBuffer::allocate(int32 channelCount, int32 frameCount, int32 precision, bool clear)
{
    // Rounds each channel up to a multiple of 32 bytes: 100 float frames take 400 bytes, and (400
    // + 31) & ~31 = 416. Two channels then need 2 × 416 + 32 = 864.
    const size_t stride = ((size_t(4) << precision) * size_t(frameCount) + kChannelAlignmentBytes - 1) &
                          ~(kChannelAlignmentBytes - 1);
    const size_t size = stride * size_t(channelCount) + kChannelAlignmentBytes;
    // Obtained before the old block is freed, so that a failure leaves the buffer intact.
    void* newBlock = GetMemoryAllocator().allocate(size);
    if (!newBlock)
        return false;
    freeSamples();
    block = newBlock;
    blockSize = size;
    data.frameCount = frameCount;
    data.channelCount = channelCount;
    data.precision = precision;
    // Moves up to the next 32-byte boundary, 0x1008 to 0x1020 for instance; the skip of at most 31
    // bytes is what the extra 32 pay for.
    auto* first =
        reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(block) + kChannelAlignmentBytes - 1) &
                                         ~uintptr_t(kChannelAlignmentBytes - 1));
    for (int32 c = 0; c < channelCount; ++c)
        channelTable[c] = first + size_t(c) * stride;
    data.silenceMask = 0;
    if (clear)
        clearBuffer(data, -1);
    return true;
}

void AudioBuffer::freeSamples()
{
    GetMemoryAllocator().free(block);
    block = nullptr;
    blockSize = 0;
    data.channelCount = 0;
    data.frameCount = 0;
    data.silenceMask = 0;
    std::memset(channelTable, 0, sizeof(channelTable));
}

} // namespace Zyk
