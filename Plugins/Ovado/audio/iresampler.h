// IResampler: a streaming sample-rate converter for multichannel float or double blocks. Each
// call consumes as much of an input block as it needs to fill an output block (or until the
// input runs out) and carries the read position and the last input samples of every channel to
// the next call, so that consecutive calls on consecutive input continue one stream.
//
// Made by IAudioToolBox::createResampler; the caller owns the reference. One thread at a time;
// process allocates nothing and may run on the audio thread.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct IResampler : IUnknown
{
    // Starts a new stream whose first output lies phase input samples from the start of the
    // next input block; the remembered samples of every channel become silence.
    virtual void reset(double phase) = 0;
    // Accepted for callers that announce their block sizes; the converters need no hint.
    virtual void hint(int32 value) = 0;
    // Converts channelCount channels (at most kMaxChannels) of float samples, or of double
    // samples when isDouble is not 0; input and output are float** or double** accordingly.
    // Reads input[c] from inStart for at most inFrames samples and writes output[c] from
    // outStart for at most outFrames samples; ratio is the output rate over the input rate.
    // Stores the input samples used in *consumed and returns the output samples written, the
    // same for every channel. A channel count outside 1 .. kMaxChannels converts nothing,
    // answers 0 and leaves *consumed alone.
    virtual int32 process(int32 isDouble, double ratio, int32 outFrames, int32 channelCount, void** input,
                          int32 inStart, int32 inFrames, int32* consumed, void** output, int32 outStart) = 0;

    static constexpr int32 kMaxChannels = 32;

    // {C824A7B4-A494-47EA-AA1C-D58C467BB773}
    ZYK_DECLARE_IID(0xC824A7B4, 0xA494, 0x47EA, 0xAA, 0x1C, 0xD5, 0x8C, 0x46, 0x7B, 0xB7, 0x73)
};

} // namespace Zyk
