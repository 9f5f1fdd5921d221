#include "Plugins/Ovado/audio/resampler.h"
#include "platform/base/sharedptr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Zyk;

namespace
{

enum Kind
{
    Linear,
    Cubic
};

SharedPtr<Resampler> makeResampler(Kind kind)
{
    if (kind == Linear)
        return SharedPtr<Resampler>::adopt(new LinearResampler);
    return SharedPtr<Resampler>::adopt(new CubicResampler);
}

// One process call on channels of Sample: input and output given and answered as doubles.
struct Call
{
    std::vector<std::vector<double>> output;
    int32 written = 0;
    int32 consumed = -7; // what process left there
};

template <class Sample>
Call runAs(IResampler& resampler, double ratio, const std::vector<std::vector<double>>& input, int32 inStart,
           int32 inFrames, int32 outFrames)
{
    const size_t channels = input.size();
    std::vector<std::vector<Sample>> in(channels),
        out(channels, std::vector<Sample>(size_t(outFrames) + 1, Sample(-99)));
    std::vector<Sample*> inPointers, outPointers;
    for (size_t c = 0; c < channels; ++c)
    {
        in[c].assign(input[c].begin(), input[c].end());
        inPointers.push_back(in[c].data());
        outPointers.push_back(out[c].data() + 1); // writes start at outStart 1 of the array
    }
    Call call;
    call.written = resampler.process(sizeof(Sample) == 8, ratio, outFrames, int32(channels),
                                     reinterpret_cast<void**>(inPointers.data()), inStart, inFrames,
                                     &call.consumed, reinterpret_cast<void**>(outPointers.data()), 0);
    for (size_t c = 0; c < channels; ++c)
    {
        EXPECT_EQ(out[c][0], Sample(-99)) << "wrote before its start";
        call.output.emplace_back(out[c].begin() + 1, out[c].begin() + 1 + call.written);
        for (size_t i = size_t(call.written) + 1; i < out[c].size(); ++i)
            EXPECT_EQ(out[c][i], Sample(-99)) << "wrote past what it answered";
    }
    return call;
}

Call run(IResampler& resampler, bool isDouble, double ratio, const std::vector<std::vector<double>>& input,
         int32 outFrames)
{
    const int32 frames = int32(input[0].size());
    return isDouble ? runAs<double>(resampler, ratio, input, 0, frames, outFrames)
                    : runAs<float>(resampler, ratio, input, 0, frames, outFrames);
}

} // namespace

// Fresh converters given consecutive blocks: what each call writes and consumes, and the read
// position it carries to the next.
TEST(Resampler, EdgeCases)
{
    struct Step
    {
        std::vector<double> input;
        std::vector<double> output;
        int32 consumed;
        double phase;
    };
    struct Case
    {
        const char* name;
        Kind kind;
        double ratio;
        int32 outFrames;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"linear ratio 1",
         Linear,
         1,
         16,
         {{{0, 1, 2, 3}, {0, 1, 2}, 4, -1}, {{4, 5, 6, 7}, {3, 4, 5, 6}, 4, -1}}},
        {"linear ratio 2",
         Linear,
         2,
         16,
         {{{0, 1, 2, 3}, {0, 0.5, 1, 1.5, 2, 2.5}, 4, -1},
          {{4, 5, 6, 7}, {3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5}, 4, -1}}},
        {"linear ratio 0.5", Linear, 0.5, 16, {{{0, 1, 2, 3, 4, 5}, {0, 2, 4}, 6, 0}}},
        // The first output of the second block lies between the first block's last sample
        // (remembered) and the second block's first.
        {"linear phase carry",
         Linear,
         2.0 / 3.0,
         16,
         {{{0, 10, 20, 30, 40}, {0, 15, 30}, 5, -0.5}, {{50, 60, 70}, {45, 60}, 3, -0.5}}},
        // A full output block hands the pair whose outputs are still due back to the next call.
        {"linear output full between two samples",
         Linear,
         2,
         3,
         {{{0, 10, 20, 30}, {0, 5, 10}, 2, -0.5}, {{20, 30}, {15, 20, 25}, 2, -1}}},
        {"linear without input", Linear, 2, 16, {{{}, {}, 0, 0}}},
        // Two samples of delay out of the silent history.
        {"cubic ratio 1",
         Cubic,
         1,
         16,
         {{{1, 2, 3, 4}, {0, 0, 1, 2}, 4, 0}, {{5, 6, 7, 8}, {3, 4, 5, 6}, 4, 0}}},
        {"cubic output full", Cubic, 1, 2, {{{1, 2, 3, 4}, {0, 0}, 2, 0}, {{3, 4, 5}, {1, 2}, 2, 0}}},
        // The sample that the next output needs is taken before the input is found to end.
        {"cubic ratio 0.5", Cubic, 0.5, 16, {{{1, 2, 3, 4, 5, 6}, {0, 1, 3}, 6, 0}, {{7}, {5}, 1, 1}}},
        {"cubic without input", Cubic, 1, 16, {{{}, {}, 0, 0}}},
    };
    for (const Case& test : cases)
        for (bool isDouble : {false, true})
        {
            SCOPED_TRACE(std::string(test.name) + (isDouble ? ", double" : ", float"));
            auto resampler = makeResampler(test.kind);
            int32 index = 0;
            for (const Step& step : test.steps)
            {
                SCOPED_TRACE("block " + std::to_string(index++));
                const Call call = run(*resampler, isDouble, test.ratio, {step.input}, test.outFrames);
                EXPECT_EQ(call.output[0], step.output);
                EXPECT_EQ(call.consumed, step.consumed);
                EXPECT_EQ(resampler->getPhase(), step.phase);
            }
        }
}

