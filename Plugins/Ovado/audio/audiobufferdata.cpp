/*
 * Implements the sample kernels in three layers: array loops templated on the sample type, helpers
 * that turn a buffer's precision into typed channel pointers, and buffer operations that cut the
 * frame range, settle the silence mask and then run the loops per channel. Copying and mixing read
 * the mask to skip silent sources and to zero a silent destination before it becomes audible.
 * Clearing, scaling, down-mixing, ramps and fades neither read nor change it, so their callers
 * must keep it true to the samples.
 */
#include "Plugins/Ovado/audio/audiobufferdata.h"

#include <algorithm>
#include <cstring>

namespace Zyk
{

namespace
{

constexpr double kSampleRangeLimit = 10000.0;

template <class Dst, class Src>
void mixSamplesOf(Dst* dst, const Src* src, int32 count, float gain)
{
    // Leaving at gain 0 is more than a shortcut: 0 times an infinity or NaN is NaN, which would
    // then stay in dst.
    if (count <= 0 || gain == 0.0f)
        return;
    if (gain == 1.0f)
    {
        for (int32 i = 0; i < count; ++i)
            dst[i] += Dst(src[i]);
        return;
    }
    // The gain is converted once, outside the loop. Dst() converts the finished product, so the
    // addition itself runs in the destination's type.
    const Src g = Src(gain);
    for (int32 i = 0; i < count; ++i)
        dst[i] += Dst(src[i] * g);
}

template <class Sample>
void clearSamplesOf(Sample* dst, int32 count)
{
    // A negative count cast to size_t would become an enormous length, hence the test. All-zero
    // bytes are 0.0 in both IEEE formats.
    if (count > 0)
        std::memset(dst, 0, size_t(count) * sizeof(Sample));
}

// Has no shortcut for a gain of 0 or 1, so a gain of 0 leaves a NaN as NaN; use clearSamples where
// silence must be certain.
template <class Sample>
void scaleSamplesOf(Sample* dst, int32 count, float gain)
{
    const Sample g = Sample(gain);
    for (int32 i = 0; i < count; ++i)
        dst[i] *= g;
}

// An unchecked cast: Sample must match buffer.precision and c must be below the channel count.
template <class Sample>
Sample* channelOf(const AudioBufferData& buffer, int32 c)
{
    return static_cast<Sample*>(buffer.channels[c]);
}

// Calls work with the buffer's samples typed by its precision: work(Sample{}).
template <class Work>
void forPrecision(const AudioBufferData& buffer, Work&& work)
{
    // The argument carries only a type, which the generic lambdas recover with decltype; its value
    // is ignored. Any precision other than kDoublePrecision runs as float.
    if (buffer.precision == kDoublePrecision)
        work(double{});
    else
        work(float{});
}

// One channel pair of a copy or mix: src channel sc at srcStart into dst channel dc at dstStart.
void copyChannel(AudioBufferData& dst, int32 dc, int32 dstStart, const AudioBufferData& src, int32 sc,
                 int32 srcStart, int32 n)
{
    // Pointers are typed before the start is added, so starts count frames, not bytes. Equal
    // precisions end in memcpy, which forbids overlapping ranges; float to double is exact, double
    // to float rounds.
    const bool dstDouble = dst.precision == kDoublePrecision;
    const bool srcDouble = src.precision == kDoublePrecision;
    if (dstDouble && srcDouble)
        copySamples(channelOf<double>(dst, dc) + dstStart, channelOf<double>(src, sc) + srcStart, n);
    else if (dstDouble)
        widenSamples(channelOf<double>(dst, dc) + dstStart, channelOf<float>(src, sc) + srcStart, n);
    else if (srcDouble)
        narrowSamples(channelOf<float>(dst, dc) + dstStart, channelOf<double>(src, sc) + srcStart, n);
    else
        copySamples(channelOf<float>(dst, dc) + dstStart, channelOf<float>(src, sc) + srcStart, n);
}

void mixChannel(AudioBufferData& dst, int32 dc, int32 dstStart, const AudioBufferData& src, int32 sc,
                int32 srcStart, int32 n, float gain)
{
    // The same four cases as in copyChannel, but here the pointer types alone select the
    // mixSamples overload.
    const bool dstDouble = dst.precision == kDoublePrecision;
    const bool srcDouble = src.precision == kDoublePrecision;
    if (dstDouble && srcDouble)
        mixSamples(channelOf<double>(dst, dc) + dstStart, channelOf<double>(src, sc) + srcStart, n, gain);
    else if (dstDouble)
        mixSamples(channelOf<double>(dst, dc) + dstStart, channelOf<float>(src, sc) + srcStart, n, gain);
    else if (srcDouble)
        mixSamples(channelOf<float>(dst, dc) + dstStart, channelOf<double>(src, sc) + srcStart, n, gain);
    else
        mixSamples(channelOf<float>(dst, dc) + dstStart, channelOf<float>(src, sc) + srcStart, n, gain);
}

// A frame count where negative means all frames, kept within the buffer.
int32 framesWithin(const AudioBufferData& buffer, int32 frames)
{
    return frames < 0 ? buffer.frameCount : std::min(frames, buffer.frameCount);
}

template <class Sample>
void applyGainRampOf(AudioBufferData& buffer, float startGain, float endGain, int32 start, int32 count)
{
    // count must be above 0, which rampRange has ensured. Going from 0 to 1 over 4 frames gives a
    // step of 0.25 and the gains 0, 0.25, 0.5 and 0.75.
    const Sample step = (Sample(endGain) - Sample(startGain)) / Sample(count);
    for (int32 c = 0; c < buffer.channelCount; ++c)
    {
        Sample* samples = channelOf<Sample>(buffer, c) + start;
        // Starts over for each channel, so that all channels get the same gain at the same frame.
        Sample gain = Sample(startGain);
        for (int32 i = 0; i < count; ++i)
        {
            samples[i] *= gain;
            gain += step;
        }
    }
}

// The curve's shape depends on length, while count only says how many of its points are applied.
// With length 4, half is 2 and g is 0.25: a fade-in multiplies by 0, 0.03125, 0.25 and 0.71875, a
// fade-out by 1, 0.71875, 0.25 and 0.03125.
template <class Sample>
void applyFadeCurveOf(AudioBufferData& buffer, int32 start, int32 length, bool fadeIn, int32 count)
{
    const int32 half = length >> 1;
    const Sample g = Sample(1) / Sample(length);
    // With r = 0.5 both polynomials give 0.25, and their slopes match there too, so the halves
    // join without a step or a kink.
    const auto rising = [](Sample r) { return Sample(2) * r * r * r; };
    const auto falling = [](Sample r) { return Sample(1) - r * r * (Sample(1) - r) * Sample(6); };
    for (int32 c = 0; c < buffer.channelCount; ++c)
    {
        Sample* samples = channelOf<Sample>(buffer, c) + start;
        // Below the middle r climbs from 0 by g per frame; from the middle on it falls from
        // 1 - half × g, so that each half is the other's mirror image.
        Sample r = 0;
        for (int32 p = 0; p < count; ++p)
        {
            if (p < half)
            {
                samples[p] *= fadeIn ? rising(r) : falling(r);
                r += g;
                continue;
            }
            // For an odd length r has to jump here: with length 5, half is 2 and r goes from 0.4
            // to 1 - 2 × 0.2 = 0.6. Setting it afresh also drops the rounding gathered by the
            // additions.
            if (p == half)
                r = Sample(1) - Sample(half) * g;
            samples[p] *= fadeIn ? falling(r) : rising(r);
            r -= g;
        }
    }
}

// Cuts a ramp or fade to the buffer: a negative start shortens the count. False when nothing
// remains.
bool rampRange(const AudioBufferData& buffer, int32& start, int32& count)
{
    // A start of -3 with a count of 10 becomes start 0 with count 7.
    if (start < 0)
    {
        count += start;
        start = 0;
    }
    // A start at or past the end leaves 0 or less, so the caller returns before any sample is
    // touched.
    count = std::min(count, buffer.frameCount - start);
    return count > 0;
}

} // namespace

// This and the following overloads give callers concrete functions to link against, while the
// templates stay private here.
void mixSamples(float* dst, const float* src, int32 count, float gain)
{
    mixSamplesOf(dst, src, count, gain);
}

void mixSamples(double* dst, const double* src, int32 count, float gain)
{
    mixSamplesOf(dst, src, count, gain);
}

void mixSamples(float* dst, const double* src, int32 count, float gain)
{
    mixSamplesOf(dst, src, count, gain);
}

void mixSamples(double* dst, const float* src, int32 count, float gain)
{
    mixSamplesOf(dst, src, count, gain);
}

void clearSamples(float* dst, int32 count)
{
    clearSamplesOf(dst, count);
}

void clearSamples(double* dst, int32 count)
{
    clearSamplesOf(dst, count);
}

void scaleSamples(float* dst, int32 count, float gain)
{
    scaleSamplesOf(dst, count, gain);
}

void scaleSamples(double* dst, int32 count, float gain)
{
    scaleSamplesOf(dst, count, gain);
}

void scaleChannelSamples(float** channels, int32 channelCount, int32 count, float gain)
{
    for (int32 c = 0; c < channelCount; ++c)
        scaleSamplesOf(channels[c], count, gain);
}

void scaleChannelSamples(double** channels, int32 channelCount, int32 count, float gain)
{
    for (int32 c = 0; c < channelCount; ++c)
        scaleSamplesOf(channels[c], count, gain);
}

// Both arrays advance in one loop. They should be distinct: if a and b were the same array, its
// samples would get both gains.
void scaleSamplePair(float* a, float* b, int32 count, float gainA, float gainB)
{
    for (int32 i = 0; i < count; ++i)
    {
        a[i] *= gainA;
        b[i] *= gainB;
    }
}

void scaleSamplePair(double* a, double* b, int32 count, float gainA, float gainB)
{
    const double ga = gainA;
    const double gb = gainB;
    for (int32 i = 0; i < count; ++i)
    {
        a[i] *= ga;
        b[i] *= gb;
    }
}

void copySamples(float* dst, const float* src, int32 count)
{
    if (count > 0)
        std::memcpy(dst, src, size_t(count) * sizeof(float));
}

void copySamples(double* dst, const double* src, int32 count)
{
    if (count > 0)
        std::memcpy(dst, src, size_t(count) * sizeof(double));
}

void widenSamples(double* dst, const float* src, int32 count)
{
    for (int32 i = 0; i < count; ++i)
        dst[i] = double(src[i]);
}

// Rounds to float precision but does not clip, so samples beyond ±1 keep their level.
void narrowSamples(float* dst, const double* src, int32 count)
{
    for (int32 i = 0; i < count; ++i)
        dst[i] = float(src[i]);
}

bool isSilent(const AudioBufferData& buffer)
{
    // Needed for a buffer without channels as well: there the expected mask is 0, and the final
    // comparison would hold even for a mask of 0.
    if (buffer.silenceMask == 0)
        return false;
    // Shifting a 32-bit value by 32 is undefined, so 32 channels get their own case. Two channels
    // give the mask 3: a silenceMask of 1 is not silent, while 7 is, because bits above the
    // channel count are ignored.
    const int32 channels = std::clamp(buffer.channelCount, 0, 32);
    const uint32 all = channels == 32 ? ~uint32(0) : (uint32(1) << channels) - 1;
    return (buffer.silenceMask & all) == all;
}

// Writes zeros but leaves silenceMask as it is. The channel index is not checked against the
// channel count.
void clearFrames(AudioBufferData& buffer, int32 start, int32 count, int32 channel)
{
    start = std::max(start, 0);
    const int32 n = std::min(count, buffer.frameCount - start);
    if (n <= 0)
        return;
    const int32 first = channel < 0 ? 0 : channel;
    const int32 end = channel < 0 ? buffer.channelCount : channel + 1;
    forPrecision(buffer,
                 [&](auto sample)
                 {
                     using Sample = decltype(sample);
                     for (int32 c = first; c < end; ++c)
                         clearSamples(channelOf<Sample>(buffer, c) + start, n);
                 });
}

void clearBuffer(AudioBufferData& buffer, int32 channel)
{
    clearFrames(buffer, 0, buffer.frameCount, channel);
}

void copyFrames(AudioBufferData& dst, int32 dstStart, const AudioBufferData& src, int32 frames,
                int32 srcStart)
{
    if (frames < 0)
        frames = src.frameCount;
    // The range is cut to dst first, then to src. With 512 frames in each buffer, 64 frames to
    // dstStart 500 shrink to 12, and a srcStart of 508 shrinks those to 4.
    int32 n = std::min(frames, dst.frameCount - dstStart);
    if (n < 1)
        return;
    n = std::min(n, src.frameCount - srcStart);
    if (n < 1)
        return;
    if (isSilent(src))
    {
        // For starts of 0 or more, n can equal dst.frameCount only when dstStart is 0. The mask
        // then stands in for the samples and nothing is written; a partial range has to be zeroed
        // for real, because the mask covers whole channels.
        if (n == dst.frameCount && srcStart == 0)
            dst.silenceMask = src.silenceMask;
        else
            clearFrames(dst, dstStart, n, -1);
        return;
    }
    // A silent buffer's samples may hold anything, and dropping the mask makes them count. They
    // are therefore zeroed first, a pass that is skipped when the copy spans all of dst's frames
    // from srcStart 0.
    if (isSilent(dst))
    {
        if (n != dst.frameCount || srcStart != 0)
            clearBuffer(dst, -1);
        dst.silenceMask = 0;
    }
    const int32 channels = std::min(dst.channelCount, src.channelCount);
    for (int32 c = 0; c < channels; ++c)
        copyChannel(dst, c, dstStart, src, c, srcStart, n);
}

void copyBuffer(AudioBufferData& dst, const AudioBufferData& src, int32 frames)
{
    copyFrames(dst, 0, src, frames, 0);
}

void mixFrames(AudioBufferData& dst, int32 dstStart, const AudioBufferData& src, int32 frames, int32 srcStart,
               float gain)
{
    // Tested before the destination is looked at, so mixing silence into silence keeps dst's mask
    // and costs nothing.
    if (isSilent(src))
        return;
    // Happens before the range is cut, so even a mix that adds no frames, or has a gain of 0,
    // leaves a silent dst zeroed with its mask at 0.
    if (isSilent(dst))
    {
        clearBuffer(dst, -1);
        dst.silenceMask = 0;
    }
    if (frames < 0)
        frames = src.frameCount;
    frames = std::min(frames, dst.frameCount - dstStart);
    if (frames <= 0)
        return;
    frames = std::min(frames, src.frameCount - srcStart);
    if (frames <= 0)
        return;
    const int32 dstChannels = dst.channelCount;
    const int32 srcChannels = src.channelCount;
    if (dstChannels == srcChannels)
    {
        for (int32 c = 0; c < dstChannels; ++c)
            mixChannel(dst, c, dstStart, src, c, srcStart, frames, gain);
    }
    else if (dstChannels == 1 && srcChannels == 2)
    {
        // Halving keeps the level of a signal that is equal on both sides: 0.6 and 0.6 at gain 1
        // add up to 0.3 + 0.3 = 0.6.
        const float half = gain * 0.5f;
        mixChannel(dst, 0, dstStart, src, 0, srcStart, frames, half);
        mixChannel(dst, 0, dstStart, src, 1, srcStart, frames, half);
    }
    else if (dstChannels == 2 && srcChannels == 1)
    {
        mixChannel(dst, 0, dstStart, src, 0, srcStart, frames, gain);
        mixChannel(dst, 1, dstStart, src, 0, srcStart, frames, gain);
    }
    else if (dstChannels > 0 && srcChannels > 0) // a side without channels has nothing to map
    {
        // Four channels into two map 0 and 2 to channel 0, 1 and 3 to channel 1, each at full
        // gain, so sums may grow. Two into four repeat the source as 0, 1, 0, 1. The test above
        // also keeps the modulo from dividing by 0.
        const int32 pairs = std::max(dstChannels, srcChannels);
        for (int32 i = 0; i < pairs; ++i)
            mixChannel(dst, i % dstChannels, dstStart, src, i % srcChannels, srcStart, frames, gain);
    }
}

void mixBuffer(AudioBufferData& dst, const AudioBufferData& src, int32 frames, float gain)
{
    mixFrames(dst, 0, src, frames, 0, gain);
}

// Scales the samples whatever the mask says; a gain of 0 zeroes them without marking the buffer
// silent.
void scaleBuffer(AudioBufferData& buffer, float gain)
{
    if (gain == 1.0f)
        return;
    forPrecision(buffer,
                 [&](auto sample)
                 {
                     using Sample = decltype(sample);
                     for (int32 c = 0; c < buffer.channelCount; ++c)
                         scaleSamples(channelOf<Sample>(buffer, c), buffer.frameCount, gain);
                 });
}

void mixDownToFirstChannel(AudioBufferData& buffer, int32 frames)
{
    if (buffer.channelCount < 2)
        return;
    frames = framesWithin(buffer, frames);
    // Each channel is weighted before it is added: 0.2 and 0.6 with k = 0.5 give 0.1 + 0.3 = 0.4.
    // Channel 0 must be scaled before the others are mixed in, or their share would be reduced
    // twice.
    const float k = 1.0f / float(buffer.channelCount);
    forPrecision(buffer,
                 [&](auto sample)
                 {
                     using Sample = decltype(sample);
                     Sample* first = channelOf<Sample>(buffer, 0);
                     scaleSamples(first, frames, k);
                     for (int32 c = 1; c < buffer.channelCount; ++c)
                         mixSamples(first, channelOf<Sample>(buffer, c), frames, k);
                 });
}

// Together with mixDownToFirstChannel this turns a buffer into the same mean on all channels.
// Frames beyond the count keep their content, and a mono buffer stays as it is.
void copyFirstChannelToAll(AudioBufferData& buffer, int32 frames)
{
    frames = framesWithin(buffer, frames);
    forPrecision(buffer,
                 [&](auto sample)
                 {
                     using Sample = decltype(sample);
                     const Sample* first = channelOf<Sample>(buffer, 0);
                     for (int32 c = 1; c < buffer.channelCount; ++c)
                         copySamples(channelOf<Sample>(buffer, c), first, frames);
                 });
}

bool checkSampleRange(const AudioBufferData& buffer, int32 frames)
{
    // Asking for more frames than exist fails without reading a sample; a negative count passes
    // this test and is replaced below.
    if (frames > buffer.frameCount)
        return false;
    if (frames < 0)
        frames = buffer.frameCount;
    bool inRange = true;
    forPrecision(buffer,
                 [&](auto sample)
                 {
                     using Sample = decltype(sample);
                     const Sample limit = Sample(kSampleRangeLimit);
                     // The break leaves only the inner loop, so inRange is tested here to end the
                     // search over the channels.
                     for (int32 c = 0; c < buffer.channelCount && inRange; ++c)
                     {
                         const Sample* samples = channelOf<Sample>(buffer, c);
                         // Exactly 10000 or -10000 still passes, and an infinity fails. A NaN
                         // passes, as both comparisons with it are false.
                         for (int32 i = 0; i < frames; ++i)
                             if (samples[i] > limit || samples[i] < -limit)
                             {
                                 inRange = false;
                                 break;
                             }
                     }
                 });
    return inRange;
}

void applyGainRamp(AudioBufferData& buffer, float startGain, float endGain, int32 start, int32 count)
{
    // The step is derived from the count after cutting, so a shortened ramp is steeper: 24 frames
    // from start 500 in a buffer of 512 become 12 frames, and 0 to 1 then moves by 1/12 per frame.
    if (!rampRange(buffer, start, count))
        return;
    if (buffer.precision == kDoublePrecision)
        applyGainRampOf<double>(buffer, startGain, endGain, start, count);
    else
        applyGainRampOf<float>(buffer, startGain, endGain, start, count);
}

void applyFadeCurve(AudioBufferData& buffer, int32 start, int32 length, bool fadeIn, int32 count)
{
    // A curve without length would scale by infinities; there is no fade to apply.
    if (length <= 0 || !rampRange(buffer, start, count))
        return;
    // The uncut length is passed along with the cut count, so a fade that meets the buffer's end
    // is broken off there and not compressed as a ramp is.
    if (buffer.precision == kDoublePrecision)
        applyFadeCurveOf<double>(buffer, start, length, fadeIn, count);
    else
        applyFadeCurveOf<float>(buffer, start, length, fadeIn, count);
}

// With silentFrames 100 and length 50, frames 0 to 99 are zeroed, 100 to 149 fade in and the rest
// is untouched. A negative silentFrames skips the clearing, and the fade is shortened by that many
// frames.
void fadeIn(AudioBufferData& buffer, int32 silentFrames, int32 length, bool curved)
{
    if (silentFrames > 0)
        clearFrames(buffer, 0, std::min(silentFrames, buffer.frameCount), -1);
    if (curved)
        applyFadeCurve(buffer, silentFrames, length, true, length);
    else
        applyGainRamp(buffer, 0.0f, 1.0f, silentFrames, length);
}

void fadeOut(AudioBufferData& buffer, int32 start, int32 length, bool curved)
{
    if (curved)
        applyFadeCurve(buffer, start, length, false, length);
    else
        applyGainRamp(buffer, 1.0f, 0.0f, start, length);
    // The straight ramp stops one step above 0, so without this the frames after it would come
    // back at full level. Start 400 and length 50 in 512 frames zero the last 62; a length of 0
    // cuts to silence right at start.
    if (start + length < buffer.frameCount)
        clearFrames(buffer, start + length, buffer.frameCount - start - length, -1);
}

} // namespace Zyk
