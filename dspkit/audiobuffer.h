// AudioBuffer: a block of multichannel audio for the kit's analysers. All channels share one
// memory block, each starting on a 32-byte boundary, in float or double samples, with a
// per-channel silence mask so that copying silence can skip the data.
//
// Owned by its user (the spectrum analyser keeps its input block in one); one thread at a time.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

namespace DSPKit
{

using Zyk::int32;
using Zyk::uint32;

class AudioBuffer
{
public:
    static constexpr int32 kMaxChannels = 32;
    static constexpr uint32 kOptionLockMemory = 1;

    AudioBuffer();
    AudioBuffer(const AudioBuffer& other);
    AudioBuffer& operator=(const AudioBuffer&) = delete;
    ~AudioBuffer();

    // True at once when nothing changes; with channels and frames allocates (cleared when
    // asked), otherwise frees the block and keeps the channel count with no frames. More
    // channels than the pointer table holds are refused (false, nothing changes).
    bool resize(int32 frames, int32 channels, int32 sampleShift, bool clear);
    // False when the channel count is out of range or the memory cannot be had; the old block
    // and its samples stay then.
    bool allocate(int32 channels, int32 frames, int32 sampleShift, bool clear);
    void release();
    void clearFrames(int32 n);
    void clear() { clearFrames(frameCount); }
    bool allChannelsFlagged() const;
    // Copies the common frames and channels, converting between float and double.
    void copyFrom(const AudioBuffer& source);

    int32 getChannelCount() const { return channelCount; }
    int32 getFrameCount() const { return frameCount; }
    int32 getSampleShift() const { return sampleShift; }
    int32 getBlockSize() const { return blockSize; }
    uint32 getSilenceMask() const { return silenceMask; }
    void setSilenceMask(uint32 mask) { silenceMask = mask; }
    void setOptions(uint32 value) { options = value; }
    float* floatChannel(int32 c) const;
    double* doubleChannel(int32 c) const;
    void* const* getChannels() const { return channels; }

private:
    int32 channelCount = 1;
    int32 frameCount = 0;
    uint32 silenceMask = 0;
    int32 sampleShift = 0; // sample size is 4 << sampleShift bytes
    void* block = nullptr;
    int32 blockSize = 0;
    uint32 options = 0;
    void* channels[kMaxChannels] = {};

    size_t sampleBytes() const { return size_t(4) << sampleShift; }
};

} // namespace DSPKit