// Consecutive calls continue one stream: a signal cut into small input and output blocks comes
// out exactly as from one call, whichever block ends a call first.
TEST(Resampler, BlocksContinueOneStream)
{
    struct Case
    {
        Kind kind;
        double ratio;
        int32 inBlock;
        int32 outBlock;
    };
    const Case cases[] = {
        {Linear, 2, 3, 2},  {Linear, 2, 1, 1}, {Linear, 0.5, 5, 1}, {Linear, 1.6, 4, 3},
        {Linear, 4, 7, 5},  {Cubic, 2, 3, 2},  {Cubic, 2, 1, 1},    {Cubic, 0.5, 5, 1},
        {Cubic, 1.6, 4, 3}, {Cubic, 4, 7, 5},  {Cubic, 1, 1, 7},    {Linear, 1, 7, 1},
    };
    std::vector<double> signal;
    for (int32 i = 0; i < 50; ++i)
        signal.push_back(double((i * 37) % 11) - 5);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.kind == Linear ? "linear" : "cubic") + " ratio " +
                     std::to_string(test.ratio) + " blocks " + std::to_string(test.inBlock) + "/" +
                     std::to_string(test.outBlock));
        auto whole = makeResampler(test.kind);
        const Call all = run(*whole, true, test.ratio, {signal}, 1000);
        ASSERT_EQ(all.consumed, 50);

        auto pieces = makeResampler(test.kind);
        std::vector<double> joined;
        int32 position = 0;
        while (position < 50)
        {
            const int32 frames = std::min(test.inBlock, 50 - position);
            const Call call = runAs<double>(*pieces, test.ratio, {signal}, position, frames, test.outBlock);
            ASSERT_TRUE(call.consumed > 0 || call.written > 0);
            ASSERT_LE(call.consumed, frames);
            position += call.consumed;
            joined.insert(joined.end(), call.output[0].begin(), call.output[0].end());
        }
        EXPECT_EQ(joined, all.output[0]);
        EXPECT_EQ(pieces->getPhase(), whole->getPhase());
    }
}

TEST(Resampler, ChannelsShareTheCountsAndChannelCountsOutsideTheTableAreRefused)
{
    for (Kind kind : {Linear, Cubic})
    {
        auto resampler = makeResampler(kind);
        const Call call = run(*resampler, false, 1, {{1, 2, 3, 4}, {-1, -2, -3, -4}}, 3);
        EXPECT_EQ(call.written, 3);
        EXPECT_EQ(call.consumed, kind == Linear ? 4 : 3);
        for (int32 i = 0; i < 3; ++i)
            EXPECT_EQ(call.output[1][size_t(i)], -call.output[0][size_t(i)]);

        // 0 and 33 channels convert nothing, leave *consumed and the stream as they were.
        const double phase = resampler->getPhase();
        float sample = 5;
        float written = -99;
        std::vector<void*> in(40, &sample), out(40, &written);
        for (int32 channels : {0, -1, 33, 40})
        {
            int32 consumed = -7;
            EXPECT_EQ(resampler->process(0, 1, 1, channels, in.data(), 0, 1, &consumed, out.data(), 0), 0)
                << channels;
            EXPECT_EQ(consumed, -7) << channels;
            EXPECT_EQ(written, -99) << channels;
            EXPECT_EQ(resampler->getPhase(), phase) << channels;
        }
        // The full table of 32 channels converts.
        int32 consumed = -7;
        float samples[32] = {};
        float outputs[32] = {};
        void* ins[32];
        void* outs[32];
        for (int32 c = 0; c < 32; ++c)
        {
            ins[c] = &samples[c];
            outs[c] = &outputs[c];
        }
        resampler->process(0, 1, 1, 32, ins, 0, 1, &consumed, outs, 0);
        EXPECT_EQ(consumed, 1);
    }
}

TEST(Resampler, ResetStartsANewStreamAtThePhase)
{
    auto resampler = makeResampler(Linear);
    run(*resampler, true, 1, {{7, 8, 9}}, 16);
    resampler->reset(-0.5);
    EXPECT_EQ(resampler->getPhase(), -0.5);
    // The first output lies halfway between the silent history and the first sample.
    const Call call = run(*resampler, true, 1, {{10, 20}}, 16);
    EXPECT_EQ(call.output[0], (std::vector<double>{5, 15}));

    void* object = nullptr;
    ASSERT_EQ(resampler->queryInterface(IResampler::iid, &object), kResultOk);
    auto asInterface = SharedPtr<IResampler>::adopt(static_cast<IResampler*>(object));
    EXPECT_EQ(asInterface.get(), static_cast<IResampler*>(resampler.get()));
}
