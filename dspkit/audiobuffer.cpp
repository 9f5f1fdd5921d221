/*
 * Keeps the samples of all channels one after another in a single malloc block, with a table of
 * pointers to the channel starts. resize decides whether to keep, replace or free the block,
 * allocate lays it out, and copyFrom moves samples between buffers. Writing through the channel
 * pointers does not touch the silence mask, so whoever writes samples has to keep the mask in
 * step.
 */
#include "dspkit/audiobuffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace DSPKit
{

namespace
{

constexpr size_t kChannelAlignment = 32;

bool validShift(int32 shift)
{
    return shift == 0 || shift == 1;
}

} // namespace

AudioBuffer::AudioBuffer() = default;

AudioBuffer::AudioBuffer(const AudioBuffer& other) : options(other.options)
{
    // The new block is cleared because copyFrom does not read a fully flagged source and would
    // leave raw memory behind the mask.
    if (other.channelCount > 0 && other.frameCount > 0 &&
        allocate(other.channelCount, other.frameCount, other.sampleShift, true))
    {
        copyFrom(other);
        // copyFrom takes the mask over only when every channel is flagged, so a partial mask has
        // to be copied here.
        silenceMask = other.silenceMask;
    }
}

AudioBuffer::~AudioBuffer()
{
    release();
}

bool AudioBuffer::resize(int32 frames, int32 channelsWanted, int32 shift, bool clearSamples)
{
    if (channelsWanted > kMaxChannels || !validShift(shift))
        return false;
    // An unchanged layout returns before clearSamples is considered: samples and mask stay as they
    // are.
    if (frames == frameCount && channelsWanted == channelCount && shift == sampleShift)
        return true;
    if (channelsWanted > 0 && frames > 0)
        return allocate(channelsWanted, frames, shift, clearSamples);
    // release zeroes the channel count, so the count is set after it. Asking for 2 channels and 0
    // frames leaves 2 channels with null pointers.
    release();
    sampleShift = shift;
    channelCount = channelsWanted < 0 ? 0 : channelsWanted;
    return true;
}

bool AudioBuffer::allocate(int32 channelsWanted, int32 frames, int32 shift, bool clearSamples)
{
    if (channelsWanted < 1 || channelsWanted > kMaxChannels || frames < 1 || !validShift(shift))
        return false;
    // Each channel is padded to a multiple of 32 bytes, so all are aligned once the first is. 100
    // float frames need 400 bytes and get a stride of 416; two such channels take 864 bytes with
    // the room for aligning.
    const size_t stride = (size_t(frames) * (size_t(4) << shift) + 31) & ~size_t(31);
    const size_t bytes = stride * size_t(channelsWanted) + kChannelAlignment;
    // blockSize is an int32, so a larger block could not be recorded.
    if (bytes > size_t(INT32_MAX))
        return false;
    void* newBlock = std::malloc(bytes);
    if (!newBlock)
        return false;
    release();
    block = newBlock;
    blockSize = int32(bytes);
    frameCount = frames;
    channelCount = channelsWanted;
    sampleShift = shift;
    auto* first = reinterpret_cast<unsigned char*>(
        (reinterpret_cast<uintptr_t>(block) + kChannelAlignment - 1) & ~uintptr_t(kChannelAlignment - 1));
    for (int32 c = 0; c < channelCount; ++c)
        channels[c] = first + size_t(c) * stride;
    if (options & kOptionLockMemory)
        mlock(block, size_t(blockSize));
    silenceMask = 0;
    if (clearSamples)
        clear();
    return true;
}

void AudioBuffer::release()
{
    if (block)
    {
        if (options & kOptionLockMemory)
            munlock(block, size_t(blockSize));
        std::free(block);
    }
    block = nullptr;
    blockSize = 0;
    channelCount = 0;
    frameCount = 0;
    silenceMask = 0;
    std::memset(channels, 0, sizeof(channels));
}

void AudioBuffer::clearFrames(int32 n)
{
    if (n <= 0 || !block)
        return;
    const size_t count = size_t(n < frameCount ? n : frameCount);
    for (int32 c = 0; c < channelCount; ++c)
        std::memset(channels[c], 0, count * sampleBytes());
}

bool AudioBuffer::allChannelsFlagged() const
{
    if (silenceMask == 0)
        return false;
    // Shifting a 32-bit value by 32 is undefined, so a full set of channels gets its mask
    // directly. Two channels give binary 11.
    const uint32 all = channelCount >= 32 ? 0xffffffffu : ((1u << channelCount) - 1u);
    return (silenceMask & all) == all;
}

// Null also when the samples are doubles, so the caller cannot read them with the wrong size.
float* AudioBuffer::floatChannel(int32 c) const
{
    return c >= 0 && c < channelCount && sampleShift == 0 ? static_cast<float*>(channels[c]) : nullptr;
}

double* AudioBuffer::doubleChannel(int32 c) const
{
    return c >= 0 && c < channelCount && sampleShift == 1 ? static_cast<double*>(channels[c]) : nullptr;
}

void AudioBuffer::copyFrom(const AudioBuffer& source)
{
    const int32 n = source.frameCount < frameCount ? source.frameCount : frameCount;
    if (n < 1 || !block || !source.block)
        return;
    // A silent source is not read. If n covers the whole target, only the mask is taken over and
    // the old samples stay in memory, so a reader must look at the mask first. Otherwise just the
    // first n frames are zeroed.
    if (source.allChannelsFlagged())
    {
        if (n == frameCount)
            silenceMask = source.silenceMask;
        else
            clearFrames(n);
        return;
    }
    // Samples under a silence mask may be stale. Those past n would become audible data once the
    // mask is dropped, so they are zeroed first.
    if (allChannelsFlagged())
    {
        if (n < frameCount)
            clear();
        silenceMask = 0;
    }
    const int32 common = source.channelCount < channelCount ? source.channelCount : channelCount;
    for (int32 c = 0; c < common; ++c)
    {
        if (sampleShift == source.sampleShift)
            std::memcpy(channels[c], source.channels[c], size_t(n) * sampleBytes());
        else if (sampleShift == 1)
        {
            const float* from = static_cast<const float*>(source.channels[c]);
            double* to = static_cast<double*>(channels[c]);
            for (int32 i = 0; i < n; ++i)
                to[i] = double(from[i]);
        }
        else
        {
            const double* from = static_cast<const double*>(source.channels[c]);
            float* to = static_cast<float*>(channels[c]);
            for (int32 i = 0; i < n; ++i)
                to[i] = float(from[i]);
        }
    }
}

} // namespace DSPKit
