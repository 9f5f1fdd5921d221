// AudioBufferData and the sample kernels that work on it: clearing, copying with precision
// conversion, mixing with a gain (mono to stereo and stereo to mono included), scaling,
// down-mixing, gain ramps, fades and a range check, for float and double samples and, where two
// buffers meet, for every pair of precisions.
//
// AudioBufferData only describes samples; the memory belongs to whoever filled in the channel
// table (an AudioBuffer, a device's port buffer). The kernels allocate nothing and take no
// locks, so the audio thread may call them on buffers it owns for the length of a block.
//
// Frame starts and channel indices are the caller's to keep inside the buffer (clearFrames and
// the ramps and fades accept a negative start); array primitives check nothing and do nothing
// for a count of 0 or less.
#pragma once

#include "platform/base/types.h"

namespace Zyk
{

// Sample formats of a buffer's channels: the sample size is 4 << precision bytes.
constexpr int32 kFloatPrecision = 0;
constexpr int32 kDoublePrecision = 1;

struct AudioBufferData
{
    int32 channelCount = 0;
    int32 frameCount = 0;
    // Bit c set: channel c is known to be silent and its samples carry no meaning.
    uint32 silenceMask = 0;
    int32 precision = kFloatPrecision;
    // channelCount pointers to frameCount samples each (float* or double* by precision).
    void** channels = nullptr;
};

// Array primitives. Mixing adds src × gain: gain 0 adds nothing (not even a NaN of the source)
// and gain 1 adds src unscaled. The product is taken in the source's precision, then rounded or
// widened to the destination's, where it is added.
void mixSamples(float* dst, const float* src, int32 count, float gain);
void mixSamples(double* dst, const double* src, int32 count, float gain);
void mixSamples(float* dst, const double* src, int32 count, float gain);
void mixSamples(double* dst, const float* src, int32 count, float gain);
void clearSamples(float* dst, int32 count);
void clearSamples(double* dst, int32 count);
// Multiplies even by a gain of 1.
void scaleSamples(float* dst, int32 count, float gain);
void scaleSamples(double* dst, int32 count, float gain);
void scaleChannelSamples(float** channels, int32 channelCount, int32 count, float gain);
void scaleChannelSamples(double** channels, int32 channelCount, int32 count, float gain);
void scaleSamplePair(float* a, float* b, int32 count, float gainA, float gainB);
void scaleSamplePair(double* a, double* b, int32 count, float gainA, float gainB);
void copySamples(float* dst, const float* src, int32 count);
void copySamples(double* dst, const double* src, int32 count);
void widenSamples(double* dst, const float* src, int32 count);
void narrowSamples(float* dst, const double* src, int32 count);

// True when the mask is not 0 and marks every channel (so a buffer without channels is silent
// whenever its mask is not 0). A partial mask counts as not silent.
bool isSilent(const AudioBufferData& buffer);

// Zeroes frames start .. start + count - 1 (a negative start is taken as 0, the count kept),
// cut at the buffer's end, in every channel (channel < 0) or in the one channel.
void clearFrames(AudioBufferData& buffer, int32 start, int32 count, int32 channel);
void clearBuffer(AudioBufferData& buffer, int32 channel);

// Copies frames (negative: all of src) from src at srcStart to dst at dstStart, cut to both
// buffers, channel by channel up to the smaller channel count, converting the precision. A
// silent source hands its mask over when it would fill all of dst, else zeroes the range; a
// silent destination is made audible first (zeroed all over unless the copy covers it).
void copyFrames(AudioBufferData& dst, int32 dstStart, const AudioBufferData& src, int32 frames,
                int32 srcStart);
void copyBuffer(AudioBufferData& dst, const AudioBufferData& src, int32 frames);

// Adds src × gain into dst. A silent source adds nothing; a silent destination is zeroed and
// made audible first. Channels map one to one when the counts match, stereo into mono at half
// gain, mono into both channels of stereo, and otherwise round robin over the larger count.
void mixFrames(AudioBufferData& dst, int32 dstStart, const AudioBufferData& src, int32 frames, int32 srcStart,
               float gain);
void mixBuffer(AudioBufferData& dst, const AudioBufferData& src, int32 frames, float gain);

// Every sample × gain; a gain of exactly 1 leaves the buffer alone.
void scaleBuffer(AudioBufferData& buffer, float gain);
// Channel 0 becomes the mean of all channels over frames (negative: all); the others stay.
void mixDownToFirstChannel(AudioBufferData& buffer, int32 frames);
void copyFirstChannelToAll(AudioBufferData& buffer, int32 frames);
// False when frames exceeds the buffer or a sample of the first frames (negative: all) lies
// outside -10000 .. 10000, the sign of a runaway signal.
bool checkSampleRange(const AudioBufferData& buffer, int32 frames);

// Multiplies count frames from start by a gain going from startGain in equal steps toward
// endGain, which the last frame does not reach (it gets startGain + (count - 1) × step).
void applyGainRamp(AudioBufferData& buffer, float startGain, float endGain, int32 start, int32 count);
// Multiplies count frames from start by the first count points of a smooth fade of length
// frames: 2s³ below the middle and 1 - 6s(1 - s)² above it (s = position / length) for a fade-in,
// the mirror image for a fade-out. The curve always starts at its beginning.
void applyFadeCurve(AudioBufferData& buffer, int32 start, int32 length, bool fadeIn, int32 count);
// Zeroes the first silentFrames frames, then fades in from there over length frames.
void fadeIn(AudioBufferData& buffer, int32 silentFrames, int32 length, bool curved);
// Fades out from start over length frames and zeroes every frame after the fade.
void fadeOut(AudioBufferData& buffer, int32 start, int32 length, bool curved);

// The channel table as float** or double**; the caller picks by the buffer's precision.
template <class Sample>
Sample** getChannels(const AudioBufferData& buffer)
{
    static_assert(sizeof(Sample) == 4 || sizeof(Sample) == 8, "samples are float or double");
    return reinterpret_cast<Sample**>(buffer.channels);
}

} // namespace Zyk
