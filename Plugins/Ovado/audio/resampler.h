// The toolbox's two sample-rate converters behind IResampler: LinearResampler draws a straight
// line between neighbouring input samples, CubicResampler a four-point cubic through the last
// four, which delays the signal by two input samples. Both keep their remembered samples in
// double, whatever the blocks' precision.
//
// Created by the audio toolbox and owned by the caller's reference; one thread at a time.
#pragma once

#include "Plugins/Ovado/audio/iresampler.h"
#include "framework/core/objects/object.h"

namespace Zyk
{

// What both converters share: the interface, the carried read position and the refusal of
// channel counts they have no room for.
class Resampler : public Object, public IResampler
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    void hint(int32) override {}
    int32 process(int32 isDouble, double ratio, int32 outFrames, int32 channelCount, void** input,
                  int32 inStart, int32 inFrames, int32* consumed, void** output, int32 outStart) override;

    // The read position carried to the next call, in input samples from the next block's start:
    // -1 when the last output fell on the last input sample.
    double getPhase() const { return phase; }

protected:
    // One block's common arguments, for the per-class conversions.
    template <class Sample>
    struct Block
    {
        double step; // input samples per output sample
        int32 channelCount;
        Sample** input;
        int32 inStart;
        int32 inFrames;
        Sample** output;
        int32 outStart;
        int32 outFrames;
    };
    // The counts a conversion ends with; the same for every channel.
    struct Result
    {
        int32 consumed = 0;
        int32 written = 0;
        double phase = 0;
    };

    double phase = 0;

    virtual Result convert(const Block<float>& block) = 0;
    virtual Result convert(const Block<double>& block) = 0;
};

// An output is written once the input sample after its position has arrived. When the output
// block fills while outputs between the last two samples taken are still due, the later sample
// is handed back (not counted as consumed), so the next call continues the stream exactly.
class LinearResampler final : public Resampler
{
public:
    LinearResampler() { reset(0); }
    void reset(double phase) override;

private:
    double history[kMaxChannels][2]; // older, latest

    template <class Sample>
    Result run(const Block<Sample>& block);
    Result convert(const Block<float>& block) override { return run(block); }
    Result convert(const Block<double>& block) override { return run(block); }
};

class CubicResampler final : public Resampler
{
public:
    CubicResampler() { reset(0); }
    void reset(double phase) override;

private:
    double history[kMaxChannels][4]; // oldest first

    template <class Sample>
    Result run(const Block<Sample>& block);
    Result convert(const Block<float>& block) override { return run(block); }
    Result convert(const Block<double>& block) override { return run(block); }
};

} // namespace Zyk
