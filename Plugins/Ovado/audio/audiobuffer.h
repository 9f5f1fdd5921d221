// AudioBuffer: a multichannel run of float or double samples. Every channel starts on a 32-byte
// boundary inside one block from the system's memory allocator, so the kernels of
// audiobufferdata.h work on aligned samples and a buffer costs one allocation.
//
// Each port of an audio device owns one, sized on the main thread when streaming is prepared;
// between prepare and dispose the audio thread reads and writes its samples (through getData)
// but never resizes it. A resize that finds the description unchanged does nothing, so it may be
// called on every prepare.
#pragma once

#include "Plugins/Ovado/audio/audiobufferdata.h"
#include "framework/core/objects/metaclass.h"

#include <cstddef>

namespace Zyk
{

class AudioBuffer : public Object
{
    ZYK_DECLARE_CLASS(AudioBuffer, Object)

    // The size of the channel table: no buffer holds more channels.
    static constexpr int32 kMaxChannels = 32;
    // Channel starts are aligned to this for vector loads.
    static constexpr size_t kChannelAlignmentBytes = 32;

    // One float channel of 0 frames.
    AudioBuffer();
    // As resize(frameCount, channelCount, precision, true) on an empty buffer of that precision.
    AudioBuffer(int32 frameCount, int32 channelCount, int32 precision);
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;
    ~AudioBuffer() override;

    // A deep copy: the same description, samples and silence mask. Null when the copy's memory
    // cannot be had.
    Object* clone() const override;

    // Gives the buffer frameCount frames in channelCount channels of the precision (0 float,
    // 1 double), zeroed when clear is set. With frames and channels it allocates a new block;
    // otherwise it frees the samples and keeps the channel count without frames. True at once
    // when nothing changes (the samples stay as they are). False, with the buffer as it was, when
    // the memory cannot be had or channelCount or precision are out of range (0 .. 32, 0 .. 1).
    virtual bool resize(int32 frameCount, int32 channelCount, int32 precision, bool clear);
    // Returns the block; channel count, frames and silence mask become 0, the precision stays.
    void freeSamples();

    // The description the kernels work on; its channel table points into this buffer.
    AudioBufferData& getData() { return data; }
    const AudioBufferData& getData() const { return data; }
    int32 getChannelCount() const { return data.channelCount; }
    int32 getFrameCount() const { return data.frameCount; }
    int32 getPrecision() const { return data.precision; }
    // Bytes of the allocator block (the channels plus room to align the first), 0 without one.
    size_t getBlockSize() const { return blockSize; }

private:
    AudioBufferData data;
    void* block = nullptr;
    size_t blockSize = 0;
    void* channelTable[kMaxChannels] = {};

    bool allocate(int32 channelCount, int32 frameCount, int32 precision, bool clear);
};

} // namespace Zyk
