/*
 * Converts audio blocks from one sample rate to another by walking a fractional read position
 * through the input, one step per output sample. process picks the float or the double conversion,
 * which runs the channels one after another from the same starting phase, then stores the new
 * phase and reports the counts. The converters save their last input samples per channel, so a
 * stream cut into blocks comes out continuous as long as the caller resumes right after the
 * consumed input and resets only between streams.
 */
#include "Plugins/Ovado/audio/resampler.h"

#include <cmath>
#include <cstring>

namespace Zyk
{

namespace
{

// A read position split into the input sample at or before it and the fraction beyond.
struct Position
{
    double pos;
    double k; // kept as a double: no position can overflow an integer conversion
    double t;

    explicit Position(double at) : pos(at) { split(); }
    void advance(double step)
    {
        pos += step;
        split();
    }
    // Rounding down rather than towards zero keeps t from 0 up to 1 before the block's start as
    // well: -0.25 splits into k = -1 and t = 0.75.
    void split()
    {
        k = std::floor(pos);
        t = pos - k;
    }
};

// The cubic's coefficients as the float and the double path use them.
template <class Sample>
struct CubicConstants;

template <>
struct CubicConstants<float>
{
    static constexpr float third = 0.33333334f;
    static constexpr float c1_2 = 1.2f;
    static constexpr float c0_2 = 0.2f;
    static constexpr float c1_8 = 1.8f;
    static constexpr float c0_8 = 0.8f;
    static constexpr float twoFifteenths = 0.13333334f;
    static constexpr float sevenFifteenths = 0.46666667f;
};

template <>
struct CubicConstants<double>
{
    static constexpr double third = 1.0 / 3.0;
    static constexpr double c1_2 = 1.2;
    static constexpr double c0_2 = 0.2;
    static constexpr double c1_8 = 1.8;
    static constexpr double c0_8 = 0.8;
    static constexpr double twoFifteenths = 2.0 / 15.0;
    static constexpr double sevenFifteenths = 7.0 / 15.0;
};

} // namespace

tresult Resampler::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IResampler, iid, object)
    return Object::queryInterface(iid, object);
}

int32 Resampler::process(int32 isDouble, double ratio, int32 outFrames, int32 channelCount, void** input,
                         int32 inStart, int32 inFrames, int32* consumed, void** output, int32 outStart)
{
    // The remembered samples have room for kMaxChannels.
    if (channelCount <= 0 || channelCount > kMaxChannels)
        return 0;
    // ratio is the output rate over the input rate: 2 gives a step of 0.5, two outputs per input
    // sample.
    const double step = 1.0 / ratio;
    Result result;
    if (isDouble)
        result = convert(Block<double>{step, channelCount, reinterpret_cast<double**>(input), inStart,
                                       inFrames, reinterpret_cast<double**>(output), outStart, outFrames});
    else
        result = convert(Block<float>{step, channelCount, reinterpret_cast<float**>(input), inStart, inFrames,
                                      reinterpret_cast<float**>(output), outStart, outFrames});
    // Stored only after the last channel is done, because run starts every channel from this
    // phase.
    phase = result.phase;
    *consumed = result.consumed;
    return result.written;
}

void LinearResampler::reset(double startPhase)
{
    phase = startPhase;
    std::memset(history, 0, sizeof(history));
}

template <class Sample>
Resampler::Result LinearResampler::run(const Block<Sample>& block)
{
    Result result;
    const int32 inEnd = block.inStart + block.inFrames;
    const int32 outEnd = block.outStart + block.outFrames;
    for (int32 c = 0; c < block.channelCount; ++c)
    {
        const Sample* in = block.input[c];
        Sample* out = block.output[c];
        Position at(block.inStart + phase);
        int32 j = block.inStart;
        int32 i = block.outStart;
        Sample older = Sample(history[c][0]);
        Sample latest = Sample(history[c][1]);
        while (j < inEnd && i < outEnd)
        {
            const Sample before = older;
            older = latest;
            latest = in[j];
            // The output lies between older, sample j - 1, and latest, sample j. One pair serves
            // several outputs when the step is below 1 and may serve none when it is above.
            while (at.k < j && i < outEnd)
            {
                out[i++] = older + Sample(at.t) * (latest - older);
                at.advance(block.step);
            }
            if (at.k < j)
            {
                // Outputs between older and latest are still due: hand latest back.
                latest = older;
                older = before;
                break;
            }
            ++j;
        }
        history[c][0] = older;
        history[c][1] = latest;
        // The position is kept relative to the first sample not consumed. With 4 input samples,
        // phase 0, step 0.5 and room enough, outputs fall at 0 to 2.5, the position ends at 3 and
        // the phase becomes 3 - 4 = -1.
        result = {j - block.inStart, i - block.outStart, at.pos - j};
    }
    return result;
}

void CubicResampler::reset(double startPhase)
{
    phase = startPhase;
    std::memset(history, 0, sizeof(history));
}

template <class Sample>
Resampler::Result CubicResampler::run(const Block<Sample>& block)
{
    using K = CubicConstants<Sample>;
    Result result;
    const int32 inEnd = block.inStart + block.inFrames;
    const int32 outEnd = block.outStart + block.outFrames;
    for (int32 c = 0; c < block.channelCount; ++c)
    {
        const Sample* in = block.input[c];
        Sample* out = block.output[c];
        Position at(block.inStart + phase);
        int32 j = block.inStart;
        int32 i = block.outStart;
        Sample y0 = Sample(history[c][0]);
        Sample y1 = Sample(history[c][1]);
        Sample y2 = Sample(history[c][2]);
        Sample y3 = Sample(history[c][3]);
        bool running = block.inFrames > 0;
        while (running && i < outEnd)
        {
            // y3 must be input sample k: take samples up to it, or stop when they run out.
            while (j <= at.k && running)
            {
                // Samples taken before the input ran out stay in y0 to y3 and count as consumed,
                // so the next call goes on shifting from there.
                if (j == inEnd)
                {
                    running = false;
                    break;
                }
                y0 = y1;
                y1 = y2;
                y2 = y3;
                y3 = in[j++];
            }
            if (!running)
                break;
            const Sample t = Sample(at.t);
            // The curve runs from y1 at t = 0 to y2 at t = 1, while y0 and y3 only bend it. At t =
            // 0 the output is therefore input sample k - 2.
            const Sample a = y3 * K::third - y2 + y1 - y0 * K::third;
            const Sample b = y2 * K::c1_2 - y3 * K::c0_2 - y1 * K::c1_8 + y0 * K::c0_8;
            const Sample cc = y2 * K::c0_8 - y3 * K::twoFifteenths - y1 * K::c0_2 - y0 * K::sevenFifteenths;
            out[i++] = ((a * t + b) * t + cc) * t + y1;
            at.advance(block.step);
            // Outputs still due on the last sample wait for the next call. It finds y0 to y3 in
            // history and a negative phase, so it takes no new sample for them.
            if (j == inEnd)
                running = false;
        }
        history[c][0] = y0;
        history[c][1] = y1;
        history[c][2] = y2;
        history[c][3] = y3;
        result = {j - block.inStart, i - block.outStart, at.pos - j};
    }
    return result;
}

} // namespace Zyk
